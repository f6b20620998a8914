// libFuzzer target: the record reader on any data file. A file either loads as 24 schedule
// records or ends with one of the reader's errors; a table that loaded is saved and loaded
// again with the same texts, and its texts never hold a byte a save cannot carry.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "console/drive_files.h"
#include "console/record_file.h"
#include "console/run_error.h"

namespace {

using namespace orbctl;

// One file in memory, whatever its name.
class OneFileDrive : public DriveFiles {
  public:
    explicit OneFileDrive(std::string content) : content_(std::move(content)) {}
    std::string readFile(std::string_view, std::size_t limit) override {
        return content_.substr(0, limit);
    }
    void replaceFile(std::string_view, std::string_view content) override { content_ = content; }
    bool replaceFileIf(std::string_view name, const std::optional<std::string>& expected,
                       std::string_view content) override {
        if (expected != content_) return false;
        replaceFile(name, content);
        return true;
    }
    void checkWritable(std::string_view) override {}

  private:
    std::string content_;
};

struct Entry {
    std::string texts[5];
    float numbers[2] = {0, 0};
};

constexpr int kEntries = 24;

void load(RecordFiles& files, Entry (&table)[kEntries]) {
    files.openForRead("C:SATDATA.DAT", 2);
    for (Entry& e : table) {
        files.readRecord(2, {&e.texts[0], &e.texts[1], &e.texts[2], &e.numbers[0], &e.texts[3],
                             &e.numbers[1], &e.texts[4]});
    }
    files.closeFile(2);
}

void save(RecordFiles& files, const Entry (&table)[kEntries]) {
    files.openForWrite("C:SATDATA.DAT", 2);
    for (const Entry& e : table) {
        files.writeRecord(2, {e.texts[0], e.texts[1], e.texts[2], e.numbers[0], e.texts[3],
                              e.numbers[1], e.texts[4]});
    }
    files.closeFile(2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    OneFileDrive drive(std::string(reinterpret_cast<const char*>(data), size));
    RecordFiles files(drive);
    Entry table[kEntries];
    try {
        load(files, table);
    } catch (const RunError& error) {
        // Past the end (or the size limit), or a number item out of range.
        if (error.number() != 62 && error.number() != 6 && error.number() != 13) std::abort();
        return 0;
    }
    for (const Entry& e : table) {
        for (const std::string& text : e.texts) {
            if (text != storableText(text)) std::abort();
        }
        for (float number : e.numbers) {
            if (!std::isfinite(number)) std::abort();
        }
    }
    save(files, table);
    Entry again[kEntries];
    load(files, again);
    for (int k = 0; k < kEntries; ++k) {
        for (int i = 0; i < 5; ++i) {
            if (again[k].texts[i] != table[k].texts[i]) std::abort();
        }
    }
    return 0;
}
