/*
 * Tests RecordFiles, which reads and writes comma-separated records on numbered channels of a data
 * drive. The tests check the exact bytes written (quoted text, compact numbers, CR LF line ends),
 * the rules for reading hand-edited or odd input item by item, how reads run across lines when a
 * record asks for more items than a line holds, letter-case-blind names, and that the old file is
 * replaced only at close. They also pin down the error number for each bad channel, name or path.
 * Most tests share a TempDrive; the cut-off test forks a child under a file-size limit and passes
 * the error number back through its exit status.
 */
#include "console/record_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/number_text.h"
#include "console/run_error.h"
#include "support/test_rig.h"

namespace orbctl {
namespace {

using testing::TempDrive;

const char* const kDefaultLine = "\"NOSAT\",\"OFF\",\"FM\",145.5,\"FM\",434.1,\"9999\"\r\n";

// A drive whose letters all lead to a directory that may not exist.
class FixedDrive : public DataDrive {
  public:
    explicit FixedDrive(std::filesystem::path dir) : dir_(std::move(dir)) {}
    // The drive letter is ignored; every letter leads to the same directory, whether or not it
    // exists.
    std::optional<std::filesystem::path> directoryFor(char) const override { return dir_; }

  private:
    std::filesystem::path dir_;
};

// Runs an operation and gives the error number it raised (0 for none).
int errorOf(const std::function<void()>& operation, std::string* detail = nullptr) {
    try {
        operation();
    } catch (const RunError& error) {
        if (detail) *detail = error.detail();
        // Only RunError is caught; any other exception leaves the helper and fails the test.
        return error.number();
    }
    return 0;
}

std::vector<std::string> entries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorting makes comparisons independent of the order the directory lists its entries in.
    std::sort(names.begin(), names.end());
    return names;
}

class RecordFilesTest : public ::testing::Test {
  protected:
    TempDrive drive;
    RecordFiles files{drive};

    // Reads the items of a file one by one into targets of the same kinds as expected.
    void expectItems(const std::vector<RecordItem>& expected) {
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE("item " + std::to_string(i + 1));
            // The target's kind follows the kind of the expected item, so the same text in a file
            // can be checked both as text and as a number.
            if (const auto* text = std::get_if<std::string>(&expected[i])) {
                // The starting value differs from every expected one, so a read that leaves the
                // target untouched fails.
                std::string value = "stale";
                // Each call reads a single item, so items are checked one at a time across lines.
                files.readRecord(2, {&value});
                EXPECT_EQ(value, *text);
            } else {
                float value = -99;
                files.readRecord(2, {&value});
                EXPECT_EQ(value, std::get<float>(expected[i]));
            }
        }
    }
};

TEST_F(RecordFilesTest, DefaultRecordHasExactBytes) {
    files.openForWrite("C:SATDATA.DAT", 2);
    files.writeRecord(2, {std::string("NOSAT"), std::string("OFF"), std::string("FM"), 145.5f,
                          std::string("FM"), 434.1f, std::string("9999")});
    files.closeFile(2);
    std::string bytes = drive.read("SATDATA.DAT");
    EXPECT_EQ(bytes, kDefaultLine);
    // Text items are quoted, numbers are bare, and the line ends in CR LF: 42 bytes of items plus
    // 2.
    EXPECT_EQ(bytes.size(), 44u);
}

TEST_F(RecordFilesTest, RecordsReadBackAsWritten) {
    const std::vector<std::vector<RecordItem>> records = {
        {std::string("  blanks both ends  "), std::string(""), std::string("a,b, c")},
        {145.5f, -1.0f, 1e7f, 0.5f, 434.1f, 1.5e-7f, 0.0f, -0.25f},
        {std::string("ON"), 3.0f, std::string(" "), std::string("x\ty")},
        {std::string("")},
    };
    files.openForWrite("C:DATA.DAT", 2);
    // writeRecord takes a braced list, so the same four records are spelled out here.
    files.writeRecord(
        2, {std::string("  blanks both ends  "), std::string(""), std::string("a,b, c")});
    files.writeRecord(2, {145.5f, -1.0f, 1e7f, 0.5f, 434.1f, 1.5e-7f, 0.0f, -0.25f});
    files.writeRecord(2, {std::string("ON"), 3.0f, std::string(" "), std::string("x\ty")});
    files.writeRecord(2, {std::string("")});
    files.closeFile(2);
    // Numbers drop a leading zero (.5, -.25) and switch to exponent form for large or small values
    // (1E+07, 1.5E-07).
    EXPECT_EQ(drive.read("DATA.DAT"),
              "\"  blanks both ends  \",\"\",\"a,b, c\"\r\n"
              "145.5,-1,1E+07,.5,434.1,1.5E-07,0,-.25\r\n"
              "\"ON\",3,\" \",\"x\ty\"\r\n"
              "\"\"\r\n");
    files.openForRead("C:DATA.DAT", 2);
    std::vector<RecordItem> all;
    for (const auto& record : records) all.insert(all.end(), record.begin(), record.end());
    expectItems(all);
    std::string more;
    // Once every item has been read, one more read gives error 62.
    EXPECT_EQ(errorOf([&] { files.readRecord(2, {&more}); }), 62);
    files.closeFile(2);
}

struct ReadCase {
    const char* name;
    std::string content;
    std::vector<RecordItem> items;
};

TEST_F(RecordFilesTest, ReadingRules) {
    // s + "literal" turns each text item into a std::string, so it lands in the text kind of
    // RecordItem.
    const std::string s = "";
    const ReadCase cases[] = {
        {"hand-edited unquoted line",
         "NOSAT , OFF,FM,145.5 ,FM,434.1,9999\r\n",
         {s + "NOSAT", s + "OFF", s + "FM", 145.5f, s + "FM", 434.1f, s + "9999"}},
        {"number items holding letters", "12AB,XY,7 Q,5\r\n", {12.0f, 0.0f, 7.0f, s + "Q", 5.0f}},
        {"quoted text on a number target reads as 0", "\"FM\",5\r\n", {0.0f, 5.0f}},
        {"blanks after a closing quote", "\"A\"   ,\"B\"  \r\n\"C\"", {s + "A", s + "B", s + "C"}},
        {"unquoted: leading tabs go, trailing tabs stay", "\t X\t ,Y\r\n", {s + "X\t", s + "Y"}},
        {"unquoted: LF dropped, LF CR dropped",
         "AB\nCD,E\n\rF,G\r\n",
         {s + "ABCD", s + "EF", s + "G"}},
        {"quoted keeps commas and line ends", "\"a,\r\nb\",1", {s + "a,\r\nb", 1.0f}},
        {"end of file ends a quoted item", "\"ABC", {s + "ABC"}},
        {"a double quote inside a text splits it", "\"a\"b\",1", {s + "a", s + "b\"", 1.0f}},
        {"number ended by blanks then CR LF", "7   \r\n8", {7.0f, 8.0f}},
        {"bare CR ends items", "A\rB\r3\r", {s + "A", s + "B", 3.0f}},
        {"Ctrl+Z ends the file", "\"A\",1\r\n\x1a\"B\",2\r\n", {s + "A", 1.0f}},
        {"hex and exponent numbers", "&H45,1E3,-.5", {69.0f, 1000.0f, -0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the same file and reopens it, so no case sees another's items.
        drive.write("CASE.DAT", c.content);
        files.openForRead("C:CASE.DAT", 2);
        expectItems(c.items);
        std::string past;
        // Error 62 on the read after the listed items shows that no extra items were found.
        EXPECT_EQ(errorOf([&] { files.readRecord(2, {&past}); }), 62);
        files.closeFile(2);
    }
}

TEST_F(RecordFilesTest, SixItemLinesShiftUntilInputPastEnd) {
    std::string content;
    // 24 lines of six items give 144 items in all.
    for (int i = 0; i < 24; ++i) content += "\"NOSAT\",\"OFF\",\"FM\",145.5,\"FM\",434.1\r\n";
    drive.write("SATDATA.DAT", content);
    files.openForRead("C:SATDATA.DAT", 2);
    std::string name, duplex, txMode, rxMode, start;
    float tx = -1, rx = -1;
    for (int record = 1; record <= 20; ++record) {
        SCOPED_TRACE("record " + std::to_string(record));
        // Each read takes seven items and so runs one item into the next line: 20 reads use 140 of
        // the 144 items.
        files.readRecord(2, {&name, &duplex, &txMode, &tx, &rxMode, &rx, &start});
        if (record == 2) {
            // Items 8 to 14: "OFF", "FM", 145.5, "FM" (a number: 0), 434.1, "NOSAT" (0), "OFF".
            EXPECT_EQ(name, "OFF");
            EXPECT_EQ(txMode, "145.5");
            EXPECT_EQ(tx, 0.0f);
            EXPECT_EQ(rxMode, "434.1");
            EXPECT_EQ(rx, 0.0f);
            EXPECT_EQ(start, "OFF");
        }
    }
    int error = errorOf([&] {
        files.readRecord(2, {&name, &duplex, &txMode, &tx, &rxMode, &rx, &start});
    });
    // The 21st read finds only four items left, "FM", 145.5, "FM" and 434.1; it fills the first
    // four targets and then raises the input-past-end error 62.
    EXPECT_EQ(error, 62);
    EXPECT_EQ(name, "FM");
    EXPECT_EQ(duplex, "145.5");
    EXPECT_EQ(txMode, "FM");
    EXPECT_EQ(tx, 434.1f);
    files.closeFile(2);
}

TEST_F(RecordFilesTest, NamesIgnoreLetterCase) {
    drive.write("satdata.dat", kDefaultLine);
    ::chmod((drive.path() / "satdata.dat").c_str(), 0640);
    files.openForRead("C:SATDATA.DAT", 2);
    std::string name;
    files.readRecord(2, {&name});
    EXPECT_EQ(name, "NOSAT");
    files.closeFile(2);

    // Rewriting keeps the name and the permissions the file had on disk.
    files.openForWrite("c:SatData.Dat", 2);
    files.writeRecord(2, {std::string("NEW")});
    files.closeFile(2);
    // The name differs only in case, so the existing file is rewritten under its own spelling and
    // no second file appears.
    EXPECT_EQ(entries(drive.path()), std::vector<std::string>{"satdata.dat"});
    EXPECT_EQ(drive.read("satdata.dat"), "\"NEW\"\r\n");
    struct stat st {};
    ASSERT_EQ(::stat((drive.path() / "satdata.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A new file is created under the upper-case name.
    files.openForWrite("c:other.dat", 3);
    files.closeFile(3);
    // A name that matches no existing file is created in upper case; opening it and closing it
    // with no records leaves it empty.
    EXPECT_EQ(entries(drive.path()), (std::vector<std::string>{"OTHER.DAT", "satdata.dat"}));
    EXPECT_EQ(drive.read("OTHER.DAT"), "");
}

TEST_F(RecordFilesTest, WriteWithoutRecordsLeavesEmptyFile) {
    drive.write("SATDATA.DAT", kDefaultLine);
    files.openForWrite("C:SATDATA.DAT", 2);
    // Until the close the old contents stay in place.
    EXPECT_EQ(drive.read("SATDATA.DAT"), kDefaultLine);
    files.closeFile(2);
    EXPECT_EQ(drive.read("SATDATA.DAT"), "");
    // Only the one file remains after the close, so nothing temporary is left behind.
    EXPECT_EQ(entries(drive.path()), std::vector<std::string>{"SATDATA.DAT"});
}

TEST_F(RecordFilesTest, AbandonedWriteLeavesOldFileAndNoTemporary) {
    drive.write("SATDATA.DAT", kDefaultLine);
    files.openForWrite("C:SATDATA.DAT", 2);
    for (int i = 0; i < 30; ++i) files.writeRecord(2, {std::string("PARTIAL"), 1.0f});
    files.openForRead("C:SATDATA.DAT", 3);
    // abandonAll drops both the write channel and the read channel and never replaces the file
    // with the partial records.
    files.abandonAll();
    EXPECT_EQ(drive.read("SATDATA.DAT"), kDefaultLine);
    EXPECT_EQ(entries(drive.path()), std::vector<std::string>{"SATDATA.DAT"});
    // Every channel is closed again.
    files.openForRead("C:SATDATA.DAT", 2);
    // Reopening channel 2 would fail as already open if abandonAll had left it open.
    files.closeFile(2);
}

TEST_F(RecordFilesTest, ChannelAndNameErrors) {
    std::filesystem::create_directory(drive.path() / "Sub");
    drive.write("Sub/inner.dat", "\"IN\"\r\n");
    drive.write("F.DAT", "1\r\n");
    std::string text;
    struct ErrorCase {
        const char* name;
        std::function<void()> operation;
        int number;
    };
    // The cases run in order and share state: "already open" leaves channel 2 open for reading
    // F.DAT, which the next case then writes to; the last case closes it and reopens it for
    // writing G.DAT.
    const ErrorCase cases[] = {
        {"missing file", [&] { files.openForRead("C:MISSING.DAT", 2); }, 53},
        {"missing directory (read)", [&] { files.openForRead("C:NODIR\\X.DAT", 2); }, 76},
        {"missing directory (write)", [&] { files.openForWrite("C:NODIR\\X.DAT", 2); }, 76},
        {"file used as a directory", [&] { files.openForRead("C:F.DAT\\X.DAT", 2); }, 76},
        {"directory as file (read)", [&] { files.openForRead("C:SUB", 2); }, 75},
        {"directory as file (write)", [&] { files.openForWrite("C:sub", 2); }, 75},
        {"empty name", [&] { files.openForRead("", 2); }, 52},
        {"channel 0", [&] { files.openForRead("C:F.DAT", 0); }, 52},
        {"channel 256", [&] { files.openForWrite("C:F.DAT", 256); }, 52},
        {"wildcard in name", [&] { files.openForWrite("C:A*.DAT", 2); }, 64},
        {"drive alone", [&] { files.openForRead("C:", 2); }, 64},
        {"bad drive letter", [&] { files.openForRead("1:F.DAT", 2); }, 64},
        {"read unopened channel", [&] { files.readRecord(2, {&text}); }, 52},
        {"write unopened channel", [&] { files.writeRecord(2, {1.0f}); }, 52},
        {"close unopened channel", [&] { files.closeFile(2); }, 52},
        {"already open",
         [&] {
             files.openForRead("C:F.DAT", 2);
             files.openForWrite("C:G.DAT", 2);
         },
         55},
        {"write on a read channel", [&] { files.writeRecord(2, {1.0f}); }, 54},
        {"read on a write channel",
         [&] {
             files.closeFile(2);
             files.openForWrite("C:G.DAT", 2);
             files.readRecord(2, {&text});
         },
         54},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(c.operation), c.number);
    }
    // This closes the write channel that the last case left open on G.DAT.
    files.closeFile(2);
    // A directory inside the name is found ignoring case, too.
    files.openForRead("C:\\SUB\\INNER.DAT", 4);
    files.readRecord(4, {&text});
    // Backslashes in the name act as directory separators, and "SUB" finds the directory created
    // as "Sub".
    EXPECT_EQ(text, "IN");
    files.closeFile(4);
}

TEST(RecordFilesDriveTest, MissingDriveDirectoryAndDetailText) {
    FixedDrive drive("/nonexistent-orbctl-drive");
    RecordFiles files(drive);
    std::string detail;
    // The missing drive directory gives the same number as a missing directory inside the name,
    // and the detail names the path with the system's error text.
    EXPECT_EQ(errorOf([&] { files.openForRead("C:SATDATA.DAT", 2); }, &detail), 76);
    EXPECT_NE(detail.find("/nonexistent-orbctl-drive"), std::string::npos) << detail;
    EXPECT_NE(detail.find("No such file or directory"), std::string::npos) << detail;
    EXPECT_EQ(errorOf([&] { files.openForWrite("C:SATDATA.DAT", 2); }), 76);
}

TEST(RecordFilesDriveTest, MissingFileDetailNamesThePath) {
    TempDrive drive;
    RecordFiles files(drive);
    std::string detail;
    EXPECT_EQ(errorOf([&] { files.openForRead("C:SATDATA.DAT", 2); }, &detail), 53);
    // The detail names the full path on disk, so a missing file can be told apart from a mistyped
    // drive.
    EXPECT_NE(detail.find((drive.path() / "SATDATA.DAT").string()), std::string::npos) << detail;
}

// A save that runs into a file-size limit part way: the error is "Disk full" and the old
// file stays whole, with no temporary left behind.
TEST(RecordFilesCutOffTest, SaveCutOffLeavesOldFileWhole) {
    struct CutCase {
        const char* name;
        int records;  // 24 records fail while writing, 2 only at the close
    };
    const CutCase cases[] = {{"fails in writeRecord", 24}, {"fails in closeFile", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDrive drive;
        drive.write("SATDATA.DAT", kDefaultLine);
        // The limit is set in a child process so it never touches the test runner; the child hands
        // its error number back as its exit status.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // With SIGXFSZ ignored, going over the limit makes the write fail instead of killing
            // the process.
            std::signal(SIGXFSZ, SIG_IGN);
            // Both the soft and hard limits are 60 bytes. Each new record is 44 bytes, so two
            // records (88) and twenty-four (1056) both pass the limit, while the old 44-byte file
            // fits under it.
            rlimit limit{60, 60};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            RecordFiles files(drive);
            int number = errorOf([&] {
                files.openForWrite("C:SATDATA.DAT", 2);
                for (int i = 0; i < c.records; ++i) {
                    files.writeRecord(
                        2, {std::string("NEWSAT"), std::string("ON"), std::string("FM"), 145.9f,
                            std::string("FM"), 435.8f, std::string("1234")});
                }
                files.closeFile(2);
            });
            ::_exit(number);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // Exit status 61 is the error number the child's operations raised.
        EXPECT_EQ(WEXITSTATUS(status), 61);
        EXPECT_EQ(drive.read("SATDATA.DAT"), kDefaultLine);
        // After the failed save only the old file remains, whole and unchanged.
        EXPECT_EQ(entries(drive.path()), std::vector<std::string>{"SATDATA.DAT"});
    }
}

}  // namespace
}  // namespace orbctl
