#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "console/data_drive.h"

namespace orbctl {

// An item of a record: a text (written in double quotes) or a number (written form).
using RecordItem = std::variant<std::string, float>;
// A target that readRecord fills: a text or a number variable.
using RecordTarget = std::variant<std::string*, float*>;

// Sequential record files on numbered channels (1..255). File names carry a drive letter,
// "C:SATDATA.DAT", resolved through the DataDrive; letter case of the name is ignored.
// Every failure raises RunError with the number that matches the system's error.
class RecordFiles {
  public:
    explicit RecordFiles(const DataDrive& drive);
    ~RecordFiles();
    RecordFiles(const RecordFiles&) = delete;
    RecordFiles& operator=(const RecordFiles&) = delete;

    // Opens for writing from the start. The new contents go to a temporary file beside the
    // old one and replace it only at closeFile, so a failure never leaves a cut-off file.
    void openForWrite(std::string_view fileName, int channel);
    // Opens an existing file for reading from its first byte.
    void openForRead(std::string_view fileName, int channel);
    // Appends one record: items separated by ",", CR LF after the last.
    void writeRecord(int channel, std::initializer_list<RecordItem> items);
    // Reads one item per target, crossing line ends as needed.
    void readRecord(int channel, std::initializer_list<RecordTarget> targets);
    // Write channel: flushes to disk and puts the new contents in place; read channel: closes.
    void closeFile(int channel);
    // Closes every channel after a fatal error: read channels close, and unfinished writes
    // are abandoned so the old file stays whole. Never throws.
    void abandonAll() noexcept;

  private:
    struct Channel;
    // A closed channel made ready for an open; raises 52 or 55 when it cannot be.
    Channel& freeChannel(std::string_view fileName, int channel);
    // An open channel of the given direction; raises 52 when closed, 54 when the other way.
    Channel& openChannel(int channel, bool writing);
    // Writes the first count bytes of a write channel's buffer; a failure abandons the file.
    void flushWrite(int channel, std::size_t count);

    std::unique_ptr<Channel> channels_[256];
    const DataDrive& drive_;
};

}  // namespace orbctl
