#include "schedule/entry_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/run_error.h"
#include "schedule/satellite_menu.h"
#include "schedule_fixture.h"
#include "support/error_of.h"

namespace orbctl {
namespace {

// Every slot of the table, 0 included, one line each, so a difference shows where it is.
std::string dump(const ScheduleTable& t) {
    std::string text;
    for (int k = 0; k < ScheduleTable::kSlots; ++k) {
        text += std::to_string(k) + ": " + t[k].satellite + "|" + t[k].duplex + "|" +
                t[k].satTxMode + "|" + std::to_string(t[k].satTxFreq) + "|" + t[k].satRxMode + "|" +
                std::to_string(t[k].satRxFreq) + "|" + t[k].startTime + "\n";
    }
    return text;
}

const std::string kEditLine = "NEW,ON,USB,145.900,LSB,435.800,1430";

// The entry the edit line stores; a deleted entry is the table's own kDeletedEntry, spelled
// out here so the test checks it independently.
const ScheduleEntry kEditEntry{"NEW", "ON", "USB", 145.9f, "LSB", 435.8f, "1430"};
const ScheduleEntry kDeleted{"NOSAT", "", "", 0, "", 0, "    "};

class EntryEditorTest : public ScheduleScreenTest {
  protected:
    // Runs the editor on the keys and checks that it used them all and saved the table.
    void edit(const std::string& choice, const std::string& keys) {
        rig.terminal.type(keys);
        editScheduleEntry(rig.console, rig.data, table, choice);
        EXPECT_TRUE(rig.terminal.keys.empty());
        EXPECT_EQ(rig.drive.read("SATDATA.DAT"), fileOf(table));
    }
};

// The range is tested before rounding (ties to even); numbers that round to the spare
// slot 0 select nothing.
TEST_F(EntryEditorTest, RecordNumbersSelectEntriesOrEndTheEditorOnBothPaths) {
    const struct {
        const char* record;
        int entry;  // 0: the editor ends at once with nothing changed
    } cases[] = {
        {"1", 1},  {"24", 24}, {"24.4", 24}, {"24.5", 24}, {"2.5", 2}, {"3.5", 4}, {"24.6", 0},
        {"25", 0}, {"-1", 0},  {"0.4", 0},   {"0.5", 0},   {"", 0},    {"0", 0},
    };
    for (const auto& c : cases) {
        for (bool deleting : {false, true}) {
            SCOPED_TRACE(std::string(c.record) + (deleting ? " delete" : " edit"));
            ScheduleTable before = table;
            ScheduleTable expected = table;
            std::string keys = std::string(c.record) + "\r";
            if (c.entry != 0) {
                keys += deleting ? "D\r" : kEditLine + "\r\r";
                expected[c.entry] = deleting ? kDeleted : kEditEntry;
            }
            edit(deleting ? "d" : "E", keys);
            EXPECT_EQ(dump(table), dump(expected));
            table = before;
        }
    }
}

TEST_F(EntryEditorTest, EditPathScreenAndEndSequence) {
    rig.console.setColor(1, 15);
    rig.console.clearScreen();
    snapshotBefore(1);
    edit("E", "1\r" + kEditLine + "\r\r");

    const std::string entryLine = std::string(" S1") + "      " + "OFF" + "       " + "FM" +
                                  "      " + " 145.5 " + "     " + "FM" + "      " + " 434.1 " +
                                  "    " + "1001";
    const std::vector<std::string> golden = {
        "ENTER RECORD NO OR NULL TO EXIT                ? 1",
        "",
        "RECORD SELECTED HAS FOLLOWING DATA :",
        "SATELLITE,DUPLEX,SATTXMODE,SATTXFREQ,SATRXMODE,SATRXFREQ,START TIME",
        "",
        entryLine,
        "",
        "",
        "",
        "TO EDIT PRESS RETURN AND FOLLOW INSTRUCTIONS",
        "",
        "COMMAND FORMAT OPTIONS",
        "",
        "SATELLITE   DUPLEX     SATTXMODE   SATTXFREQ   SATRXMODE  SATRXFREQ   START TIME",
        "",
        "  NAME    ,   ON   ,   USB LSB  ,  FFF.FFF ,    USB LSB  , FFF.FFF ,      HHMM",
        "              OFF      FM  FMN                  FM  FMN",
        "           SIMPLEX     CW  CWN                  CW  CWN",
        "",
        "ENTER PARAMETERS AS ONE LINE (UPERCASE) INSERTING COMMAS WHERE INDICATED",
        "? " + kEditLine,
        "DATA ENTERED AS FOLLOWS:NEW,ON,USB, 145.9 ,LSB, 435.8 ,1430",
        " PRESS ENTER TO INPUT OR R TO REDO OR X TO EXIT?",
        "",
        "",
    };
    for (int r = 1; r <= 25; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(trimmedRow(snapshot, r), golden[r - 1]);
    }

    // The end sequence: cleared in the editor's colours, cursor home, black on cyan.
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(rig.row(r), "");
    EXPECT_EQ(rig.screen().cell(1, 1).attr, 0x71);
    EXPECT_EQ(rig.screen().cursorRow(), 1);
    EXPECT_EQ(rig.screen().cursorColumn(), 1);
    EXPECT_EQ(rig.screen().foreground(), 0);
    EXPECT_EQ(rig.screen().background(), 11);
}

// The editor's prompts must not stay in view while a slow drive takes the file.
TEST_F(EntryEditorTest, TheClearedScreenIsShownBeforeTheSave) {
    bool blankAtSave = false;
    rig.drive.beforeAccess = [&](std::string_view) {
        blankAtSave = true;
        for (int r = 1; r <= 25; ++r)
            blankAtSave = blankAtSave && trimmedRow(rig.terminal.presented, r).empty();
    };
    edit("E", "1\r" + kEditLine + "\r\r");
    EXPECT_TRUE(blankAtSave);
}

TEST_F(EntryEditorTest, TheConfirmationStoresRedoesOrDiscards) {
    const std::string other = "AO-91,SIMPLEX,FMN,145.96,FM,435.25,0905";
    const struct {
        const char* name;
        std::string keys;
        bool storesEditLine;
        bool storesOther;
    } cases[] = {
        {"enter stores", kEditLine + "\r\r", true, false},
        {"any other answer stores", kEditLine + "\rY\r", true, false},
        {"x discards", kEditLine + "\rx\r", false, false},
        {"X discards", kEditLine + "\rX\r", false, false},
        {"r asks again", kEditLine + "\rr\r" + other + "\r\r", false, true},
        {"R then x", kEditLine + "\rR\r" + other + "\rx\r", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScheduleTable before = table;
        ScheduleTable expected = table;
        if (c.storesEditLine) expected[5] = kEditEntry;
        if (c.storesOther)
            expected[5] = {"AO-91", "SIMPLEX", "FMN", 145.96f, "FM", 435.25f, "0905"};
        edit("e", "5\r" + c.keys);
        EXPECT_EQ(dump(table), dump(expected));
        table = before;
    }
}

TEST_F(EntryEditorTest, RedoBlanksTheInputRowAndEchoesTheNewLine) {
    snapshotBefore(1);
    edit("E", "1\r" + kEditLine + "\rr\rB,OFF,FM,1,FM,2,3\r\r");
    EXPECT_EQ(trimmedRow(snapshot, 21), "? B,OFF,FM,1,FM,2,3");
    // The old echo shows behind the shorter new one, as rows 22 and 23 are not blanked.
    EXPECT_EQ(trimmedRow(snapshot, 22),
              "DATA ENTERED AS FOLLOWS:B,OFF,FM, 1 ,FM, 2 ,3B, 435.8 ,1430");
    EXPECT_EQ(table[1].satellite, "B");
}

// The data file cannot carry a double quote in a text: it is stored as "'", and the echo
// already shows it so, before the operator confirms.
TEST_F(EntryEditorTest, ADoubleQuoteIsStoredAsASingleQuoteAndEchoedSo) {
    const struct {
        const char* line;
        const char* echo;
        ScheduleEntry stored;
    } cases[] = {
        {"A\"B,ON,USB,1,LSB,2,0001",
         "A'B,ON,USB, 1 ,LSB, 2 ,0001",
         {"A'B", "ON", "USB", 1, "LSB", 2, "0001"}},
        {"A,ON,USB,1,LSB,2,14\"30",
         "A,ON,USB, 1 ,LSB, 2 ,14'30",
         {"A", "ON", "USB", 1, "LSB", 2, "14'30"}},
        {"A,O\"N\",USB,1,LSB,2,0001",
         "A,O'N',USB, 1 ,LSB, 2 ,0001",
         {"A", "O'N'", "USB", 1, "LSB", 2, "0001"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ScheduleTable before = table;
        snapshotBefore(1);
        edit("E", std::string("1\r") + c.line + "\r\r");
        EXPECT_EQ(trimmedRow(snapshot, 22), std::string("DATA ENTERED AS FOLLOWS:") + c.echo);
        EXPECT_EQ(table[1], c.stored);
        // What was saved loads back as the same entry.
        ScheduleTable loaded;
        rig.files.openForRead("C:SATDATA.DAT", 2);
        for (int k = 1; k <= ScheduleTable::kEntries; ++k) {
            ScheduleEntry& e = loaded[k];
            rig.files.readRecord(2, {&e.satellite, &e.duplex, &e.satTxMode, &e.satTxFreq,
                                     &e.satRxMode, &e.satRxFreq, &e.startTime});
        }
        rig.files.closeFile(2);
        EXPECT_EQ(loaded[1], c.stored);
        EXPECT_EQ(loaded[2], table[2]);
        table = before;
    }
}

TEST_F(EntryEditorTest, DeletePathWorksUnderTheListingAndScrollsIt) {
    snapshotBefore(1);
    rig.terminal.type("d\r3\rD\r");
    showScheduleListing(rig.console, rig.data, table);
    EXPECT_TRUE(rig.terminal.keys.empty());

    const std::string entryLine = std::string(" S3") + "      " + "OFF" + "       " + "FM" +
                                  "      " + " 145.5 " + "     " + "FM" + "      " + " 434.1 " +
                                  "    " + "1003";
    // Five line breaks on row 24 moved the listing up from rows 6-17 to rows 1-12.
    EXPECT_EQ(trimmedRow(snapshot, 1),
              rowWith({{1, " 1 TIME 1001"}, {17, "S1"}, {30, " 2 TIME 1002"}, {46, "S2"}}));
    EXPECT_EQ(trimmedRow(snapshot, 12),
              rowWith({{1, " 23 TIME 1023"}, {17, "S23"}, {30, " 24 TIME 1024"}, {46, "S24"}}));
    const std::vector<std::string> bottom = {
        "",  // the listing prompt, wiped with 63 blanks
        "ENTER RECORD NO TO DELETE OR NULL TO EXIT? 3",
        "",
        "RECORD SELECTED HAS FOLLOWING DATA :",
        "SATELLITE,DUPLEX,SATTXMODE,SATTXFREQ,SATRXMODE,SATRXFREQ,START TIME",
        "",
        entryLine,
        "ENTER TO EXIT WITHOUT CHANGING or D TO DELETE? D",
        "",
    };
    for (int r = 13; r <= 16; ++r) EXPECT_EQ(trimmedRow(snapshot, r), "");
    for (int r = 17; r <= 25; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(trimmedRow(snapshot, r), bottom[r - 17]);
    }

    // Listed again, the deleted entry shows TIME, four blanks and NOSAT.
    EXPECT_EQ(rig.drive.read("SATDATA.DAT"), fileOf(table));
    rig.terminal.type("\r");
    showScheduleListing(rig.console, rig.data, table);
    EXPECT_EQ(rig.at(7, 1, 21), " 3 TIME         NOSAT");
}

// A data file that cannot be written ends the editor with the save's error before anything
// is typed for it, so no typed edit is lost at the end.
TEST_F(EntryEditorTest, AnUnwritableFileEndsTheEditorBeforeAnyKey) {
    rig.drive.write("SATDATA.DAT", fileOf(table));
    rig.drive.failReplaceWith = static_cast<int>(ErrorCode::PathFileAccessError);
    for (const char* choice : {"E", "D"}) {
        SCOPED_TRACE(choice);
        rig.terminal.type("1\r");
        EXPECT_EQ(
            testing::errorOf([&] { editScheduleEntry(rig.console, rig.data, table, choice); }), 75);
        EXPECT_EQ(rig.terminal.keys.size(), 2u);
        rig.terminal.keys.clear();
    }
    EXPECT_EQ(rig.drive.read("SATDATA.DAT"), fileOf(table));
}

TEST_F(EntryEditorTest, DeleteAnsweredOtherwiseKeepsTheEntry) {
    for (const char* answer : {"\r", "x\r", "DD\r"}) {
        SCOPED_TRACE(answer);
        ScheduleTable before = table;
        edit("D", std::string("7\r") + answer);
        EXPECT_EQ(dump(table), dump(before));
    }
}

}  // namespace
}  // namespace orbctl
