// The ways to end the program while the scan is busy with satellites: SIGTERM, SIGHUP and
// Ctrl+C while it tracks a pass and while it searches the passes of 24 AOS entries whose
// elements are years old. Each ends the program with CAT off within a second; the deadline
// of each wait is that second, with room for a loaded machine.
#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

#include "e2e/program_fixture.h"

namespace orbctl::e2e {
namespace {

// Long enough for a loaded machine, short enough that a scan which leaves its keys and
// signals unread for long fails.
constexpr auto kPromptly = 3000ms;

// A TLE line with its checksum in column 69.
std::string withChecksum(std::string line) {
    int sum = 0;
    for (std::size_t i = 0; i < 68; ++i) {
        if (line[i] >= '0' && line[i] <= '9') sum += line[i] - '0';
        if (line[i] == '-') sum += 1;
    }
    line.resize(68);
    return line + std::to_string(sum % 10);
}

std::string tleSet(const std::string& name, const std::string& line1, const std::string& line2) {
    return name + "\n" + withChecksum(line1) + "\n" + withChecksum(line2) + "\n";
}

std::string aosEntry(const std::string& satellite) {
    return "\"" + satellite + "\",\"ON\",\"USB\",145.9,\"LSB\",435.8,\"AOS\"\r\n";
}

const std::string kNosat = "\"NOSAT\",\"OFF\",\"FM\",145.5,\"FM\",434.1,\"9999\"\r\n";

const std::string kIssTle =
    "ISS (ZARYA)\n"
    "1 25544U 98067A   26345.50000000  .00016717  00000-0  30270-3 0  9992\n"
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.49815377491238\n";
const std::string kStation = "52.5208,13.375,40";

// The ISS on an AOS entry: the scan tracks it from its AOS.
void writeTrackedSchedule(const TempDir& drive) {
    std::string data = aosEntry("ISS");
    for (int k = 2; k <= 24; ++k) data += kNosat;
    drive.write("SATDATA.DAT", data);
    drive.write("iss.tle", kIssTle);
}

// A minute after the first AOS of the ISS from 2026-12-12 00:00 UTC on, as the program's own
// --passes finds it ("YYYY-MM-DD HH:MM:SS" in UTC); empty when it finds none.
std::string minuteAfterFirstAos(const TempDir& drive) {
    std::string preload = fakeTimeLibrary();
    if (!sanitizerRuntime().empty()) preload = sanitizerRuntime() + ":" + preload;
    const std::string command = "TZ=UTC ORBCTL_QTH=" + kStation + " ORBCTL_DRIVE_C='" +
                                drive.path().string() +
                                "' ORBCTL_COM1=/nonexistent/serial LD_PRELOAD='" + preload +
                                "' FAKETIME='2026-12-12 00:00:00' '" + ORBCTLC_PATH +
                                "' --passes 24 --tsv ISS </dev/null 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "";
    char line[512];
    std::string first;
    while (first.empty() && std::fgets(line, sizeof line, pipe) != nullptr) {
        if (line[0] != '#') first = line;
    }
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
    }
    pclose(pipe);
    std::tm parts{};
    if (std::sscanf(first.c_str(), "ISS\t%d-%d-%dT%d:%d:%d", &parts.tm_year, &parts.tm_mon,
                    &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec) != 6) {
        return "";
    }
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    const std::time_t later = timegm(&parts) + 60;
    gmtime_r(&later, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// 24 AOS entries, near-earth and deep-space (Molniya and geostationary) sets with their
// epochs nine years back: the scan searches each one's next pass.
void writeSearchedSchedule(const TempDir& drive) {
    std::string data, sets;
    for (int k = 1; k <= 24; ++k) {
        const std::string name = "OLD-" + std::to_string(k);
        const std::string number = std::to_string(70000 + k);
        std::string line1 =
            "1 " + number + "U 17001A   17345.50000000  .00000100  00000-0  " + "10000-3 0  9990";
        std::string line2;
        switch (k % 3) {
            case 0:
                line2 = "2 " + number + "  63.4000 247.4627 7000000 270.0000 325.0288  " +
                        "2.00600000 10000";
                break;
            case 1:
                line2 = "2 " + number + "   0.0500  80.0000 0002000 130.5360 100.0288  " +
                        "1.00270000 10000";
                break;
            default:
                line2 = "2 " + number + "  51.6416 247.4627 0006703 130.5360 325.0288 " +
                        "15.49815377 10000";
                break;
        }
        sets += tleSet(name, line1, line2);
        data += aosEntry(name);
    }
    drive.write("SATDATA.DAT", data);
    drive.write("old.tle", sets);
}

using EndingSignalsTest = ProgramTest;

struct Ending {
    const char* how;
    int signo;  // 0: Ctrl+C typed
};
const Ending kEndings[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"Ctrl+C", 0}};

// Ends the program the way given and checks that it has gone, CAT off last, promptly.
void endPromptly(Session& s, const SerialLine& line, const Ending& ending, std::size_t mark) {
    if (ending.signo != 0) {
        s.signal(ending.signo);
        EXPECT_EQ(s.waitExit(kPromptly), 128 + ending.signo) << s.screenText();
    } else {
        s.type("\x03");
        ASSERT_TRUE(s.waitForText("*Break*", kPromptly)) << s.screenText();
    }
    EXPECT_TRUE(line.waitForTail(kCatOffHex, mark, kPromptly)) << line.hexFrom(mark);
    if (ending.signo == 0) {
        ASSERT_TRUE(s.waitForText("Hit any key to return to system")) << s.screenText();
        s.type("k");
        EXPECT_EQ(s.waitExit(), 0);
    }
}

TEST_F(EndingSignalsTest, EachEndingStopsATrackedPassWithCatOff) {
    if (fakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
    writeTrackedSchedule(drive);
    const std::string inPass = minuteAfterFirstAos(drive);
    ASSERT_FALSE(inPass.empty()) << "--passes found no pass of the ISS";
    for (const Ending& ending : kEndings) {
        SCOPED_TRACE(ending.how);
        SerialLine line;
        TempDir dir;
        LaunchOptions o = options();
        o.com1 = line.path();
        o.drive = dir.path();
        o.fakeTime = inPass;
        o.env = {{"TZ", "UTC"}, {"ORBCTL_QTH", kStation}};
        writeTrackedSchedule(dir);
        Session s(o);
        toMainMenu(s, line);
        s.type("S");
        ASSERT_TRUE(s.waitForTextAt(22, 10, "{Q} Top Menu")) << s.screenText();
        s.type("A");
        // Tracking: the status row names the satellite and CAT stays on.
        ASSERT_TRUE(s.waitForTextAt(23, 1, "ISS ")) << s.screenText();
        const std::size_t mark = line.count();
        endPromptly(s, line, ending, mark);
        if (HasFatalFailure()) return;
    }
}

TEST_F(EndingSignalsTest, EachEndingStopsTheSearchOfOldPassesWithCatOff) {
    for (const Ending& ending : kEndings) {
        SCOPED_TRACE(ending.how);
        SerialLine line;
        TempDir dir;
        LaunchOptions o = options();
        o.com1 = line.path();
        o.drive = dir.path();
        o.env = {{"TZ", "UTC"}, {"ORBCTL_QTH", kStation}};
        writeSearchedSchedule(dir);
        Session s(o);
        toMainMenu(s, line);
        s.type("S");
        ASSERT_TRUE(s.waitForTextAt(22, 10, "{Q} Top Menu")) << s.screenText();
        // The scan begins with CAT off, then searches every entry's pass: the ending comes
        // in the search.
        const std::size_t before = line.count();
        s.type("A");
        ASSERT_TRUE(line.waitForTail(kCatOffHex, before)) << line.hexFrom(before);
        endPromptly(s, line, ending, line.count());
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace orbctl::e2e
