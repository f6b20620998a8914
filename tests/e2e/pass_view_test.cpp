// The pass view opened from the scan while a pass is tracked: the scan goes on underneath,
// so the serial line carries the same frames at the same moments as a run without the view,
// and Q gives the scan screen back as it was.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"

namespace orbctl::e2e {
namespace {

const std::string kLine1 = "1 25544U 98067A   26345.50000000  .00016717  00000-0  30270-3 0  9992";
const std::string kLine2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.49815377491238";
const std::string kDefaultLine = "\"NOSAT\",\"OFF\",\"FM\",145.5,\"FM\",434.1,\"9999\"\r\n";
// The clock runs this many times faster than real time.
constexpr int kSpeedUp = 20;
// How much of the pass each run follows, from AOS.
constexpr double kFollowS = 150.0;

// A frame written to the port, with the time of the trace line (UTC, to the millisecond).
struct TracedFrame {
    double unixTimeS;
    std::vector<int> bytes;
    int opcode() const { return bytes[4]; }
    bool isFrequency() const { return opcode() == 0x1E || opcode() == 0x2E; }
};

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

// The AOS of the first pass of the day, from the program's own --passes.
double firstAosS(const TempDir& drive) {
    const std::string command =
        "TZ=UTC ORBCTL_QTH=52.5208,13.375,40 ORBCTL_TLE=" + (drive.path() / "iss.tle").string() +
        " LD_PRELOAD=" + fakeTimeLibrary() + " FAKETIME='@2026-12-12 00:00:00' " + ORBCTLC_PATH +
        " --passes 24 --tsv ISS 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return 0.0;
    char line[512] = {};
    // The first line that is not the '#' header.
    bool read = false;
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        if (line[0] != '#') {
            read = true;
            break;
        }
    }
    pclose(pipe);
    std::tm parts{};
    char name[64] = {};
    if (!read ||
        std::sscanf(line, "%63[^\t]\t%d-%d-%dT%d:%d:%d", name, &parts.tm_year, &parts.tm_mon,
                    &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec) != 7) {
        return 0.0;
    }
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    return static_cast<double>(timegm(&parts));
}

class PassViewTest : public ProgramTest {
  protected:
    // Follows the pass in the scan from shortly before AOS until kFollowS after it, with the
    // pass view open from before AOS on or not at all; the frames the port trace recorded.
    std::vector<TracedFrame> followPass(double aosS, bool withView, const std::string& trace) {
        LaunchOptions o = options();
        o.fakeTime = utcText(std::floor(aosS) - 60.0) + " x" + std::to_string(kSpeedUp);
        o.fakeMonotonic = true;
        o.env = {{"TZ", "UTC"},
                 {"ORBCTL_QTH", "52.5208,13.375,40"},
                 {"ORBCTL_TRACE", (drive.path() / trace).string()}};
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
    drive.write("iss.tle", "ISS (ZARYA)\n" + kLine1 + "\n" + kLine2 + "\n");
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
