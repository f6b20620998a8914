#include "console/record_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/number_text.h"
#include "console/run_error.h"
#include "support/error_of.h"
#include "support/memory_files.h"

namespace orbctl {
namespace {

using testing::MemoryFiles;

const char* const kDefaultLine = "\"NOSAT\",\"OFF\",\"FM\",145.5,\"FM\",434.1,\"9999\"\r\n";

using testing::errorOf;

class RecordFilesTest : public ::testing::Test {
  protected:
    MemoryFiles drive;
    RecordFiles files{drive};

    // Reads the items of a file one by one into targets of the same kinds as expected.
    void expectItems(const std::vector<RecordItem>& expected) {
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE("item " + std::to_string(i + 1));
            if (const auto* text = std::get_if<std::string>(&expected[i])) {
                std::string value = "stale";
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
    EXPECT_EQ(errorOf([&] { files.readRecord(2, {&more}); }), 62);
    files.closeFile(2);
}

struct ReadCase {
    const char* name;
    std::string content;
    std::vector<RecordItem> items;
};

TEST_F(RecordFilesTest, ReadingRules) {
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
        drive.write("CASE.DAT", c.content);
        files.openForRead("C:CASE.DAT", 2);
        expectItems(c.items);
        std::string past;
        EXPECT_EQ(errorOf([&] { files.readRecord(2, {&past}); }), 62);
        files.closeFile(2);
    }
}

TEST_F(RecordFilesTest, SixItemLinesShiftUntilInputPastEnd) {
    std::string content;
    for (int i = 0; i < 24; ++i) content += "\"NOSAT\",\"OFF\",\"FM\",145.5,\"FM\",434.1\r\n";
    drive.write("SATDATA.DAT", content);
    files.openForRead("C:SATDATA.DAT", 2);
    std::string name, duplex, txMode, rxMode, start;
    float tx = -1, rx = -1;
    for (int record = 1; record <= 20; ++record) {
        SCOPED_TRACE("record " + std::to_string(record));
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
    EXPECT_EQ(error, 62);
    EXPECT_EQ(name, "FM");
    EXPECT_EQ(duplex, "145.5");
    EXPECT_EQ(txMode, "FM");
    EXPECT_EQ(tx, 434.1f);
    files.closeFile(2);
}

TEST_F(RecordFilesTest, WriteWithoutRecordsLeavesEmptyFile) {
    drive.write("SATDATA.DAT", kDefaultLine);
    files.openForWrite("C:SATDATA.DAT", 2);
    // Until the close the old contents stay in place.
    EXPECT_EQ(drive.read("SATDATA.DAT"), kDefaultLine);
    files.closeFile(2);
    EXPECT_TRUE(drive.exists("SATDATA.DAT"));
    EXPECT_EQ(drive.read("SATDATA.DAT"), "");
}

TEST_F(RecordFilesTest, AbandonedWriteLeavesTheOldFile) {
    drive.write("SATDATA.DAT", kDefaultLine);
    files.openForWrite("C:SATDATA.DAT", 2);
    for (int i = 0; i < 30; ++i) files.writeRecord(2, {std::string("PARTIAL"), 1.0f});
    files.openForRead("C:SATDATA.DAT", 3);
    files.abandonAll();
    EXPECT_EQ(drive.read("SATDATA.DAT"), kDefaultLine);
    EXPECT_EQ(drive.accesses, (std::vector<std::string>{"read C:SATDATA.DAT"}));
    // Every channel is closed again.
    files.openForRead("C:SATDATA.DAT", 2);
    files.closeFile(2);
}

TEST_F(RecordFilesTest, ChannelErrors) {
    drive.write("F.DAT", "1\r\n");
    std::string text;
    struct ErrorCase {
        const char* name;
        std::function<void()> operation;
        int number;
    };
    const ErrorCase cases[] = {
        {"missing file", [&] { files.openForRead("C:MISSING.DAT", 2); }, 53},
        {"empty name", [&] { files.openForRead("", 2); }, 52},
        {"channel 0", [&] { files.openForRead("C:F.DAT", 0); }, 52},
        {"channel 256", [&] { files.openForWrite("C:F.DAT", 256); }, 52},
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
    files.closeFile(2);
}

// A failed open or replacement leaves the channel closed, ready to be opened again, and
// the drive's file as it was.
TEST_F(RecordFilesTest, FailuresOfTheDriveCloseTheChannel) {
    drive.write("SATDATA.DAT", kDefaultLine);
    drive.failReadWith = 71;
    EXPECT_EQ(errorOf([&] { files.openForRead("C:SATDATA.DAT", 2); }), 71);
    drive.failReadWith = 0;
    drive.failReplaceWith = 61;
    files.openForWrite("C:SATDATA.DAT", 2);
    files.writeRecord(2, {std::string("NEW")});
    EXPECT_EQ(errorOf([&] { files.closeFile(2); }), 61);
    drive.failReplaceWith = 0;
    EXPECT_EQ(drive.read("SATDATA.DAT"), kDefaultLine);
    files.openForRead("C:SATDATA.DAT", 2);
    files.closeFile(2);
}

}  // namespace
}  // namespace orbctl
