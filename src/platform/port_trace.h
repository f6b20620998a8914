#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "console/trace.h"

namespace orbctl {

// The port event log of ORBCTL_TRACE: one line per event, appended, each starting with the
// local date and time to the millisecond ("2024-05-01 14:30:00.123 write 00 00 00 00 00").
class PortTrace : public Trace {
  public:
    // Opens the file for appending (created if missing); no file leaves the trace off.
    // Raises SettingsError naming the path and the system's reason when it cannot be opened,
    // and for anything but a regular file (a FIFO, a device), which is never waited for.
    explicit PortTrace(const std::optional<std::filesystem::path>& file);
    ~PortTrace() override;
    PortTrace(const PortTrace&) = delete;
    PortTrace& operator=(const PortTrace&) = delete;

    void opened(const std::string& devicePath);
    void closed();
    void wrote(std::span<const std::uint8_t> bytes);
    // A remark that is no event on the line ("no lock file for ...", the tracking's steps).
    void note(const std::string& text) override;

  private:
    void line(const std::string& event);

    int fd_ = -1;
};

}  // namespace orbctl
