// A whole pass tracked by the real binary under faketime (sped up), checked against an
// independent reference: python3-sgp4 for the orbit with its own frame conversion
// (tests/unit/orbit/reference_passes.py), and the Doppler figures worked out here.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"

namespace orbctl::e2e {
namespace {

const std::string kLine1 = "1 25544U 98067A   26345.50000000  .00016717  00000-0  30270-3 0  9992";
const std::string kLine2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.49815377491238";
const std::string kStation = "52.5208|13.375|40";
// 2026-12-12 00:00 UTC: the search for the pass starts here.
constexpr double kDayStartS = 1797033600.0;
constexpr double kSpeedOfLightMPerS = 299'792'458.0;
constexpr double kUplinkHz = 145'900'000.0;
constexpr double kDownlinkHz = 435'800'000.0;
// The clock runs this many times faster than real time.
constexpr int kSpeedUp = 20;
// The most a loaded machine may delay the set-up at AOS and the CAT off at LOS, in seconds
// of the sped-up clock: one real second.
constexpr double kLateS = kSpeedUp * 1.0;

const std::string kDefaultLine = "\"NOSAT\",\"OFF\",\"FM\",145.5,\"FM\",434.1,\"9999\"\r\n";

// Runs the reference script on its input lines and gives its output lines.
std::vector<std::string> reference(const std::string& input, const TempDir& dir) {
    dir.write("reference.in", input);
    const std::string command = std::string(ORBCTL_E2E_PYTHON) + " " + ORBCTL_REFERENCE_SCRIPT +
                                " < " + (dir.path() / "reference.in").string();
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return lines;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        lines.push_back(line);
    }
    pclose(pipe);
    return lines;
}

bool referenceAvailable() {
    const std::string command =
        std::string(ORBCTL_E2E_PYTHON) + " -c 'import sgp4.api' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// A frame written to the port, with the time of the trace line (UTC, to the millisecond).
struct TracedFrame {
    double unixTimeS;
    std::vector<int> bytes;
};

// Reads "YYYY-MM-DD HH:MM:SS.mmm write XX XX XX XX XX" lines of a trace written in UTC.
std::vector<TracedFrame> tracedFrames(const std::string& trace) {
    std::vector<TracedFrame> frames;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line)) {
        std::tm parts{};
        int millis = 0;
        char event[16] = {};
        if (std::sscanf(line.c_str(), "%d-%d-%d %d:%d:%d.%d %15s", &parts.tm_year, &parts.tm_mon,
                        &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &millis,
                        event) != 8 ||
            std::string(event) != "write") {
            continue;
        }
        parts.tm_year -= 1900;
        parts.tm_mon -= 1;
        TracedFrame frame{static_cast<double>(timegm(&parts)) + millis / 1000.0, {}};
        std::istringstream hex(line.substr(line.find("write") + 5));
        for (std::string pair; hex >> pair;) frame.bytes.push_back(std::stoi(pair, nullptr, 16));
        if (frame.bytes.size() == 5) frames.push_back(frame);
    }
    return frames;
}

double frequencyHz(const std::vector<int>& bytes) {
    double value = 0.0;
    for (int i = 0; i < 4; ++i) value = value * 100.0 + (bytes[i] >> 4) * 10 + (bytes[i] & 15);
    return value * 10.0;
}

std::string utcText(double unixTimeS) {
    const auto seconds = static_cast<std::time_t>(unixTimeS);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

using TrackingTest = ProgramTest;

TEST_F(TrackingTest, AWholePassFollowsTheIdealCorrectionFromAosToLos) {
    if (fakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
    if (!referenceAvailable()) GTEST_SKIP() << "python3-sgp4 is not installed";

    // The first pass of the day over the station, from the reference.
    const std::string satellite = "1|" + kLine1 + "|" + kLine2 + "|" + kStation + "|";
    char window[96];
    std::snprintf(window, sizeof window, "%.0f|%.0f|0|10\n", kDayStartS, kDayStartS + 86400.0);
    const std::vector<std::string> passes = reference(satellite + window, drive);
    ASSERT_FALSE(passes.empty()) << "the reference script gave no pass";
    double aosS = 0.0, losS = 0.0;
    ASSERT_EQ(std::sscanf(passes[0].c_str(), "1 %lf %lf", &aosS, &losS), 2) << passes[0];

    std::string data = "\"ISS\",\"ON\",\"USB\",145.9,\"LSB\",435.8,\"AOS\"\r\n";
    for (int k = 2; k <= 24; ++k) data += kDefaultLine;
    drive.write("SATDATA.DAT", data);
    drive.write("iss.tle", "ISS (ZARYA)\n" + kLine1 + "\n" + kLine2 + "\n");

    LaunchOptions o = options();
    // Time enough to reach the scan before AOS, even on a slow machine.
    o.fakeTime = utcText(std::floor(aosS) - 100.0) + " x" + std::to_string(kSpeedUp);
    o.fakeMonotonic = true;
    o.env = {{"TZ", "UTC"},
             {"ORBCTL_QTH", "52.5208,13.375,40"},
             {"ORBCTL_TRACE", (drive.path() / "trace.log").string()}};
    Session s(o);
    toMainMenu(s);
    s.type("S");
    ASSERT_TRUE(s.waitForTextAt(22, 10, "{Q} Top Menu")) << s.screenText();
    s.type("A");
    ASSERT_TRUE(s.waitForTextAt(24, 23, "SCAN ON AT FILE ")) << s.screenText();
    ASSERT_TRUE(s.waitForTextAt(24, 50, "S-STOP  TIME=AOS SAT=ISS")) << s.screenText();
    const auto passRealMs = std::chrono::milliseconds(
        static_cast<long long>((losS - aosS + 200.0) * 1000.0 / kSpeedUp));
    // While tracking, the status row names the satellite.
    ASSERT_TRUE(s.waitForTextAt(23, 1, "ISS ", passRealMs)) << s.screenText();
    ASSERT_TRUE(s.waitFor(
        [&] {
            const auto trace = drive.read("trace.log");
            return trace && trace->find("LOS, CAT off") != std::string::npos;
        },
        passRealMs))
        << s.screenText();
    ASSERT_TRUE(s.waitFor([&] { return s.row(23).empty(); })) << s.screenText();
    s.type("S");
    ASSERT_TRUE(s.waitForTextAt(22, 10, "{Q} Top Menu")) << s.screenText();
    s.type("Q");
    ASSERT_TRUE(s.waitForTextAt(18, 25, "{Q}  quit")) << s.screenText();
    quit(s);

    const std::vector<TracedFrame> frames = tracedFrames(*drive.read("trace.log"));
    const auto isCatOn = [](const TracedFrame& f) { return f.bytes == std::vector<int>(5, 0); };
    const auto isCatOff = [](const TracedFrame& f) { return f.bytes == std::vector<int>(5, 0x80); };
    // The scan's start: CAT off; then the set-up at AOS.
    std::size_t setup = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        if (isCatOn(frames[i]) && isCatOff(frames[i - 1])) {
            setup = i;
            break;
        }
    }
    // A busy machine may wake the program late: on this sped-up clock a twentieth of a real
    // second is a whole second. So AOS and LOS are checked to the second only on the side
    // that no delay can excuse; how promptly the program acts is measured by the benchmarks.
    ASSERT_GT(setup, 0u);
    EXPECT_GE(frames[setup].unixTimeS, aosS - 0.05);
    EXPECT_LT(frames[setup].unixTimeS, aosS + kLateS);
    // The tracking's CAT off: the first CAT off after the set-up.
    std::size_t los = setup + 1;
    while (los < frames.size() && !isCatOff(frames[los])) ++los;
    ASSERT_LT(los, frames.size());
    EXPECT_GE(frames[los].unixTimeS, losS - 1.0);
    EXPECT_LT(frames[los].unixTimeS, losS + kLateS);

    // Every frequency frame between, against the ideal for the middle of the time it stands:
    // an eighth of a second (half the time between updates at 4 a second) after it is sent.
    constexpr double kAimS = 0.125;
    std::string input;
    std::vector<std::size_t> checked;
    for (std::size_t i = setup; i < los; ++i) {
        const int opcode = frames[i].bytes[4];
        if (opcode != 0x1E && opcode != 0x2E) continue;
        char times[64];
        std::snprintf(times, sizeof times, "%.3f|%.3f|0|-1\n", frames[i].unixTimeS + kAimS,
                      frames[i].unixTimeS + kAimS);
        input += std::to_string(i) + "|" + kLine1 + "|" + kLine2 + "|" + kStation + "|" + times;
        checked.push_back(i);
    }
    ASSERT_GT(checked.size(), 100u);
    std::map<std::size_t, double> rangeRates;
    for (const std::string& line : reference(input, drive)) {
        std::size_t id = 0;
        double t = 0, az = 0, el = 0, range = 0, rate = 0;
        if (std::sscanf(line.c_str(), "%zu look %lf %lf %lf %lf %lf", &id, &t, &az, &el, &range,
                        &rate) == 6) {
            rangeRates[id] = rate;
        }
    }
    double largestErrorHz = 0.0;
    for (std::size_t i : checked) {
        ASSERT_TRUE(rangeRates.count(i)) << i;
        // Receding (positive range rate): heard lower, and sent higher to be heard right.
        const double factor = 1.0 - rangeRates[i] * 1000.0 / kSpeedOfLightMPerS;
        const bool downlink = frames[i].bytes[4] == 0x1E;
        const double idealHz = downlink ? kDownlinkHz * factor : kUplinkHz / factor;
        const double errorHz = std::fabs(frequencyHz(frames[i].bytes) - idealHz);
        largestErrorHz = std::max(largestErrorHz, errorHz);
        EXPECT_LE(errorHz, 30.0) << "frame " << i << " at " << frames[i].unixTimeS;
    }
    std::printf("%zu frequency frames, largest error %.1f Hz\n", checked.size(), largestErrorHz);
}

// A pass with a calibrated downlink and only the uplink corrected: the downlink stays at its
// frequency plus the offset, the uplink follows the shift; Up twice and K keep the tuning in
// SATPARAM.INI, and the next pass, in a new run, starts there.
TEST_F(TrackingTest, KeptTuningOfOnePassStartsTheNext) {
    if (fakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
    if (!referenceAvailable()) GTEST_SKIP() << "python3-sgp4 is not installed";
    const std::string satellite = "1|" + kLine1 + "|" + kLine2 + "|" + kStation + "|";
    char window[96];
    std::snprintf(window, sizeof window, "%.0f|%.0f|0|10\n", kDayStartS, kDayStartS + 86400.0);
    const std::vector<std::string> passes = reference(satellite + window, drive);
    ASSERT_GE(passes.size(), 2u) << "the reference script gave too few passes";
    double aosS[2] = {}, losS[2] = {};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(std::sscanf(passes[static_cast<std::size_t>(i)].c_str(), "1 %lf %lf", &aosS[i],
                              &losS[i]),
                  2);
    }
    std::string data = "\"ISS\",\"ON\",\"FM\",145.9,\"FM\",435.8,\"AOS\"\r\n";
    for (int k = 2; k <= 24; ++k) data += kDefaultLine;
    drive.write("SATDATA.DAT", data);
    drive.write("iss.tle", "ISS (ZARYA)\n" + kLine1 + "\n" + kLine2 + "\n");
    drive.write("satparam.ini", "[ISS]\r\ndoppler = uplink\r\nrx_offset_hz = 500\r\n");

    // Runs the scan from shortly before a pass's AOS; `whileTracked` acts once the status row
    // shows the satellite. Gives the traced frames of the run.
    auto runPass = [&](double fromS, const std::function<void(Session&)>& whileTracked) {
        drive.write("trace.log", "");
        LaunchOptions o = options();
        o.fakeTime = utcText(std::floor(fromS)) + " x" + std::to_string(kSpeedUp);
        o.fakeMonotonic = true;
        o.env = {{"TZ", "UTC"},
                 {"ORBCTL_QTH", "52.5208,13.375,40"},
                 {"ORBCTL_TRACE", (drive.path() / "trace.log").string()}};
        Session s(o);
        toMainMenu(s);
        s.type("S");
        EXPECT_TRUE(s.waitForTextAt(22, 10, "{Q} Top Menu")) << s.screenText();
        s.type("A");
        EXPECT_TRUE(s.waitForTextAt(23, 1, "ISS ", std::chrono::seconds(30))) << s.screenText();
        whileTracked(s);
        s.type("S");
        EXPECT_TRUE(s.waitForTextAt(22, 10, "{Q} Top Menu")) << s.screenText();
        s.type("Q");
        EXPECT_TRUE(s.waitForTextAt(18, 25, "{Q}  quit")) << s.screenText();
        quit(s);
        return tracedFrames(drive.read("trace.log").value_or(""));
    };
    auto hzWith = [](const std::vector<TracedFrame>& frames, int opcode) {
        std::vector<double> hz;
        for (const TracedFrame& f : frames) {
            if (f.bytes[4] == opcode) hz.push_back(frequencyHz(f.bytes));
        }
        return hz;
    };

    const std::vector<TracedFrame> first = runPass(aosS[0] - 60.0, [&](Session& s) {
        EXPECT_TRUE(s.waitForTextAt(21, 1, "RX +500 TX 0 HZ  DOPPLER UP  K KEEP TUNING"))
            << s.screenText();
        s.type(keys::kUp);
        s.type(keys::kUp);
        EXPECT_TRUE(s.waitFor([&] {
            return drive.read("trace.log").value_or("").find("43 58 02 50 1E") != std::string::npos;
        })) << s.screenText();
        s.type("K");
        EXPECT_TRUE(s.waitForTextAt(21, 1, "RX +2500 TX +2000 HZ")) << s.screenText();
        // The uplink goes on following the shift.
        EXPECT_TRUE(s.waitFor(
            [&] {
                return hzWith(tracedFrames(drive.read("trace.log").value_or("")), 0x2E).size() >= 6;
            },
            std::chrono::seconds(30)));
    });
    EXPECT_EQ(drive.read("satparam.ini").value_or(""),
              "[ISS]\r\ndoppler = uplink\r\nrx_offset_hz = 2500\r\ntx_offset_hz = 2000\r\n");
    // The downlink: the set-up's, then the keys' (one frame or two, as the rate allows);
    // never a Doppler update.
    const std::vector<double> down = hzWith(first, 0x1E);
    ASSERT_GE(down.size(), 2u);
    EXPECT_EQ(down.front(), 435'800'500.0);
    EXPECT_EQ(down.back(), 435'802'500.0);
    EXPECT_LE(down.size(), 3u);

    const std::vector<TracedFrame> next = runPass(aosS[1] - 60.0, [](Session&) {});
    const std::vector<double> nextDown = hzWith(next, 0x1E);
    ASSERT_FALSE(nextDown.empty());
    EXPECT_EQ(nextDown.front(), 435'802'500.0);
}

}  // namespace
}  // namespace orbctl::e2e
