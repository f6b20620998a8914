#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "console/drive_files.h"

namespace orbctl {

// An item of a record: a text (written in double quotes) or a number (written form).
using RecordItem = std::variant<std::string, float>;
// A target that readRecord fills: a text or a number variable.
using RecordTarget = std::variant<std::string*, float*>;

// The most of a file a read channel takes. A schedule file is 24 short lines; a file that
// goes on past this is damaged, and the bound keeps a huge or endless file out of memory.
inline constexpr std::size_t kLargestRecordFile = 64 * 1024;

// A text as a record can carry it. The format has no escape for a double quote, which
// would end the item early, so it is written as "'"; a Ctrl+Z would end the file for the
// reader, so it is written as "?". Every other byte stays.
std::string storableText(std::string_view text);

// Sequential record files on numbered channels (1..255): the record format and the channel
// rules, on bytes in memory. A read channel takes the whole file from the drive at its open;
// a write channel hands the whole new content to the drive at its close. Every failure
// raises RunError with the number that matches the system's error. The channels remember
// what each file held when this program last read or wrote it, so that a save can notice
// that another program has changed the file in between.
class RecordFiles {
  public:
    explicit RecordFiles(DriveFiles& drive);
    ~RecordFiles();
    RecordFiles(const RecordFiles&) = delete;
    RecordFiles& operator=(const RecordFiles&) = delete;

    // Opens for writing from the start. The new contents replace the old ones only at
    // closeFile, so a failure never leaves a cut-off file.
    void openForWrite(std::string_view fileName, int channel);
    // Opens an existing file for reading from its first byte (after a UTF-8 byte order
    // mark). Reading into the part of a file beyond kLargestRecordFile raises "Input past
    // end of file".
    void openForRead(std::string_view fileName, int channel);
    // Appends one record: items separated by ",", CR LF after the last; texts as
    // storableText gives them.
    void writeRecord(int channel, std::initializer_list<RecordItem> items);
    // Reads one item per target, crossing line ends (CR LF, CR, LF) as needed.
    void readRecord(int channel, std::initializer_list<RecordTarget> targets);
    // Write channel: puts the new contents in place on the drive; read channel: closes.
    void closeFile(int channel);
    // Write channel: puts the new contents in place only while the file holds what this
    // program last read from it or wrote to it (anything, when it never did). False, with
    // the file untouched and the channel closed, when another program changed it.
    bool closeFileIfUnchanged(int channel);
    // True when the file no longer holds what this program last read from it or wrote to
    // it (false when it never did).
    bool changedByOthers(std::string_view fileName);
    // Raises the error that writing the file would raise for want of permission, so that
    // a caller can find out before the operator types what is to be saved.
    void checkWritable(std::string_view fileName);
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
    // What each file (by its name in upper case) held when last read or written; nothing
    // for a file found missing.
    std::map<std::string, std::optional<std::string>> known_;
};

}  // namespace orbctl
