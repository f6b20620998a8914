// The system clock set to another time while the real binary tracks a pass: libfaketime
// reads its timestamp file afresh at every reading, so writing the file anew steps the
// program's clock as a user or a time service would step the system's.
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "e2e/pass_fixture.h"
#include "e2e/program_fixture.h"

namespace orbctl::e2e {
namespace {

// The clock runs this many times faster than real time; faster still on its way back to an
// AOS it was set back from, so the test does not wait a real minute for it.
constexpr int kSpeedUp = 20;
constexpr int kFastSpeedUp = 60;
// How far the clock is set back in mid-pass.
constexpr double kSetBackS = 19 * 60.0;
// The most a loaded machine may delay the program's answer to a moment, in real seconds.
constexpr double kLateRealS = 3.0;

const std::string kCatOnLine = "write " + kCatOnHex;
const std::string kCatOffLine = "write " + kCatOffHex;
const std::string kSetUpNote = "note track ISS set-up:";
const std::string kUpdateNote = "note track ISS update ";
const std::string kEndedByClockNote = "note track ISS not up at the clock's new time, CAT off";

bool startsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

class ClockStepTest : public ProgramTest {
  protected:
    std::vector<TraceLine> trace() const {
        return traceLines(drive.read("trace.log").value_or(""));
    }

    // The index of the first line from `from` on that starts with `start`; none when none.
    static std::optional<std::size_t> find(const std::vector<TraceLine>& lines,
                                           const std::string& start, std::size_t from = 0) {
        for (std::size_t i = from; i < lines.size(); ++i) {
            if (startsWith(lines[i].text, start)) return i;
        }
        return std::nullopt;
    }

    // How many lines from `from` on start with `start`.
    static std::size_t count(const std::vector<TraceLine>& lines, const std::string& start,
                             std::size_t from) {
        std::size_t n = 0;
        for (std::size_t i = from; i < lines.size(); ++i) n += startsWith(lines[i].text, start);
        return n;
    }

    // Waits until the first set-up of the ISS from trace line `from` on is followed by at
    // least two Doppler updates and the status row names the satellite; gives the index of
    // the set-up's note.
    std::optional<std::size_t> waitForTracking(Session& s, std::size_t from,
                                               std::chrono::milliseconds timeout) {
        std::optional<std::size_t> setUp;
        const bool tracked = s.waitFor(
            [&] {
                const std::vector<TraceLine> lines = trace();
                setUp = find(lines, kSetUpNote, from);
                return setUp && count(lines, kUpdateNote, *setUp) >= 2 &&
                       startsWith(s.row(23), "ISS ");
            },
            timeout);
        if (!tracked) return std::nullopt;
        return setUp;
    }

    // Waits for the tracking to be ended by the clock's move (from trace line `from` on) and
    // the status row to be cleared; gives the index of the note that says so.
    std::optional<std::size_t> waitForEndByClock(Session& s, std::size_t from) {
        std::optional<std::size_t> ended;
        const bool done = s.waitFor(
            [&] {
                ended = find(trace(), kEndedByClockNote, from);
                return ended && s.row(23).empty();
            },
            std::chrono::seconds(10));
        if (!done) return std::nullopt;
        return ended;
    }

    // The CAT on that opens the set-up noted at `setUpNote`: the last one before the note.
    static double catOnTimeBefore(const std::vector<TraceLine>& lines, std::size_t setUpNote) {
        for (std::size_t i = setUpNote; i-- > 0;) {
            if (lines[i].text == kCatOnLine) return lines[i].unixTimeS;
        }
        return 0.0;
    }

    // The frames of the tracking's end noted at `note`: the tracking's own CAT off just
    // before the note, and nothing written after it until the next set-up's CAT on.
    static void expectEndedWithCatOffAlone(const std::vector<TraceLine>& lines, std::size_t note) {
        ASSERT_GT(note, 0u);
        EXPECT_EQ(lines[note - 1].text, kCatOffLine);
        for (std::size_t i = note + 1; i < lines.size(); ++i) {
            if (lines[i].text == kCatOnLine) break;
            EXPECT_FALSE(startsWith(lines[i].text, "write "))
                << "line " << i << ": " << lines[i].text;
        }
    }

    const std::filesystem::path clockFile() const { return drive.path() / "clock"; }

    // Set back 19 minutes in mid-pass, the satellite is not up at the new time: the tracking
    // ends with CAT off and its row cleared, and the same pass is tracked again when the
    // clock reaches its AOS once more. Then set forward past LOS to shortly before the next
    // pass: the tracking ends the same way and the next pass is tracked at its AOS.
    // monotonicSteps: the monotonic clock is set with the time of day (else it runs on).
    void setBackAndForward(bool monotonicSteps);
};

void ClockStepTest::setBackAndForward(bool monotonicSteps) {
    const std::vector<std::string> passes = referencePassesOfTheDay(drive);
    ASSERT_GE(passes.size(), 2u) << "the reference script gave too few passes";
    double aosS[2] = {}, losS[2] = {};
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(std::sscanf(passes[i].c_str(), "1 %lf %lf", &aosS[i], &losS[i]), 2);
    }

    std::string data = "\"ISS\",\"ON\",\"USB\",145.9,\"LSB\",435.8,\"AOS\"\r\n";
    for (int k = 2; k <= 24; ++k) data += kDefaultLine;
    drive.write("SATDATA.DAT", data);
    drive.write("iss.tle", "ISS (ZARYA)\n" + kIssLine1 + "\n" + kIssLine2 + "\n");

    LaunchOptions o = options();
    runFastWithTrace(o, std::floor(aosS[0]) - 100.0, kSpeedUp, drive.path() / "trace.log");
    o.fakeTime.clear();
    o.fakeMonotonic = monotonicSteps;
    o.fakeTimeFile = clockFile();
    setFakeTime(clockFile(),
                utcText(std::floor(aosS[0]) - 100.0) + " x" + std::to_string(kSpeedUp));
    Session s(o);
    toMainMenu(s);
    s.type("S");
    ASSERT_TRUE(s.waitForTextAt(22, 10, "{Q} Top Menu")) << s.screenText();
    s.type("A");
    ASSERT_TRUE(s.waitForTextAt(24, 50, "S-STOP  TIME=AOS SAT=ISS")) << s.screenText();

    // The pass is tracked: status row, CAT on, Doppler updates.
    const std::optional<std::size_t> firstSetUp = waitForTracking(s, 0, std::chrono::seconds(30));
    ASSERT_TRUE(firstSetUp) << s.screenText();

    // 19 minutes back, and on at the higher speed.
    std::vector<TraceLine> lines = trace();
    const double backS = std::floor(lines.back().unixTimeS - kSetBackS);
    ASSERT_LT(backS, aosS[0] - 600.0);
    setFakeTime(clockFile(), utcText(backS) + " x" + std::to_string(kFastSpeedUp));
    const std::optional<std::size_t> endedBack = waitForEndByClock(s, *firstSetUp);
    ASSERT_TRUE(endedBack) << s.screenText();
    // The scan goes on, waiting for the AOS.
    EXPECT_EQ(s.at(24, 23, 16), "SCAN ON AT FILE ") << s.screenText();

    // The same pass again at its AOS, a real (1140 - how far it had gone) / 60 seconds on.
    const auto backToAos = std::chrono::seconds(static_cast<int>(kSetBackS / kFastSpeedUp) + 30);
    const std::optional<std::size_t> secondSetUp = waitForTracking(s, *endedBack, backToAos);
    ASSERT_TRUE(secondSetUp) << s.screenText();

    // Forward past its LOS, to a minute before the next pass.
    const double forwardS = std::floor(aosS[1]) - 60.0;
    ASSERT_GT(forwardS, losS[0]);
    setFakeTime(clockFile(), utcText(forwardS) + " x" + std::to_string(kSpeedUp));
    const std::optional<std::size_t> endedForward = waitForEndByClock(s, *secondSetUp);
    ASSERT_TRUE(endedForward) << s.screenText();
    const std::optional<std::size_t> thirdSetUp =
        waitForTracking(s, *endedForward, std::chrono::seconds(30));
    ASSERT_TRUE(thirdSetUp) << s.screenText();

    s.type("S");
    ASSERT_TRUE(s.waitForTextAt(22, 10, "{Q} Top Menu")) << s.screenText();
    s.type("Q");
    ASSERT_TRUE(s.waitForTextAt(18, 25, "{Q}  quit")) << s.screenText();
    quit(s);

    lines = trace();
    // A loaded machine may wake the program late: each time is checked to the second on the
    // side no delay can excuse, and within a few real seconds on the other (how promptly the
    // program acts is for the screen tests, on their fake clock).
    const double firstOnS = catOnTimeBefore(lines, *firstSetUp);
    EXPECT_GE(firstOnS, aosS[0] - 0.05);
    EXPECT_LT(firstOnS, aosS[0] + kLateRealS * kSpeedUp);

    // Set back: ended at the new time, with CAT off and nothing more until the AOS.
    EXPECT_GE(lines[*endedBack].unixTimeS, backS);
    EXPECT_LT(lines[*endedBack].unixTimeS, backS + kLateRealS * kFastSpeedUp);
    expectEndedWithCatOffAlone(lines, *endedBack);
    const double secondOnS = catOnTimeBefore(lines, *secondSetUp);
    EXPECT_GE(secondOnS, aosS[0] - 0.05);
    EXPECT_LT(secondOnS, aosS[0] + kLateRealS * kFastSpeedUp);

    // Set forward: the same, and the next pass tracked from its AOS.
    EXPECT_GE(lines[*endedForward].unixTimeS, forwardS);
    EXPECT_LT(lines[*endedForward].unixTimeS, forwardS + kLateRealS * kSpeedUp);
    expectEndedWithCatOffAlone(lines, *endedForward);
    const double thirdOnS = catOnTimeBefore(lines, *thirdSetUp);
    EXPECT_GE(thirdOnS, aosS[1] - 0.05);
    EXPECT_LT(thirdOnS, aosS[1] + kLateRealS * kSpeedUp);
    std::printf(
        "ended %.1f s after the step back and %.1f s after the step forward; CAT on "
        "%.2f, %.2f and %.2f s after AOS (clock seconds)\n",
        lines[*endedBack].unixTimeS - backS, lines[*endedForward].unixTimeS - forwardS,
        firstOnS - aosS[0], secondOnS - aosS[0], thirdOnS - aosS[1]);
}

// A system clock set to another time moves the time of day only; the monotonic clock runs on.
TEST_F(ClockStepTest, ASteppedClockEndsTheTrackingWithCatOffAndTheNextAosIsTracked) {
    if (fakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
    if (!referenceAvailable()) GTEST_SKIP() << "python3-sgp4 is not installed";
    setBackAndForward(false);
}

// libfaketime as it comes sets the monotonic clock with the time of day: a wait in progress
// must not last for as long as the step back.
TEST_F(ClockStepTest, AMonotonicClockSetBackWithTheTimeOfDayHoldsNothing) {
    if (fakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
    if (!referenceAvailable()) GTEST_SKIP() << "python3-sgp4 is not installed";
    setBackAndForward(true);
}

}  // namespace
}  // namespace orbctl::e2e
