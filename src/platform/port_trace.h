#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace orbctl {

// The port event log of ORBCTL_TRACE: one line per event, appended, each starting with the
// local date and time to the millisecond ("2024-05-01 14:30:00.123 write 00 00 00 00 00").
class PortTrace {
  public:
    // Opens the file for appending (created if missing); no file leaves the trace off.
    // Raises SettingsError naming the path and the system's reason when it cannot be opened.
    explicit PortTrace(const std::optional<std::filesystem::path>& file);
    ~PortTrace();
    PortTrace(const PortTrace&) = delete;
    PortTrace& operator=(const PortTrace&) = delete;

    void opened(const std::string& devicePath);
    void closed();
    void wrote(std::span<const std::uint8_t> bytes);
    // Any other event worth a line (the data file's choice between two spellings).
    void note(const std::string& event) { line(event); }

  private:
    void line(const std::string& event);

    int fd_ = -1;
};

}  // namespace orbctl
