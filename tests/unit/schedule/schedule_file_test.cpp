#include "schedule/schedule_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/run_error.h"
#include "shell/edition.h"
#include "support/test_rig.h"

namespace orbctl {
namespace {

const std::string kDefaultLine = "\"NOSAT\",\"OFF\",\"FM\",145.5,\"FM\",434.1,\"9999\"\r\n";

std::string repeated(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

// Line k of a file whose entries differ, so a shifted or lost line shows.
std::string numberedLine(int k) {
    return "\"SAT" + std::to_string(k) + "\",\"ON\",\"USB\",145.9,\"LSB\",435.8,\"" +
           std::to_string(1000 + k) + "\"\r\n";
}

std::string numberedFile(int lines) {
    std::string text;
    for (int k = 1; k <= lines; ++k) text += numberedLine(k);
    return text;
}

class ScheduleFileTest : public ::testing::Test {
  protected:
    testing::TestRig rig;
    ScheduleTable table;
};

TEST_F(ScheduleFileTest, ResetWritesTwentyFourDefaultLinesAndLeavesTheTable) {
    rig.drive.write("SATDATA.DAT", numberedFile(24));
    table[3].satellite = "KEPT";
    resetScheduleFile(rig.data);
    EXPECT_EQ(kDefaultLine.size(), 44u);
    EXPECT_EQ(rig.drive.read("SATDATA.DAT"), repeated(kDefaultLine, 24));
    EXPECT_EQ(table[3].satellite, "KEPT");
}

TEST_F(ScheduleFileTest, LoadsTheFirstTwentyFourRecordsAndSavesTwentyFour) {
    rig.drive.write("SATDATA.DAT", numberedFile(26));
    loadSchedule(rig.data, table);
    EXPECT_EQ(table[1].satellite, "SAT1");
    EXPECT_EQ(table[24].satellite, "SAT24");
    EXPECT_EQ(table[24].startTime, "1024");
    EXPECT_EQ(table[24].satTxFreq, 145.9f);
    EXPECT_EQ(table[0].satellite, "") << "the spare slot is never loaded";

    saveSchedule(rig.data, table);
    EXPECT_EQ(rig.drive.read("SATDATA.DAT"), numberedFile(24));
}

// A trace that keeps its notes.
class NotedTrace : public Trace {
  public:
    void note(const std::string& text) override { notes.push_back(text); }
    std::vector<std::string> notes;
};

TEST_F(ScheduleFileTest, EachLoadReadsTheSatelliteSettingsAgainAndTracesTheirBadLines) {
    rig.drive.write("SATDATA.DAT", numberedFile(24));
    NotedTrace trace;
    SatelliteSettingsStore settings(rig.drive, 'C', trace);
    rig.data.settings = &settings;
    rig.drive.write("satparam.ini", "[SAT1]\ntone = 67\n");
    loadSchedule(rig.data, table);
    ASSERT_EQ(settings.satellites().size(), 1u);
    EXPECT_EQ(settings.find("SAT1")->toneTenthsHz, 670);
    EXPECT_TRUE(trace.notes.empty());

    rig.drive.write("satparam.ini", "[SAT1]\ntone = 69\n[SAT2]\ntone = 74.4\n");
    loadSchedule(rig.data, table);
    ASSERT_EQ(settings.satellites().size(), 2u);
    EXPECT_EQ(settings.find("SAT1")->toneTenthsHz, std::nullopt);
    EXPECT_EQ(settings.find("SAT2")->toneTenthsHz, 744);
    EXPECT_EQ(trace.notes, std::vector<std::string>{"SATPARAM.INI:2: tone 69.0 Hz is not one of "
                                                    "the transceiver's tones (nearest: 67.0, "
                                                    "71.9)"});
}

TEST_F(ScheduleFileTest, DefaultFrequenciesRoundTripToTheSameSingleValues) {
    rig.drive.write("SATDATA.DAT", repeated(kDefaultLine, 24));
    loadSchedule(rig.data, table);
    for (int k = 1; k <= 24; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(table[k].satRxFreq, 434.1f);
        EXPECT_EQ(table[k].satTxFreq, 145.5f);
    }
    saveSchedule(rig.data, table);
    EXPECT_EQ(rig.drive.read("SATDATA.DAT"), repeated(kDefaultLine, 24));
}

TEST_F(ScheduleFileTest, AShortOrEmptyFileEndsTheLoadAndStaysUntouched) {
    for (const std::string& content : {numberedFile(23), std::string()}) {
        SCOPED_TRACE(content.size());
        rig.drive.write("SATDATA.DAT", content);
        try {
            loadSchedule(rig.data, table);
            ADD_FAILURE() << "the load went through";
        } catch (const RunError& error) {
            EXPECT_EQ(error.number(), static_cast<int>(ErrorCode::InputPastEndOfFile));
        }
        rig.files.abandonAll();
        EXPECT_EQ(rig.drive.read("SATDATA.DAT"), content);
        EXPECT_EQ(rig.drive.names().size(), 1u);
    }
}

TEST_F(ScheduleFileTest, AMissingFileIsCreatedWithTheDefaultsAndLoaded) {
    loadSchedule(rig.data, table);
    EXPECT_EQ(rig.drive.names(), std::vector<std::string>{"SATDATA.DAT"});
    EXPECT_EQ(rig.drive.read("SATDATA.DAT"), repeated(kDefaultLine, 24));
    for (int k = 1; k <= 24; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(table[k].satellite, "NOSAT");
        EXPECT_EQ(table[k].duplex, "OFF");
        EXPECT_EQ(table[k].satTxMode, "FM");
        EXPECT_EQ(table[k].satRxMode, "FM");
        EXPECT_EQ(table[k].satRxFreq, 434.1f);
        EXPECT_EQ(table[k].startTime, "9999");
    }
}

// A drive whose directory does not exist: "Path not found", which must not be mistaken
// for a new installation.
TEST_F(ScheduleFileTest, AMissingDirectoryIsNotTakenForAMissingFile) {
    rig.drive.failReadWith = static_cast<int>(ErrorCode::PathNotFound);
    try {
        loadSchedule(rig.data, table);
        ADD_FAILURE() << "the load went through";
    } catch (const RunError& error) {
        EXPECT_EQ(error.number(), static_cast<int>(ErrorCode::PathNotFound));
    }
    EXPECT_TRUE(rig.drive.names().empty());
}

// A write that the drive refuses ends with its error and leaves the old file whole.
// A write that the drive refuses ends with its error and leaves the old file whole.
TEST_F(ScheduleFileTest, AFailedWriteLeavesTheOldFileWhole) {
    struct Case {
        const char* name;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"save",
         [this] {
             loadSchedule(rig.data, table);
             table[1].satellite = "CHANGED";
             saveSchedule(rig.data, table);
         }},
        {"reset", [this] { resetScheduleFile(rig.data); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.drive.write("SATDATA.DAT", numberedFile(24));
        rig.drive.failReplaceWith = static_cast<int>(ErrorCode::DiskFull);
        try {
            c.write();
            ADD_FAILURE() << "the write went through";
        } catch (const RunError& error) {
            EXPECT_EQ(error.number(), static_cast<int>(ErrorCode::DiskFull));
        }
        rig.drive.failReplaceWith = 0;
        rig.files.abandonAll();
        EXPECT_EQ(rig.drive.read("SATDATA.DAT"), numberedFile(24));
    }
}

// A file written with LF line ends (as Unix editors write it) loads entry for entry, and
// the next save writes it with CR LF.
TEST_F(ScheduleFileTest, AnLfFileLoadsAndIsSavedWithCrLf) {
    std::string lf = numberedFile(24);
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    rig.drive.write("SATDATA.DAT", "\xEF\xBB\xBF" + lf);
    loadSchedule(rig.data, table);
    EXPECT_EQ(table[1].satellite, "SAT1");
    EXPECT_EQ(table[24].startTime, "1024");
    saveSchedule(rig.data, table);
    EXPECT_EQ(rig.drive.read("SATDATA.DAT"), numberedFile(24));
}

// A second program on the same drive (another port, the same data file).
struct OtherProgram {
    explicit OtherProgram(testing::TestRig& rig)
        : files(rig.drive), data{files, rig.data.readingName, rig.data.writingName} {}
    RecordFiles files;
    DataFile data;
    ScheduleTable table;
};

// Two programs load the file, each changes a different entry and saves: both changes
// stay, and the later saver's table shows the earlier one's entry.
TEST_F(ScheduleFileTest, TwoProgramsSavingDifferentEntriesKeepBoth) {
    const ScheduleEntry ours{"AO-7", "ON", "USB", 145.9f, "LSB", 432.15f, "1430"};
    const ScheduleEntry theirs{"FO-29", "ON", "LSB", 145.95f, "USB", 435.85f, "0815"};
    struct Case {
        const char* name;
        std::optional<int> ourChange;  // what this program's editor changed
    } cases[] = {{"edit of entry 2", 2}, {"editor left unchanged", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.drive.write("SATDATA.DAT", numberedFile(24));
        OtherProgram other(rig);
        loadSchedule(rig.data, table);
        loadSchedule(other.data, other.table);
        other.table[5] = theirs;
        saveSchedule(other.data, other.table, 5);

        if (c.ourChange) table[*c.ourChange] = ours;
        saveSchedule(rig.data, table, c.ourChange);
        ScheduleTable onDisk;
        loadSchedule(rig.data, onDisk);
        EXPECT_EQ(onDisk[5], theirs);
        EXPECT_EQ(table[5], theirs) << "the table is what was saved";
        EXPECT_EQ(onDisk[2], c.ourChange ? ours : table[2]);
        EXPECT_EQ(onDisk[1].satellite, "SAT1");

        // The other program's next save keeps ours in turn.
        other.table[7].satellite = "SEVEN";
        saveSchedule(other.data, other.table, 7);
        loadSchedule(rig.data, onDisk);
        EXPECT_EQ(onDisk[2], c.ourChange ? ours : table[2]);
        EXPECT_EQ(onDisk[5], theirs);
        EXPECT_EQ(onDisk[7].satellite, "SEVEN");
    }
}

// This program's own reset does not count as another program's save: an editor run after
// it writes the entries held in memory back over the defaults.
TEST_F(ScheduleFileTest, AfterOwnResetTheTableInMemoryIsSavedWhole) {
    rig.drive.write("SATDATA.DAT", numberedFile(24));
    loadSchedule(rig.data, table);
    resetScheduleFile(rig.data);
    EXPECT_FALSE(rig.files.changedByOthers(rig.rt.edition.readingName()));
    saveSchedule(rig.data, table);
    EXPECT_EQ(rig.drive.read("SATDATA.DAT"), numberedFile(24));
}

// Another program left a file that does not load (cut short, removed): there is nothing
// of it to keep, and this program's table is saved.
TEST_F(ScheduleFileTest, AFileDamagedOrRemovedMeanwhileTakesTheTable) {
    for (const std::optional<std::string>& left :
         {std::optional<std::string>(numberedFile(3)), std::optional<std::string>()}) {
        SCOPED_TRACE(left ? "damaged" : "removed");
        rig.drive.write("SATDATA.DAT", numberedFile(24));
        loadSchedule(rig.data, table);
        if (left) {
            rig.drive.write("SATDATA.DAT", *left);
        } else {
            rig.drive.remove("SATDATA.DAT");
        }
        table[4].satellite = "MINE";
        saveSchedule(rig.data, table, 4);
        std::string expected = numberedFile(24);
        expected.replace(expected.find("SAT4"), 4, "MINE");
        EXPECT_EQ(rig.drive.read("SATDATA.DAT"), expected);
    }
}

}  // namespace
}  // namespace orbctl
