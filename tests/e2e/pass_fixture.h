#pragma once

// What the end-to-end tests of passes share: the ISS set and the station they follow it
// from, the independent reference, the program's port trace read back, and the first AOS of
// the day from the program's own --passes.

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace orbctl::e2e {

// The ISS set every pass test follows.
inline const std::string kIssLine1 =
    "1 25544U 98067A   26345.50000000  .00016717  00000-0  30270-3 0  9992";
inline const std::string kIssLine2 =
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.49815377491238";
// The station in Berlin as the reference script takes it.
inline const std::string kStation = "52.5208|13.375|40";
// 2026-12-12 00:00 UTC: the search for the pass starts here.
inline constexpr double kDayStartS = 1797033600.0;
// A schedule entry that follows nothing.
inline const std::string kDefaultLine = "\"NOSAT\",\"OFF\",\"FM\",145.5,\"FM\",434.1,\"9999\"\r\n";

// Runs the reference script (python3-sgp4) on its input lines and gives its output lines.
std::vector<std::string> reference(const std::string& input, const TempDir& dir);
// The reference's ISS passes over the station in the day from kDayStartS, searched in steps
// of 10 s from the horizon up: "1 AOS LOS ..." lines, the earliest first.
std::vector<std::string> referencePassesOfTheDay(const TempDir& dir);
// Whether python3-sgp4 is there for the reference.
bool referenceAvailable();

// "YYYY-MM-DD HH:MM:SS" in UTC.
std::string utcText(double unixTimeS);

// One line of a port trace written in UTC: its time (to the millisecond) and what follows
// the time.
struct TraceLine {
    double unixTimeS;
    std::string text;
};
std::vector<TraceLine> traceLines(const std::string& trace);

// A frame written to the port, with the time of its trace line.
struct TracedFrame {
    double unixTimeS;
    std::vector<int> bytes;
    int opcode() const { return bytes[4]; }
    bool isFrequency() const { return opcode() == 0x1E || opcode() == 0x2E; }
};
// The "write XX XX XX XX XX" lines of a trace written in UTC.
std::vector<TracedFrame> tracedFrames(const std::string& trace);

// The frequency in hertz that the four digit bytes of a frequency frame carry.
double frequencyHz(const std::vector<int>& bytes);

// Starts the program's clock at fromS (UTC), running speedUp times faster than real time,
// at the station in Berlin, with the port traced to the file.
void runFastWithTrace(LaunchOptions& o, double fromS, int speedUp,
                      const std::filesystem::path& trace);

// The AOS of the first ISS pass of 2026-12-12 over the station, from the program's own
// --passes with the set in the drive's iss.tle; 0 when there is none.
double firstAosS(const TempDir& drive);

}  // namespace orbctl::e2e
