// Frames and line time of a tracker's one-second cycle over a simulated pass, with and
// without the control port's repeat window: each second the client sets the downlink (F) and
// the uplink (I), Doppler-corrected to the hertz, as Gpredict does. Run by
// bench/repeat_window.sh.
#include <cmath>
#include <cstdio>
#include <string>

#include "rigctl/protocol.h"

namespace {

using namespace orbctl::rigctl;

constexpr double kSpeedOfLightKmPerS = 299'792.458;
constexpr double kDownlinkHz = 435'800'000.0;
constexpr double kUplinkHz = 145'900'000.0;
constexpr int kPassS = 600;
// A high pass of a low satellite: range rate from -6.5 km/s at AOS to +6.5 km/s at LOS, the
// fastest change at the middle.
double rangeRateKmPerS(double tS) {
    return 6.5 * std::tanh((tS - kPassS / 2.0) / 70.0);
}

struct Count {
    int commands = 0;
    int frames = 0;
};

Count run(bool window) {
    SharedRig rig;
    rig.noteSent(catOnFrame(), 0);
    rig.noteSent(satelliteModeFrame(true), 0);
    Session session(rig);
    Count count;
    for (int t = 0; t <= kPassS; ++t) {
        const double factor = rangeRateKmPerS(t) / kSpeedOfLightKmPerS;
        const long long down = std::llround(kDownlinkHz * (1.0 - factor));
        const long long up = std::llround(kUplinkHz * (1.0 + factor));
        // Without the window, each command is handled far from any earlier frame.
        const std::int64_t nowMs = window ? std::int64_t{t} * 1000 : std::int64_t{t} * 10'000;
        for (const std::string& line : {"F " + std::to_string(down), "I " + std::to_string(up)}) {
            Reply reply = session.handleLine(line, LineContext{nowMs, FrameRoom::Open});
            ++count.commands;
            count.frames += static_cast<int>(reply.frames.size());
        }
    }
    return count;
}

}  // namespace

int main() {
    // A frame's time on the line: 5 bytes of 11 bits at 4800 baud, plus the byte gap.
    const double bareFrameMs = 5 * 11 * 1000.0 / 4800.0;
    const double gappedFrameMs = bareFrameMs + 5 * 30.0;
    std::printf("pass of %d s, one F and one I a second\n", kPassS);
    for (bool window : {false, true}) {
        const Count count = run(window);
        std::printf(
            "%-16s commands %4d  frames %4d  line time %6.1f s (30 ms byte gap), %5.1f s (none)\n",
            window ? "repeat window" : "no window", count.commands, count.frames,
            count.frames * gappedFrameMs / 1000.0, count.frames * bareFrameMs / 1000.0);
    }
    return 0;
}
