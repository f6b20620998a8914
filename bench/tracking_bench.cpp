// Tracking accuracy and frame rate over a simulated high pass: a 400 km circular orbit seen
// from a station placed so that the pass peaks near 70 degrees, 145.9 MHz up and 435.8 MHz
// down. The scan's own pass tracker runs on a simulated clock, woken at the moments it asks
// for; the frequency on the air (the last frame sent on each link) is compared with the ideal
// correction every 10 ms, and the worst of each second is kept.
//
//   usage: tracking_bench [UPDATES_PER_SECOND] [--setup]
// --setup prints the TLE lines, the station and the pass (for the CPU measurement of the real
// program) and exits.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cat/cat_link.h"
#include "console/clock.h"
#include "orbit/satellite_view.h"
#include "orbit/tle.h"
#include "scan/pass_tracking.h"
#include "schedule/schedule_table.h"

namespace {

using namespace orbctl;

// 2026-12-12 00:00 UTC, the elements' epoch.
constexpr double kEpochUnixS = 1797033600.0;
constexpr double kSampleS = 0.01;

class SimClock : public Clock {
  public:
    LocalTime now() override { return {}; }
    double unixTimeS() override { return timeS; }
    std::int64_t monotonicMs() override { return static_cast<std::int64_t>(timeS * 1000.0); }
    void sleepFor(int) override {}
    long utcOffsetSAt(double) override { return 0; }
    double timeS = 0.0;
};

// The transceiver's view: the frequency each link was last set to, and when frames came.
class RigModel : public SerialDevice {
  public:
    explicit RigModel(const SimClock& clock) : clock_(clock) {}
    void open(int) override { open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void write(std::span<const std::uint8_t> bytes) override {
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        while (pending_.size() >= 5) {
            const std::vector<std::uint8_t> frame(pending_.begin(), pending_.begin() + 5);
            pending_.erase(pending_.begin(), pending_.begin() + 5);
            ++framesPerSecond[static_cast<long>(std::floor(clock_.timeS))];
            const std::uint8_t opcode = frame[4];
            if (opcode != 0x1E && opcode != 0x2E) continue;
            double hz = 0.0;
            for (int i = 0; i < 4; ++i) hz = hz * 100.0 + (frame[i] >> 4) * 10 + (frame[i] & 15);
            (opcode == 0x1E ? downlinkHz : uplinkHz) = hz * 10.0;
        }
    }
    double downlinkHz = 0.0;
    double uplinkHz = 0.0;
    std::map<long, int> framesPerSecond;

  private:
    const SimClock& clock_;
    bool open_ = false;
    std::vector<std::uint8_t> pending_;
};

std::string withChecksum(std::string line) {
    line += static_cast<char>('0' + orbit::tleChecksum(line));
    return line;
}

// A 400 km circular orbit (mean motion from the WGS-72 gravity constant) at 51.6 degrees.
orbit::TleSet benchSet(std::string& line1, std::string& line2) {
    constexpr double kMuKm3PerS2 = 398600.8;
    constexpr double kEarthRadiusKm = 6378.135;
    const double semiMajorKm = kEarthRadiusKm + 400.0;
    const double revPerDay =
        std::sqrt(kMuKm3PerS2 / std::pow(semiMajorKm, 3.0)) * 86400.0 / (2.0 * M_PI);
    line1 = withChecksum("1 99999U 26001A   26346.00000000  .00000000  00000-0  00000-0 0  999");
    char text[80];
    std::snprintf(text, sizeof text,
                  "2 99999  51.6000 100.0000 0001000   0.0000   0.0000 %11.8f    1", revPerDay);
    line2 = withChecksum(text);
    const orbit::TleParse parse = orbit::parseTleLines(line1, line2);
    if (!parse.set) {
        std::fprintf(stderr, "tracking_bench: bad set: %s\n", parse.problem.c_str());
        std::exit(1);
    }
    orbit::TleSet set = *parse.set;
    set.name = "BENCH";
    return set;
}

// A station at 45 N whose first pass of the day peaks nearest 70 degrees.
orbit::Station stationForHighPass(const orbit::TleSet& set, orbit::Pass& pass) {
    orbit::Station best{45.0, 0.0, 0.0};
    double bestMiss = 1e9;
    for (double stepDeg : {1.0, 0.05, 0.002}) {
        const double centre = best.longitudeDeg;
        for (int i = -60; i <= 60; ++i) {
            const orbit::Station station{45.0, centre + i * stepDeg, 0.0};
            const orbit::SatelliteView view(set, station, 0.0);
            const auto found = view.nextPass(kEpochUnixS + 3600.0, 6.0 * 3600.0);
            if (!found) continue;
            const double miss = std::fabs(found->maxElevationDeg - 70.0);
            if (miss < bestMiss) {
                bestMiss = miss;
                best = station;
                pass = *found;
            }
        }
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    double rate = 4.0;
    bool setupOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--setup") {
            setupOnly = true;
        } else {
            rate = std::atof(argv[i]);
        }
    }

    std::string line1, line2;
    const orbit::TleSet set = benchSet(line1, line2);
    orbit::Pass pass;
    const orbit::Station station = stationForHighPass(set, pass);
    if (setupOnly) {
        std::printf("BENCH\n%s\n%s\n%.4f,%.4f\n%.3f %.3f %.2f\n", line1.c_str(), line2.c_str(),
                    station.latitudeDeg, station.longitudeDeg, pass.aosUnixTimeS, pass.losUnixTimeS,
                    pass.maxElevationDeg);
        return 0;
    }

    SimClock clock;
    RigModel rig(clock);
    CatLink link(rig);
    SkySetup sky{station, {set}, 0.0, rate, {}, nullptr};
    ScheduleTable table;
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) table[k] = kDefaultEntry;
    table[1] = {"BENCH", "ON", "LSB", 145.9f, "USB", 435.8f, "AOS"};
    PassTracker tracker(table, skyTracksFor(&sky, table), sky.dopplerRatePerS);
    // Carries out a plan as the scan does (the bench's set-up is always tracked).
    const auto apply = [&link](const TrackingPlan& plan) {
        for (const FrameBytes& frame : plan.frames) link.send(frame);
    };
    const orbit::SatelliteView view(set, station, 0.0);

    // The scan's wake-ups: at the moments the tracker asks for.
    double worstDownHz = 0.0, worstUpHz = 0.0;
    std::map<long, double> worstOfSecond;
    int wakeUps = 0;
    clock.timeS = pass.aosUnixTimeS - 5.0;
    if (tracker.dueAtAos(clock.timeS) != 0) return 1;
    double nextWakeS = tracker.nextMomentS().value_or(pass.aosUnixTimeS);
    for (double t = clock.timeS; t < pass.losUnixTimeS + 5.0; t += kSampleS) {
        while (nextWakeS <= t) {
            clock.timeS = nextWakeS;
            ++wakeUps;
            apply(tracker.service(clock.timeS));
            if (const int k = tracker.dueAtAos(clock.timeS); k != 0)
                apply(tracker.fire(k, clock.timeS));
            nextWakeS = tracker.nextMomentS().value_or(pass.losUnixTimeS + 10.0);
            if (nextWakeS <= clock.timeS) nextWakeS = clock.timeS + 0.001;
        }
        clock.timeS = t;
        if (!tracker.active()) continue;
        const auto down = view.dopplerAt(435'800'000.0, t);
        const auto up = view.dopplerAt(145'900'000.0, t);
        const double downError = std::fabs(rig.downlinkHz - down->downlinkHz);
        const double upError = std::fabs(rig.uplinkHz - up->uplinkHz);
        worstDownHz = std::max(worstDownHz, downError);
        worstUpHz = std::max(worstUpHz, upError);
        double& second = worstOfSecond[static_cast<long>(std::floor(t))];
        second = std::max(second, downError);
    }

    int frames = 0, peak = 0;
    for (const auto& [second, count] : rig.framesPerSecond) {
        frames += count;
        peak = std::max(peak, count);
    }
    const double durationS = pass.losUnixTimeS - pass.aosUnixTimeS;
    std::printf(
        "simulated pass: 400 km orbit, highest elevation %.1f deg, %.0f s AOS to LOS, "
        "%.0f updates/s at most\n",
        pass.maxElevationDeg, durationS, rate);
    std::printf(
        "largest error on the air (sampled every 10 ms): downlink 435.8 MHz %.1f Hz, "
        "uplink 145.9 MHz %.1f Hz\n",
        worstDownHz, worstUpHz);
    double sumOfSeconds = 0.0;
    for (const auto& [second, worst] : worstOfSecond) sumOfSeconds += worst;
    std::printf("downlink: worst error of each second, averaged over the pass: %.1f Hz\n",
                sumOfSeconds / static_cast<double>(std::max<std::size_t>(1, worstOfSecond.size())));
    std::printf(
        "frames: %d in all (set-up and CAT off included), %.2f per second on average, "
        "peak %d in one second\n",
        frames, frames / durationS, peak);
    std::printf("wake-ups asked for by the tracker: %d (%.2f per second)\n", wakeUps,
                wakeUps / durationS);
    return 0;
}
