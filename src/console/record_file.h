#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "console/drive_files.h"

namespace orbctl {

// An item of a record: a text (written in double quotes) or a number (written form).
using RecordItem = std::variant<std::string, float>;
// A target that readRecord fills: a text or a number variable.
using RecordTarget = std::variant<std::string*, float*>;

// Sequential record files on numbered channels (1..255): the record format and the channel
// rules, on bytes in memory. A read channel takes the whole file from the drive at its open;
// a write channel hands the whole new content to the drive at its close. Every failure
// raises RunError with the number that matches the system's error.
class RecordFiles {
  public:
    explicit RecordFiles(DriveFiles& drive);
    ~RecordFiles();
    RecordFiles(const RecordFiles&) = delete;
    RecordFiles& operator=(const RecordFiles&) = delete;

    // Opens for writing from the start. The new contents replace the old ones only at
    // closeFile, so a failure never leaves a cut-off file.
    void openForWrite(std::string_view fileName, int channel);
    // Opens an existing file for reading from its first byte.
    void openForRead(std::string_view fileName, int channel);
    // Appends one record: items separated by ",", CR LF after the last.
    void writeRecord(int channel, std::initializer_list<RecordItem> items);
    // Reads one item per target, crossing line ends as needed.
    void readRecord(int channel, std::initializer_list<RecordTarget> targets);
    // Write channel: puts the new contents in place on the drive; read channel: closes.
    void closeFile(int channel);
    // Closes every channel after a fatal error: read channels close, and unfinished writes
    // are dropped so the old file stays whole. Never throws.
    void abandonAll() noexcept;

  private:
    struct Channel;
    // A closed channel made ready for an open; raises 52 or 55 when it cannot be.
    Channel& freeChannel(std::string_view fileName, int channel);
    // An open channel of the given direction; raises 52 when closed, 54 when the other way.
    Channel& openChannel(int channel, bool writing);
    std::unique_ptr<Channel> channels_[256];
    DriveFiles& drive_;
};

}  // namespace orbctl
