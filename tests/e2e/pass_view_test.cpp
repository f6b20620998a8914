// The pass view opened from the scan while a pass is tracked: the scan goes on underneath,
// so the serial line carries the same frames at the same moments as a run without the view,
// and Q gives the scan screen back as it was.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/pass_fixture.h"
#include "e2e/program_fixture.h"

namespace orbctl::e2e {
namespace {

// The clock runs this many times faster than real time.
constexpr int kSpeedUp = 20;
// How much of the pass each run follows, from AOS.
constexpr double kFollowS = 150.0;

class PassViewTest : public ProgramTest {
  protected:
    // Follows the pass in the scan from shortly before AOS until kFollowS after it, with the
    // pass view open from before AOS on or not at all; the frames the port trace recorded.
    std::vector<TracedFrame> followPass(double aosS, bool withView, const std::string& trace) {
        LaunchOptions o = options();
        runFastWithTrace(o, std::floor(aosS) - 60.0, kSpeedUp, drive.path() / trace);
        Session s(o);
        toMainMenu(s);
        s.type("S");
        EXPECT_TRUE(s.waitForTextAt(22, 10, "{Q} Top Menu")) << s.screenText();
        s.type("A");
        EXPECT_TRUE(s.waitForTextAt(24, 50, "S-STOP  TIME=AOS SAT=ISS")) << s.screenText();
        std::vector<std::string> scanRows;
        if (withView) {
            for (int r = 1; r <= 22; ++r) scanRows.push_back(s.row(r));
            s.type("P");
            EXPECT_TRUE(s.waitForTextAt(1, 2, "PASSES AND SKY VIEW")) << s.screenText();
            EXPECT_TRUE(s.waitForTextAt(4, 2, "ISS ")) << s.screenText();
        }
        const auto followed = [&] {
            const auto text = drive.read(trace);
            const std::vector<TracedFrame> frames = tracedFrames(text ? *text : "");
            return !frames.empty() && frames.back().unixTimeS >= aosS + kFollowS;
        };
        const auto realMs = std::chrono::milliseconds(
            static_cast<long long>((60.0 + kFollowS + 60.0) * 1000.0 / kSpeedUp));
        EXPECT_TRUE(s.waitFor(followed, realMs)) << s.screenText();
        if (withView) {
            // During the pass: in pass, the satellite on the plot, the live figures.
            EXPECT_TRUE(s.waitForTextAt(4, 23, "in pass ")) << s.screenText();
            EXPECT_TRUE(s.waitForTextAt(17, 32, "NOW  AZ ")) << s.screenText();
            s.type("Q");
            EXPECT_TRUE(s.waitForTextAt(24, 23, "SCAN ON AT FILE ")) << s.screenText();
            // The scan screen as it was (its clock row goes on; rows 21 and 23 are the
            // tracking rows).
            for (int r = 1; r <= 22; ++r) {
                if (r != 4 && r != 21) {
                    EXPECT_EQ(s.row(r), scanRows[static_cast<std::size_t>(r - 1)]) << r;
                }
            }
            EXPECT_TRUE(s.waitForTextAt(23, 1, "ISS ")) << s.screenText();
        }
        s.type("S");
        EXPECT_TRUE(s.waitForTextAt(22, 10, "{Q} Top Menu")) << s.screenText();
        s.type("Q");
        EXPECT_TRUE(s.waitForTextAt(18, 25, "{Q}  quit")) << s.screenText();
        quit(s);
        std::vector<TracedFrame> frames = tracedFrames(*drive.read(trace));
        std::erase_if(frames, [&](const TracedFrame& f) { return f.unixTimeS > aosS + kFollowS; });
        return frames;
    }
};

TEST_F(PassViewTest, TheViewOpenFromTheScanLeavesTheFramesOfATrackedPassAsTheyWere) {
    if (fakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
    std::string data = "\"ISS\",\"ON\",\"USB\",145.9,\"LSB\",435.8,\"AOS\"\r\n";
    for (int k = 2; k <= 24; ++k) data += kDefaultLine;
    drive.write("SATDATA.DAT", data);
    drive.write("iss.tle", "ISS (ZARYA)\n" + kIssLine1 + "\n" + kIssLine2 + "\n");
    const double aosS = firstAosS(drive);
    ASSERT_GT(aosS, 0.0) << "no pass from --passes";

    const std::vector<TracedFrame> plain = followPass(aosS, false, "plain.log");
    const std::vector<TracedFrame> viewed = followPass(aosS, true, "viewed.log");

    // The same frames in the same order but for the number of updates: CAT off as the scan
    // starts, CAT on at AOS, the set-up's frames, then frequency updates only.
    const auto kinds = [](const std::vector<TracedFrame>& frames) {
        std::vector<std::vector<int>> fixedFrames;
        for (const TracedFrame& f : frames) {
            if (!f.isFrequency()) fixedFrames.push_back(f.bytes);
        }
        return fixedFrames;
    };
    EXPECT_EQ(kinds(viewed), kinds(plain));
    ASSERT_GE(plain.size(), 7u);
    ASSERT_GE(viewed.size(), 7u);
    EXPECT_NEAR(viewed[1].unixTimeS, plain[1].unixTimeS, 1.0);  // CAT on at AOS

    // Every frequency frame of each link: as many in both runs (a step or two apart where a
    // wake-up fell a moment later), and each within 30 Hz of what the other run had on the air
    // at that moment.
    for (int opcode : {0x1E, 0x2E}) {
        SCOPED_TRACE(opcode);
        std::vector<TracedFrame> a, b;
        for (const TracedFrame& f : plain) {
            if (f.opcode() == opcode) a.push_back(f);
        }
        for (const TracedFrame& f : viewed) {
            if (f.opcode() == opcode) b.push_back(f);
        }
        ASSERT_GT(a.size(), 20u);
        EXPECT_NEAR(static_cast<double>(b.size()), static_cast<double>(a.size()),
                    2.0 + 0.05 * static_cast<double>(a.size()));
        for (const TracedFrame& f : b) {
            const TracedFrame* onAir = nullptr;
            for (const TracedFrame& g : a) {
                if (g.unixTimeS <= f.unixTimeS + 0.3) onAir = &g;
            }
            ASSERT_NE(onAir, nullptr);
            EXPECT_NEAR(frequencyHz(f.bytes), frequencyHz(onAir->bytes), 30.0) << f.unixTimeS;
        }
    }
}

}  // namespace
}  // namespace orbctl::e2e
