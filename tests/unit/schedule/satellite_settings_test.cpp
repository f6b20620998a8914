/*
 * Tests how per-satellite settings text is read, matched to satellites, edited and summarised, and
 * how it is loaded and saved on a drive. parseSatelliteSettings turns text plus a file name into a
 * SettingsRead: the sections it accepted and one message per bad line, prefixed with that name and
 * the line number. settingsFor then picks a section for a satellite, and withOffsets rewrites the
 * offsets of one section in existing text. loadSatelliteSettings and saveSatelliteOffsets work
 * through MemoryFiles, whose failure switches, access log and overridable replaceFileIf let the
 * tests force errors and a save that races another program.
 */
#include "schedule/satellite_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "console/run_error.h"
#include "schedule/satellite_settings_file.h"
#include "support/memory_files.h"

namespace orbctl {
namespace {

// Only the name is set and every other field keeps its default, so each expected section states
// just what its file changes.
SatelliteSettings named(const char* name) {
    SatelliteSettings settings;
    settings.name = name;
    return settings;
}

// Each case: a file, the sections it gives and the problems it reports, in order.
TEST(SatelliteSettingsFile, ReadsGoodLinesAndReportsEachBadOne) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<SatelliteSettings> satellites;
        std::vector<std::string> problems;
    };
    // Tones are held in tenths of a hertz: 67.0 Hz is 670 and 74.4 Hz is 744.
    SatelliteSettings so50 = named("SO-50");
    so50.toneTenthsHz = 670;
    so50.armingToneTenthsHz = 744;
    so50.armingSeconds = 3;
    SatelliteSettings rs44 = named("RS-44");
    rs44.rxOffsetHz = 1200;
    rs44.txOffsetHz = -850;
    rs44.doppler = DopplerLinks::Uplink;
    SatelliteSettings iss = named("ISS");
    iss.toneTenthsHz = 670;
    iss.toneMode = ToneMode::Squelch;
    // The merged result of the two [X]/[x] sections: the later off and none replace encode and
    // both, and no other field is set.
    SatelliteSettings all = named("X");
    all.toneMode = ToneMode::Off;
    all.doppler = DopplerLinks::None;
    SatelliteSettings tone67 = named("SO-50");
    tone67.toneTenthsHz = 670;
    const Case cases[] = {
        {"good, LF",
         "[SO-50]\ntone = 67.0\narming_tone = 74.4\narming_seconds = 3\n\n[RS-44]\n"
         "rx_offset_hz = +1200\ntx_offset_hz = -850\ndoppler = uplink\n",
         {so50, rs44},
         {}},
        {"good, CR LF, no end of line, keys and words in any case",
         "[SO-50]\r\nTone = 67\r\nARMING_TONE = 74.4\r\narming_seconds=3\r\n[ISS]\r\n"
         "tone=67.0\r\ntone_mode = Squelch",
         {so50, iss},
         {}},
        {"comments, blanks and tabs",
         "; settings\n# more\n  [ SO-50 ]  ; the arming satellite\n\ttone = 67.0 # uplink\n"
         "arming_tone = 74.4;\narming_seconds = 3\n",
         {so50},
         {}},
        {"a section named twice is one, its later keys winning",
         "[X]\ntone_mode = encode\ndoppler = both\n[x]\ntone_mode = off\ndoppler = none\n",
         {all},
         {}},
        {"a section no schedule entry names is still read",
         "[NOT-IN-SCHEDULE]\n[SO-50]\ntone = 67.0\n",
         {named("NOT-IN-SCHEDULE"), tone67},
         {}},
        {"every kind of bad line, and the rest of the file still counts",
         "tone = 67.0\n[SO-50]\ntonne = 67.0\ntone = 70\ntone = 67.05\ntone_mode = enc\n"
         "doppler = up\narming_seconds = 0\narming_seconds = 3s\nrx_offset_hz = 100001\n"
         "tx_offset_hz = 1.5\ntone 67\n[]\n[SO-50\ntone = 67.0\n[SO-50]\ntone = 67.0\n",
         {tone67},
         {"SATPARAM.INI:1: \"tone = 67.0\" stands before any section: put it under [NAME]",
          "SATPARAM.INI:3: unknown key \"tonne\" (valid: tone, tone_mode, arming_tone, "
          "arming_seconds, rx_offset_hz, tx_offset_hz, doppler)",
          "SATPARAM.INI:4: tone 70.0 Hz is not one of the transceiver's tones (nearest: 67.0, "
          "71.9)",
          "SATPARAM.INI:5: tone \"67.05\" is not a tone in Hz (the transceiver's tones are 67.0 "
          "to 250.3)",
          "SATPARAM.INI:6: tone_mode \"enc\" is not one of encode, squelch, off",
          "SATPARAM.INI:7: doppler \"up\" is not one of both, uplink, downlink, none",
          "SATPARAM.INI:8: arming_seconds 0 is out of range (1 to 60)",
          "SATPARAM.INI:9: arming_seconds \"3s\" is not a whole number of seconds (1 to 60)",
          "SATPARAM.INI:10: rx_offset_hz 100001 is out of range (-100000 to 100000)",
          "SATPARAM.INI:11: tx_offset_hz \"1.5\" is not a whole number of hertz (-100000 to "
          "100000)",
          "SATPARAM.INI:12: \"tone 67\" is neither a section [NAME] nor key = value",
          "SATPARAM.INI:13: a section needs a satellite's name: [NAME]",
          "SATPARAM.INI:14: \"[SO-50\" is neither a section [NAME] nor key = value",
          "SATPARAM.INI:15: \"tone = 67.0\" stands before any section: put it under [NAME]"}},
        {"the tones at the ends of the range name one neighbour",
         "[A]\ntone = 60\narming_tone = 300\n",
         {named("A")},
         {"SATPARAM.INI:2: tone 60.0 Hz is not one of the transceiver's tones (nearest: 67.0)",
          "SATPARAM.INI:3: arming_tone 300.0 Hz is not one of the transceiver's tones "
          "(nearest: 250.3)"}},
        {"empty file", "", {}, {}},
    };
    // Whole vectors are compared, so sections must come in order of first appearance and problems
    // in line order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second argument is used only as the prefix of each problem message.
        const SettingsRead read = parseSatelliteSettings(c.text, "SATPARAM.INI");
        EXPECT_EQ(read.satellites, c.satellites);
        EXPECT_EQ(read.problems, c.problems);
    }
}

TEST(SatelliteSettingsFile, SectionsNameSatellitesAsTleNamesDo) {
    // The sections differ in letter case and one carries a parenthesised name, which the matching
    // cases below rely on.
    const std::vector<SatelliteSettings> satellites = {named("AO-91"), named("so-50"),
                                                       named("ISS (ZARYA)")};
    struct Case {
        const char* satellite;
        const char* tleName;
        const char* section;  // nullptr: none
    };
    // As these cases expect, names match without regard to case or surrounding spaces. A name in
    // parentheses on either side also matches, and the TLE name is tried when the satellite name
    // alone finds nothing. AO-9 shows that a prefix of AO-91 is not enough.
    const Case cases[] = {
        {"AO-91", "", "AO-91"},
        {"FOX-1B (AO-91)", "", "AO-91"},
        {"FOX-1B", "FOX-1B (AO-91)", "AO-91"},
        {" SO-50 ", "", "so-50"},
        {"ISS", "", "ISS (ZARYA)"},
        {"AO-9", "", nullptr},
        {"NOSAT", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.satellite);
        const SatelliteSettings* found = settingsFor(satellites, c.satellite, c.tleName);
        if (c.section == nullptr) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->name, c.section);
        }
    }
}

TEST(SatelliteSettingsFile, NewOffsetsEditOnlyTheirLines) {
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    // As these cases expect, an existing offset line is replaced whole, losing its trailing
    // comment, and keeps its place and line end. A missing key follows the section's last key. A
    // missing section is appended after a blank line in the file's own line end, and empty text
    // gets CR LF.
    const Case cases[] = {
        {"lines replaced in place, comments and CR LF kept",
         "; mine\r\n[RS-44]\r\ntone = 67.0 ; x\r\nrx_offset_hz = 5 ; old\r\n\r\n[SO-50]\r\n"
         "tx_offset_hz = 7\r\n",
         "; mine\r\n[RS-44]\r\ntone = 67.0 ; x\r\nrx_offset_hz = 1200\r\ntx_offset_hz = -80\r\n"
         "\r\n[SO-50]\r\ntx_offset_hz = 7\r\n"},
        {"a missing section goes at the end, in the file's LF", "[SO-50]\ntone = 67.0",
         "[SO-50]\ntone = 67.0\n\n[RS-44]\nrx_offset_hz = 1200\n"
         "tx_offset_hz = -80\n"},
        {"a new file is written with CR LF", "",
         "[RS-44]\r\nrx_offset_hz = 1200\r\ntx_offset_hz = -80\r\n"},
        {"the section is found in any letter case", "[rs-44]\ntx_offset_hz = 1\nrx_offset_hz = 2\n",
         "[rs-44]\ntx_offset_hz = -80\nrx_offset_hz = 1200\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string after = withOffsets(c.before, "RS-44", 1200, -80);
        EXPECT_EQ(after, c.after);
        // Each result is parsed back, so an edit must also leave text the parser reads, with the
        // new values in it.
        const SettingsRead read = parseSatelliteSettings(after, "SATPARAM.INI");
        const SatelliteSettings* rs44 = settingsFor(read.satellites, "RS-44");
        ASSERT_NE(rs44, nullptr);
        EXPECT_EQ(rs44->rxOffsetHz, 1200);
        EXPECT_EQ(rs44->txOffsetHz, -80);
    }
}

TEST(SatelliteSettingsFile, SummaryNamesWhatDiffersFromTheDefaults) {
    SatelliteSettings settings = named("SO-50");
    // Default settings summarise to an empty string.
    EXPECT_EQ(settingsSummary(settings), "");
    settings.toneTenthsHz = 670;
    settings.armingToneTenthsHz = 744;
    settings.rxOffsetHz = 120;
    settings.doppler = DopplerLinks::Uplink;
    // The arming seconds were never set, yet 2S appears, so a default is shown whenever an arming
    // tone is. TX 0 shows that both offsets are printed once either differs from zero.
    EXPECT_EQ(settingsSummary(settings), "TONE 67.0 ARM 74.4/2S RX +120 TX 0 DOPPLER UPLINK");
    settings.toneMode = ToneMode::Squelch;
    settings.armingToneTenthsHz.reset();
    settings.rxOffsetHz = 0;
    settings.doppler = DopplerLinks::None;
    // Squelch shows as SQL, no Doppler links as DOPPLER OFF, and the offsets vanish once both are
    // zero.
    EXPECT_EQ(settingsSummary(settings), "TONE 67.0 SQL DOPPLER OFF");
}

TEST(SatelliteSettingsFile, TheExampleReadsWithoutAProblem) {
    // The file is opened in binary so its line ends reach the parser unchanged.
    std::ifstream file(std::string(ORBCTL_EXAMPLES_DIR) + "/SATPARAM.INI", std::ios::binary);
    ASSERT_TRUE(file) << ORBCTL_EXAMPLES_DIR;
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    const SettingsRead read = parseSatelliteSettings(text, "SATPARAM.INI");
    // GoogleTest evaluates the streamed message only on failure, so front() is reached only when
    // there is a problem.
    EXPECT_TRUE(read.problems.empty()) << read.problems.front();
    const SatelliteSettings* so50 = settingsFor(read.satellites, "SO-50");
    ASSERT_NE(so50, nullptr);
    EXPECT_EQ(so50->toneTenthsHz, 670);
    EXPECT_EQ(so50->armingToneTenthsHz, 744);
    const SatelliteSettings* rs44 = settingsFor(read.satellites, "RS-44");
    ASSERT_NE(rs44, nullptr);
    EXPECT_EQ(rs44->rxOffsetHz, 1200);
    EXPECT_NE(settingsFor(read.satellites, "FOX-1B (AO-91)"), nullptr);
}

// Each test gets a fresh in-memory drive; 'C' in the calls below is the drive letter passed
// through.
class SettingsOnDrive : public ::testing::Test {
  protected:
    testing::MemoryFiles drive;
};

TEST_F(SettingsOnDrive, IsFoundInAnyCaseAndAMissingFileHoldsNothing) {
    // A missing file is not an error: it gives no sections and no problems.
    EXPECT_TRUE(loadSatelliteSettings(drive, 'C').satellites.empty());
    EXPECT_TRUE(loadSatelliteSettings(drive, 'C').problems.empty());
    // The lowercase name is still found, and tone 67 is read as 670 tenths.
    drive.write("satparam.ini", "[SO-50]\ntone = 67\n");
    ASSERT_EQ(loadSatelliteSettings(drive, 'C').satellites.size(), 1u);
    EXPECT_EQ(loadSatelliteSettings(drive, 'C').satellites[0].toneTenthsHz, 670);
}

TEST_F(SettingsOnDrive, AnUnreadableFileIsOneProblemNotAnEnd) {
    drive.write("SATPARAM.INI", "[SO-50]\n");
    // The file exists, but every read now fails with this error code.
    drive.failReadWith = static_cast<int>(ErrorCode::PathFileAccessError);
    const SettingsRead read = loadSatelliteSettings(drive, 'C');
    EXPECT_TRUE(read.satellites.empty());
    // The failure becomes a single problem naming the file and the error text, rather than an
    // exception.
    EXPECT_EQ(read.problems, std::vector<std::string>{"SATPARAM.INI: Path/File access error"});
}

// A drive on which another program saves once, just before this program's first save.
class RacedFiles : public testing::MemoryFiles {
  public:
    // On the first call only, the rival content is written just before the real replace runs. The
    // content the save read earlier therefore no longer matches what the drive holds.
    bool replaceFileIf(std::string_view name, const std::optional<std::string>& expected,
                       std::string_view content) override {
        if (!raced) {
            raced = true;
            write("satparam.ini", "[SO-50]\ntone = 67\n[AO-91]\ntone = 67\n");
        }
        return MemoryFiles::replaceFileIf(name, expected, content);
    }
    bool raced = false;
};

TEST(SettingsSave, KeepsWhatAnotherProgramSavedMeanwhile) {
    RacedFiles drive;
    drive.write("satparam.ini", "[SO-50]\ntone = 67\n");
    // The expected text keeps the rival's AO-91 section and adds the offsets under SO-50, so the
    // save must read the file again and apply its edit to the newer text.
    saveSatelliteOffsets(drive, 'C', "SO-50", 30, -20);
    EXPECT_EQ(drive.read("SATPARAM.INI"),
              "[SO-50]\ntone = 67\nrx_offset_hz = 30\ntx_offset_hz = -20\n[AO-91]\ntone = 67\n");
    // The log shows a read first, under the stored lowercase name, and later a change under the
    // uppercase one.
    EXPECT_EQ(drive.accesses.front(), "read c:satparam.ini");
    EXPECT_NE(std::find(drive.accesses.begin(), drive.accesses.end(), "changed C:SATPARAM.INI"),
              drive.accesses.end());
}

TEST_F(SettingsOnDrive, AFailedSaveRaisesAndLeavesTheFileWhole) {
    drive.write("SATPARAM.INI", "[SO-50]\ntone = 67\n");
    drive.failReplaceWith = static_cast<int>(ErrorCode::DiskFull);
    // A refused replace throws RunError, and the check below shows the old content is left in
    // place.
    EXPECT_THROW(saveSatelliteOffsets(drive, 'C', "SO-50", 30, -20), RunError);
    EXPECT_EQ(drive.read("SATPARAM.INI"), "[SO-50]\ntone = 67\n");
}

}  // namespace
}  // namespace orbctl
