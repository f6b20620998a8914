/*
 * Exercises RecordFiles on an in-memory MemoryFiles drive. A channel number opens a file for
 * reading or writing. writeRecord puts quoted texts and written numbers, comma separated with CR
 * LF at the end. readRecord fills its targets item by item whatever the lines, and each target's
 * kind decides how its item is read. A write reaches the drive only at closeFile, and abandonAll
 * drops pending writes. Failures come out as RunError numbers that errorOf returns.
 * changedByOthers and closeFileIfUnchanged let two programs sharing a drive notice each other's
 * saves.
 */
#include "console/record_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "console/number_text.h"
#include "console/run_error.h"
#include "support/error_of.h"
#include "support/memory_files.h"

namespace orbctl {
namespace {

using testing::MemoryFiles;

// One seven-item record in its saved form, 44 bytes, used as the old contents in later tests.
const char* const kDefaultLine = "\"NOSAT\",\"OFF\",\"FM\",145.5,\"FM\",434.1,\"9999\"\r\n";

using testing::errorOf;

class RecordFilesTest : public ::testing::Test {
  protected:
    MemoryFiles drive;
    // drive is declared first, so it exists before files is built on it.
    RecordFiles files{drive};

    // Reads the items of a file one by one into targets of the same kinds as expected.
    void expectItems(const std::vector<RecordItem>& expected) {
        // Each item gets its own readRecord call with one target, so items are taken one at a time
        // across line ends; the preset "stale" and -99 expose a target that was not filled.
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
    // The C: prefix is not part of the stored name: the file lands on the drive as SATDATA.DAT.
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
    // Texts are quoted even when empty or holding commas, tabs and blanks. Numbers use the written
    // form, so 1e7 is 1E+07 and 0.5 is .5.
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
    // One read beyond the last item fails with 62, Input past end of file.
    EXPECT_EQ(errorOf([&] { files.readRecord(2, {&more}); }), 62);
    files.closeFile(2);
}

struct ReadCase {
    const char* name;
    std::string content;
    std::vector<RecordItem> items;
};

TEST_F(RecordFilesTest, ReadingRules) {
    // Adding s turns each literal into a std::string, the text kind of RecordItem.
    const std::string s = "";
    // Worked: on number targets "12AB" gives 12 and "XY" gives 0, and in "7 Q" the blank ends the
    // number, so Q becomes the next item. For text targets, unquoted items lose leading blanks and
    // tabs and trailing blanks but keep trailing tabs, and quoted items keep the commas and line
    // ends inside them.
    const ReadCase cases[] = {
        {"hand-edited unquoted line",
         "NOSAT , OFF,FM,145.5 ,FM,434.1,9999\r\n",
         {s + "NOSAT", s + "OFF", s + "FM", 145.5f, s + "FM", 434.1f, s + "9999"}},
        {"number items holding letters", "12AB,XY,7 Q,5\r\n", {12.0f, 0.0f, 7.0f, s + "Q", 5.0f}},
        {"quoted text on a number target reads as 0", "\"FM\",5\r\n", {0.0f, 5.0f}},
        {"blanks after a closing quote", "\"A\"   ,\"B\"  \r\n\"C\"", {s + "A", s + "B", s + "C"}},
        {"unquoted: leading tabs go, trailing tabs stay", "\t X\t ,Y\r\n", {s + "X\t", s + "Y"}},
        {"unquoted: a lone LF ends an item as CR LF does, and so does LF CR",
         "AB\nCD,E\n\rF,G\r\n",
         {s + "AB", s + "CD", s + "E", s + "F", s + "G"}},
        {"LF line ends after quoted items",
         "\"AO-91\",\"OFF\",\"FM\",145.5,\"FM\",434.1,\"9999\"\n\"B\"  \n\"C\"\n",
         {s + "AO-91", s + "OFF", s + "FM", 145.5f, s + "FM", 434.1f, s + "9999", s + "B",
          s + "C"}},
        {"LF line ends after unquoted items",
         "NOSAT,OFF,FM,145.5,FM,434.1,9999\nAO-7,1\n",
         {s + "NOSAT", s + "OFF", s + "FM", 145.5f, s + "FM", 434.1f, s + "9999", s + "AO-7",
          1.0f}},
        {"numbers ended by LF, with blanks before it",
         "7\n8  \n9\n\r10",
         {7.0f, 8.0f, 9.0f, 10.0f}},
        {"an empty line is an empty item",
         "A\n\nB\r\n\r\nC",
         {s + "A", s + "", s + "B", s + "", s + "C"}},
        {"a UTF-8 byte order mark opening the file is skipped",
         "\xEF\xBB\xBF\"A\",1\r\n",
         {s + "A", 1.0f}},
        {"a byte order mark elsewhere is text", "A,\xEF\xBB\xBF", {s + "A", s + "\xEF\xBB\xBF"}},
        {"quoted keeps commas and line ends", "\"a,\r\nb\n\",1", {s + "a,\r\nb\n", 1.0f}},
        {"end of file ends a quoted item", "\"ABC", {s + "ABC"}},
        {"a double quote inside a text splits it, the rest reads with a single quote",
         "\"a\"b\",1",
         {s + "a", s + "b'", 1.0f}},
        {"a hand-typed double quote reads as the single quote a save writes",
         "AB\"C, \"D\"E\n",
         {s + "AB'C", s + "D", s + "E"}},
        {"number ended by blanks then CR LF", "7   \r\n8", {7.0f, 8.0f}},
        {"bare CR ends items", "A\rB\r3\r", {s + "A", s + "B", 3.0f}},
        {"Ctrl+Z ends the file", "\"A\",1\r\n\x1a\"B\",2\r\n", {s + "A", 1.0f}},
        {"hex and exponent numbers", "&H45,1E3,-.5", {69.0f, 1000.0f, -0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case lists all items of its content, since one more read after them must fail with
        // 62.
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
    // 24 lines of six items are read with seven targets, so each record starts one item later than
    // the one before: record 2 takes items 8 to 14.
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
    // 20 reads used 140 of the 144 items. The 21st fills name, duplex, txMode and tx from the last
    // four and then fails, and those four targets keep their new values.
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
    // The write is held until the close; closing it with no records leaves an existing, empty
    // file.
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
    // abandonAll drops the thirty pending records and closes channel 3 as well; the access log
    // shows only the one read, so the write never reached the drive.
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
    // The cases run in order on shared state. The already-open case leaves channel 2 open for
    // reading, which the next case writes to, and the last case swaps it to a write channel; the
    // close after the loop frees it.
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
    // failReadWith and failReplaceWith make the memory drive fail with that number, which reaches
    // the caller unchanged.
    drive.failReadWith = 71;
    EXPECT_EQ(errorOf([&] { files.openForRead("C:SATDATA.DAT", 2); }), 71);
    drive.failReadWith = 0;
    drive.failReplaceWith = 61;
    files.openForWrite("C:SATDATA.DAT", 2);
    files.writeRecord(2, {std::string("NEW")});
    // The replace fails at the close, when the held write is applied, and the old line stays on
    // the drive.
    EXPECT_EQ(errorOf([&] { files.closeFile(2); }), 61);
    drive.failReplaceWith = 0;
    EXPECT_EQ(drive.read("SATDATA.DAT"), kDefaultLine);
    // Reopening channel 2 shows that both failures left it closed.
    files.openForRead("C:SATDATA.DAT", 2);
    files.closeFile(2);
}

// A file that goes on past the size limit is read up to it: records that end before it
// load, an item that runs into it is "Input past end of file", never a cut-off value.
TEST_F(RecordFilesTest, ReadingStopsAtTheSizeLimit) {
    const std::string fill(kLargestRecordFile, 'x');
    // Worked, with the limit as L bytes: a fill of exactly L reads as one item that ends with the
    // file, then 62. With one byte more, the item runs into the limit and the first read is
    // already 62. The fullItems reads must succeed, and an error of 0 means no further read is
    // checked.
    const struct {
        const char* name;
        std::string content;
        std::size_t fullItems;  // items that read before the error (or the real end)
        int error;              // of the read after them
    } cases[] = {
        {"24 records, then far more than the limit",
         std::string(kDefaultLine) + std::string(200000, '\0'), 7, 0},
        {"exactly the limit: the item ends at the file's end", fill, 1, 62},
        {"one byte more: the item reaches the limit", fill + "y", 0, 62},
        {"a quoted item open up to the limit", "\"" + fill, 0, 62},
        {"a Ctrl+Z before the limit ends the file", "1,2\x1a" + fill + fill, 2, 62},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        drive.write("BIG.DAT", c.content);
        files.openForRead("C:BIG.DAT", 2);
        for (std::size_t i = 0; i < c.fullItems; ++i) {
            std::string item;
            EXPECT_EQ(errorOf([&] { files.readRecord(2, {&item}); }), 0) << i;
        }
        if (c.error != 0) {
            std::string item;
            std::string detail;
            EXPECT_EQ(errorOf([&] { files.readRecord(2, {&item}); }, &detail), c.error);
        }
        files.closeFile(2);
    }
}

// Any table saved and loaded again is the same table, but for the two bytes the format
// cannot carry in a text: texts of any bytes, numbers as the program holds them (read
// from their written or typed forms).
TEST_F(RecordFilesTest, AnyTableReadsBackAsSaved) {
    // A fixed seed keeps the 200 rounds the same on each run.
    std::mt19937 random(20261212);
    auto anyText = [&] {
        // Texts are 0 to 23 bytes long, each byte any of the 256 values.
        std::string text(random() % 24, ' ');
        for (char& c : text) c = static_cast<char>(random() % 256);
        return text;
    };
    const char* const specials[] = {"0", "-1", "1E+07", "1.5E-07", ".5", "434.1", "-3.402823E+38"};
    auto anyNumber = [&] {
        // One number in four comes from the special forms, the rest from "a.b" with a and b below
        // 1000; parsing makes each one a value the program holds.
        if (random() % 4 == 0) return parseNumber(specials[random() % std::size(specials)]);
        return parseNumber(std::to_string(random() % 1000) + "." + std::to_string(random() % 1000));
    };
    struct Entry {
        std::string texts[5];
        float numbers[2];
    };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<Entry> table(24);
        for (Entry& e : table) {
            for (std::string& t : e.texts) t = anyText();
            for (float& n : e.numbers) n = anyNumber();
        }
        files.openForWrite("C:SATDATA.DAT", 2);
        for (const Entry& e : table) {
            files.writeRecord(2, {e.texts[0], e.texts[1], e.texts[2], e.numbers[0], e.texts[3],
                                  e.numbers[1], e.texts[4]});
        }
        files.closeFile(2);
        files.openForRead("C:SATDATA.DAT", 2);
        for (const Entry& e : table) {
            Entry back;
            files.readRecord(2, {&back.texts[0], &back.texts[1], &back.texts[2], &back.numbers[0],
                                 &back.texts[3], &back.numbers[1], &back.texts[4]});
            // Texts come back as storableText of what was written, since the save changes two
            // bytes.
            for (int i = 0; i < 5; ++i) EXPECT_EQ(back.texts[i], storableText(e.texts[i]));
            for (int i = 0; i < 2; ++i) EXPECT_EQ(back.numbers[i], e.numbers[i]);
        }
        std::string past;
        EXPECT_EQ(errorOf([&] { files.readRecord(2, {&past}); }), 62);
        files.closeFile(2);
        // After a failing round, the remaining rounds are skipped.
        if (::testing::Test::HasFailure()) break;
    }
}

TEST(StorableText, OnlyTheDoubleQuoteAndCtrlZChange) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    std::string expected = all;
    // Only the double quote becomes a single quote, and byte 26, Ctrl+Z, becomes '?'; the other
    // 254 bytes pass unchanged.
    expected['"'] = '\'';
    expected[26] = '?';
    EXPECT_EQ(storableText(all), expected);
}

// Two programs on one drive: each save of one notices the other's save in between.
TEST_F(RecordFilesTest, ASaveNoticesAnotherProgramsSaveInBetween) {
    // other is a second RecordFiles on the same drive, standing for the other program.
    RecordFiles other{drive};
    drive.write("SATDATA.DAT", kDefaultLine);
    std::string item;
    // The lower-case name still matches C:SATDATA.DAT below, so names compare without regard to
    // case.
    files.openForRead("c:satdata.dat", 2);
    files.closeFile(2);
    EXPECT_FALSE(files.changedByOthers("C:SATDATA.DAT"));

    other.openForRead("C:SATDATA.DAT", 2);
    other.closeFile(2);
    other.openForWrite("C:SATDATA.DAT", 2);
    other.writeRecord(2, {std::string("THEIRS")});
    // other read the file before saving, so its save goes through and becomes the latest state.
    EXPECT_TRUE(other.closeFileIfUnchanged(2));
    // files still holds the state from its earlier read, so it sees the change, while other's own
    // save does not count for other.
    EXPECT_TRUE(files.changedByOthers("C:SATDATA.DAT"));
    EXPECT_FALSE(other.changedByOthers("C:SATDATA.DAT"));

    // The stale save leaves their file; after a new read it goes through.
    files.openForWrite("C:SATDATA.DAT", 2);
    files.writeRecord(2, {std::string("MINE")});
    // The stale save returns false and leaves "THEIRS"; reading again brings files up to date, so
    // the next save succeeds.
    EXPECT_FALSE(files.closeFileIfUnchanged(2));
    EXPECT_EQ(drive.read("SATDATA.DAT"), "\"THEIRS\"\r\n");
    files.openForRead("C:SATDATA.DAT", 2);
    files.readRecord(2, {&item});
    files.closeFile(2);
    files.openForWrite("C:SATDATA.DAT", 2);
    files.writeRecord(2, {item + "+MINE"});
    EXPECT_TRUE(files.closeFileIfUnchanged(2));
    EXPECT_EQ(drive.read("SATDATA.DAT"), "\"THEIRS+MINE\"\r\n");

    // A file removed by the other program is a change too; a file never read is not.
    drive.remove("SATDATA.DAT");
    // A remove counts as a change. A file this object never read reports none, and saving it
    // succeeds.
    EXPECT_TRUE(files.changedByOthers("C:SATDATA.DAT"));
    EXPECT_FALSE(files.changedByOthers("C:OTHER.DAT"));
    files.openForWrite("C:OTHER.DAT", 2);
    EXPECT_TRUE(files.closeFileIfUnchanged(2));
    // A file found missing at a read must still be missing for the save.
    EXPECT_EQ(errorOf([&] { files.openForRead("C:SATDATA.DAT", 2); }), 53);
    drive.write("SATDATA.DAT", "\"NEW\"\r\n");
    files.openForWrite("C:SATDATA.DAT", 2);
    EXPECT_FALSE(files.closeFileIfUnchanged(2));
}

}  // namespace
}  // namespace orbctl
