// A whole pass tracked by the real binary under faketime (sped up), checked against an
// independent reference: python3-sgp4 for the orbit with its own frame conversion
// (tests/unit/orbit/reference_passes.py), and the Doppler figures worked out here.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/pass_fixture.h"
#include "e2e/program_fixture.h"

namespace orbctl::e2e {
namespace {

constexpr double kSpeedOfLightMPerS = 299'792'458.0;
constexpr double kUplinkHz = 145'900'000.0;
constexpr double kDownlinkHz = 435'800'000.0;
// The clock runs this many times faster than real time.
constexpr int kSpeedUp = 20;
// The most a loaded machine may delay the set-up at AOS and the CAT off at LOS, in seconds
// of the sped-up clock: one real second.
constexpr double kLateS = kSpeedUp * 1.0;

using TrackingTest = ProgramTest;

TEST_F(TrackingTest, AWholePassFollowsTheIdealCorrectionFromAosToLos) {
    if (fakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
    if (!referenceAvailable()) GTEST_SKIP() << "python3-sgp4 is not installed";

    // The first pass of the day over the station, from the reference.
    const std::vector<std::string> passes = referencePassesOfTheDay(drive);
    ASSERT_FALSE(passes.empty()) << "the reference script gave no pass";
    double aosS = 0.0, losS = 0.0;
    ASSERT_EQ(std::sscanf(passes[0].c_str(), "1 %lf %lf", &aosS, &losS), 2) << passes[0];

    std::string data = "\"ISS\",\"ON\",\"USB\",145.9,\"LSB\",435.8,\"AOS\"\r\n";
    for (int k = 2; k <= 24; ++k) data += kDefaultLine;
    drive.write("SATDATA.DAT", data);
    drive.write("iss.tle", "ISS (ZARYA)\n" + kIssLine1 + "\n" + kIssLine2 + "\n");

    LaunchOptions o = options();
    // Time enough to reach the scan before AOS, even on a slow machine.
    runFastWithTrace(o, std::floor(aosS) - 100.0, kSpeedUp, drive.path() / "trace.log");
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
        input +=
            std::to_string(i) + "|" + kIssLine1 + "|" + kIssLine2 + "|" + kStation + "|" + times;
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
    const std::vector<std::string> passes = referencePassesOfTheDay(drive);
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
    drive.write("iss.tle", "ISS (ZARYA)\n" + kIssLine1 + "\n" + kIssLine2 + "\n");
    drive.write("satparam.ini", "[ISS]\r\ndoppler = uplink\r\nrx_offset_hz = 500\r\n");

    // Runs the scan from shortly before a pass's AOS; `whileTracked` acts once the status row
    // shows the satellite. Gives the traced frames of the run.
    auto runPass = [&](double fromS, const std::function<void(Session&)>& whileTracked) {
        drive.write("trace.log", "");
        LaunchOptions o = options();
        runFastWithTrace(o, std::floor(fromS), kSpeedUp, drive.path() / "trace.log");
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
