// Measures the manual control panel of the real orbctlc in a pseudo-terminal:
//  - CPU use and wake-ups while the panel sits idle (goals: under 1% of one core, at most 3
//    wake-ups a second: the clock text changes once a second);
//  - the time from a typed key to its frame leaving the program (goal: under 20 ms);
//  - a burst of 100 mode keys typed at once: every frame arrives, in order, nothing between.
// Built with the end-to-end tests and run by hand: measure_manual [idle seconds]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"

using namespace orbctl::e2e;

namespace {

// CPU time of a process in nanoseconds (schedstat is finer than the clock ticks of stat).
long long cpuNanoseconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    long long nanoseconds = 0;
    in >> nanoseconds;
    return nanoseconds;
}

// Context switches of a process, voluntary and not: each return from a sleep is one.
long long contextSwitches(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    long long total = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find("ctxt_switches:") != std::string::npos) {
            total += std::atoll(line.substr(line.find(':') + 1).c_str());
        }
    }
    return total;
}

struct IdleFigures {
    double cpuPercent;
    double wakeUpsPerSecond;
};

IdleFigures measureIdle(pid_t pid, std::chrono::seconds span) {
    long long before = cpuNanoseconds(pid);
    long long switchesBefore = contextSwitches(pid);
    auto start = Clock::now();
    std::this_thread::sleep_for(span);
    long long after = cpuNanoseconds(pid);
    long long switchesAfter = contextSwitches(pid);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return {100.0 * static_cast<double>(after - before) / 1e9 / seconds,
            static_cast<double>(switchesAfter - switchesBefore) / seconds};
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "measure_manual: %s\n", what);
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 10;
    TempDir drive;
    SerialLine com1;
    LaunchOptions options;
    options.program = ORBCTLC_PATH;
    options.com1 = com1.path();
    options.drive = drive.path();
    Session s(options);
    if (!s.waitForTextAt(13, 1, " WHICH COM: PORT ? ( 1 or 2 )")) die("no port prompt");
    s.type("1");
    if (!com1.waitForCount(5)) die("no CAT on");
    s.type("M");
    if (!s.waitForTextAt(22, 10, "{Q} TOP MENU")) die("no manual panel");

    const IdleFigures idle = measureIdle(s.pid(), std::chrono::seconds(idleSeconds));
    std::printf(
        "idle manual panel, %d s: %.2f%% of one core (goal < 1%%), %.1f wake-ups/s (goal <= "
        "3)\n",
        idleSeconds, idle.cpuPercent, idle.wakeUpsPerSecond);

    // Key to frame: one key at a time, the time until the last byte of its frame arrived.
    std::vector<double> latencies;
    const std::string modes = "ULAFNW";
    for (int i = 0; i < 60; ++i) {
        std::size_t mark = com1.count();
        auto sent = Clock::now();
        s.type(std::string(1, modes[i % modes.size()]));
        if (!com1.waitForCount(mark + 5)) die("a key sent no frame");
        latencies.push_back(ms(com1.received()[mark + 4].at - sent));
        // Keys spread over the clock's redraw cycle rather than landing in step with it.
        std::this_thread::sleep_for(std::chrono::milliseconds(7 + i % 11));
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf(
        "key to frame, %zu keys: median %.2f ms, 95th %.2f ms, max %.2f ms (goal < 20 ms)\n",
        latencies.size(), latencies[latencies.size() / 2], latencies[latencies.size() * 95 / 100],
        latencies.back());

    // A burst of 100 mode keys typed at once.
    static const char* kModeByte[] = {"01", "00", "02", "88", "82", "08"};
    std::string burst, expected;
    for (int i = 0; i < 100; ++i) {
        burst += modes[i % modes.size()];
        if (!expected.empty()) expected += ' ';
        expected += std::string(kModeByte[i % modes.size()]) + " 01 01 01 07";
    }
    std::size_t mark = com1.count();
    auto sent = Clock::now();
    s.type(burst);
    bool all = com1.waitForCount(mark + 500, std::chrono::seconds(10));
    s.waitForQuiet(std::chrono::milliseconds(300));
    auto received = com1.received();
    bool exact = com1.hexFrom(mark) == expected;
    std::printf("burst of 100 mode keys: %zu of 500 bytes, %s, last frame after %.1f ms\n",
                received.size() - mark,
                exact ? "all frames in order, nothing inserted" : "MISMATCH",
                all ? ms(received.back().at - sent) : -1.0);

    s.type("Q");
    com1.waitForCount(com1.count() + 10);
    s.type("Q");
    s.waitForText("Press enter to exit ?");
    s.type("\r");
    s.waitExit();
    return all && exact ? 0 : 1;
}
