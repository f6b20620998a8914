// The longest stretch of the scan without a key reading, with hostile schedules: 24 entries
// that start at AOS, half of them near-earth sets and half deep-space sets (Molniya and
// geostationary orbits), every epoch nine years before the clock; Molniya orbits whose passes
// are in progress at the start, so that their set-ups follow one another at once; fresh
// near-earth sets. The scan must look at its keys and at the ending signals between its
// searches and between its set-ups, so no stretch should take much over 100 ms.
//
//   usage: scan_turn_bench [TLE FILE [RUNS]]
//          (default bench/data/bench24.tle for the near-earth sets, 5 runs)
// Prints the longest single pass search, then for each schedule the set-ups sent and the
// longest stretch between two key readings in each run of the scan's first seconds (the real
// scan loop on the machine's clock, the frames dropped), with their median and worst.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cat/cat_link.h"
#include "cat/command_slots.h"
#include "cat/serial_device.h"
#include "console/clock.h"
#include "console/console.h"
#include "console/terminal.h"
#include "console/trace.h"
#include "orbit/satellite_view.h"
#include "orbit/tle.h"
#include "scan/auto_scan.h"
#include "scan/pass_tracking.h"
#include "schedule/schedule_table.h"

namespace {

using namespace orbctl;
using Ms = std::chrono::duration<double, std::milli>;

// 2026-12-12 00:00 UTC.
constexpr double kNowS = 1797033600.0;
constexpr int kOldEpochYear = 2017;
// How long each run of the scan lasts: its start, with every search and set-up, and more.
constexpr double kRunS = 3.0;

// Deep-space element lines (checksums are not checked by parseTleLines).
const char* const kDeepSpace[][2] = {
    {"1 70001U 17001A   17345.50000000  .00000100  00000-0  10000-3 0  9990",
     "2 70001  63.4000 247.4627 7000000 270.0000 325.0288  2.00600000 10000"},
    {"1 70002U 17001B   17345.50000000  .00000000  00000-0  00000-0 0  9990",
     "2 70002   0.0500  80.0000 0002000 130.5360 100.0288  1.00270000 10000"},
    {"1 70003U 17001C   17345.50000000  .00000100  00000-0  10000-3 0  9990",
     "2 70003  27.0000 140.0000 7300000 180.0000  10.0000  2.25000000 10000"},
};

std::vector<orbit::TleSet> hostileSets(const std::string& nearEarthFile) {
    std::vector<orbit::TleSet> sets;
    std::ifstream in(nearEarthFile);
    std::stringstream text;
    text << in.rdbuf();
    for (orbit::TleSet set : orbit::readTleText(text.str(), nearEarthFile).sets) {
        if (sets.size() == 12) break;
        set.epochYear = kOldEpochYear;
        sets.push_back(set);
    }
    for (int i = 0; sets.size() < 24; ++i) {
        const auto& lines = kDeepSpace[i % 3];
        orbit::TleParse parse = orbit::parseTleLines(lines[0], lines[1]);
        if (!parse.set) {
            std::fprintf(stderr, "deep-space set %d: %s\n", i, parse.problem.c_str());
            std::exit(1);
        }
        parse.set->name = "DEEP-" + std::to_string(i + 1);
        parse.set->catalogNumber += i;
        sets.push_back(*parse.set);
    }
    return sets;
}

template <class F>
double timedMs(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return Ms(std::chrono::steady_clock::now() - start).count();
}

// The machine's time, started at kNowS (local time is UTC), and a real sleep.
class BenchClock : public Clock {
  public:
    LocalTime now() override {
        const double s = unixTimeS();
        const auto whole = static_cast<std::time_t>(std::floor(s));
        std::tm utc{};
        gmtime_r(&whole, &utc);
        const int ms = static_cast<int>((s - std::floor(s)) * 1000.0);
        return {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                utc.tm_min,         utc.tm_sec,     ms / 10,     ms % 10};
    }
    double unixTimeS() override { return kNowS + Ms(Steady::now() - start_).count() / 1000.0; }
    std::int64_t monotonicMs() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start_)
            .count();
    }
    void sleepFor(int milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    long utcOffsetSAt(double) override { return 0; }

  private:
    using Steady = std::chrono::steady_clock;
    Steady::time_point start_ = Steady::now();
};

// A terminal without a screen that times the scan between its key readings (every wait of
// the program reads the keys, the ending signals and Ctrl+C) and types S after a while.
class StretchTerminal : public Terminal {
  public:
    explicit StretchTerminal(double runS) : runS_(runS) {}

    void present(const Screen&, bool) override {}
    std::optional<KeyEvent> readKey(int timeoutMs, std::span<DescriptorWatch>) override {
        const auto now = Steady::now();
        if (last_) longestMs = std::max(longestMs, Ms(now - *last_).count());
        if (Ms(now - start_).count() >= runS_ * 1000.0) return charKey('S');
        if (timeoutMs != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs < 0 ? 66 : timeoutMs));
        }
        last_ = Steady::now();
        return std::nullopt;
    }
    bool keyWaiting() override { return false; }
    void discardTypedKeys() override {}
    void beep() override {}

    double longestMs = 0.0;

  private:
    using Steady = std::chrono::steady_clock;
    double runS_;
    Steady::time_point start_ = Steady::now();
    std::optional<Steady::time_point> last_;
};

// A port that takes the frames and counts the set-ups (CAT on frames) among them.
class CountingSerial : public SerialDevice {
  public:
    void open(int) override { open_ = true; }
    void write(std::span<const std::uint8_t> bytes) override {
        for (std::uint8_t byte : bytes) {
            frame_.push_back(byte);
            if (frame_.size() < 5) continue;
            if (std::all_of(frame_.begin(), frame_.end(), [](std::uint8_t b) { return b == 0; })) {
                ++setUps;
            }
            frame_.clear();
        }
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }

    int setUps = 0;

  private:
    bool open_ = false;
    std::vector<std::uint8_t> frame_;
};

}  // namespace

// The scan itself from its start, every entry starting at AOS, for a few seconds: the
// longest stretch between two key readings in each of several runs, their median and worst.
void scanStart(const char* what, const SkySetup& sky, int runs) {
    ScheduleTable table;
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) {
        table[k] = ScheduleEntry{sky.sets[static_cast<std::size_t>(k - 1)].name,
                                 "ON",
                                 "USB",
                                 145.9f,
                                 "LSB",
                                 435.8f,
                                 "AOS"};
    }
    std::vector<double> longest;
    int setUps = 0;
    for (int run = 0; run < runs; ++run) {
        BenchClock clock;
        StretchTerminal terminal(kRunS);
        CountingSerial serial;
        Console console(terminal, clock);
        CatLink link(serial);
        NoTrace trace;
        ScanServices scan{console, link, trace, &sky};
        CommandSlots slots;
        autoScan(scan, table, slots);
        longest.push_back(terminal.longestMs);
        setUps = serial.setUps;
    }
    std::printf("%s, %d set-ups:\n  longest stretch between key readings, ms:", what, setUps);
    for (double ms : longest) std::printf(" %.1f", ms);
    std::sort(longest.begin(), longest.end());
    std::printf("\n  median %.1f ms, worst %.1f ms\n", longest[longest.size() / 2], longest.back());
}

int main(int argc, char** argv) {
    const std::string file = argc > 1 ? argv[1] : ORBCTL_BENCH_TLE;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    SkySetup sky;
    sky.station = orbit::Station{52.5208, 13.375, 40.0};
    sky.sets = hostileSets(file);
    if (sky.sets.size() != 24) {
        std::fprintf(stderr, "need 12 near-earth sets in %s\n", file.c_str());
        return 1;
    }

    double longestSearchMs = 0.0;
    std::string longestName;
    for (const orbit::TleSet& set : sky.sets) {
        const orbit::SatelliteView view(set, *sky.station, 0.0);
        const double ms = timedMs([&] { (void)view.nextPass(kNowS, 2.0 * 86400.0); });
        if (ms > longestSearchMs) {
            longestSearchMs = ms;
            longestName = set.name;
        }
    }
    std::printf("longest single pass search (2 days): %.1f ms (%s)\n", longestSearchMs,
                longestName.c_str());
    scanStart("24 AOS entries, near-earth and deep-space", sky, runs);

    // Passes in progress at the start: fresh Molniya sets spread over the day (hours-long
    // passes), whose set-ups follow one another at once.
    SkySetup inView = sky;
    inView.sets.clear();
    for (int i = 0; i < 24; ++i) {
        orbit::TleParse parse = orbit::parseTleLines(kDeepSpace[0][0], kDeepSpace[0][1]);
        parse.set->name = "MOLNIYA-" + std::to_string(i + 1);
        parse.set->epochYear = 2026;
        parse.set->raanDeg = 15.0 * i;
        inView.sets.push_back(*parse.set);
    }
    scanStart("24 AOS entries, Molniya orbits, 13 in a pass at the start", inView, runs);

    // Fresh near-earth sets: every search goes through two days of passes.
    SkySetup fresh = sky;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    fresh.sets = orbit::readTleText(text.str(), file).sets;
    fresh.sets.resize(24);
    scanStart("24 AOS entries, near-earth sets at their epoch", fresh, runs);
    return 0;
}
