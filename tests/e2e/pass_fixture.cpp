/*
 * Gives pass-prediction tests their ground truth and their evidence. Expected passes come from an
 * external Python script fed through a temporary file, or from the orbctlc binary run under
 * libfaketime. What the program actually did comes from parsing its trace text into timestamped
 * lines and five-byte serial frames. All times are Unix seconds in UTC, converted with gmtime_r
 * and timegm, so the local time zone never matters.
 */
#include "e2e/pass_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

namespace orbctl::e2e {

// Writes input to reference.in and pipes it into the script. Returns each output line without its
// newline, or nothing if popen fails; a line over 511 bytes is split across entries.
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

std::vector<std::string> referencePassesOfTheDay(const TempDir& dir) {
    const std::string satellite = "1|" + kIssLine1 + "|" + kIssLine2 + "|" + kStation + "|";
    char window[96];
    // The window runs from kDayStartS to exactly 86400 seconds later, with '|' separated fields
    // and a closing newline.
    std::snprintf(window, sizeof window, "%.0f|%.0f|0|10\n", kDayStartS, kDayStartS + 86400.0);
    return reference(satellite + window, dir);
}

bool referenceAvailable() {
    const std::string command =
        std::string(ORBCTL_E2E_PYTHON) + " -c 'import sgp4.api' 2>/dev/null";
    // True only when the interpreter exits with status 0, that is when sgp4.api imports.
    return std::system(command.c_str()) == 0;
}

std::string utcText(double unixTimeS) {
    // Fractions of a second are dropped, not rounded.
    const auto seconds = static_cast<std::time_t>(unixTimeS);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

std::vector<TraceLine> traceLines(const std::string& trace) {
    std::vector<TraceLine> lines;
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        std::tm parts{};
        int millis = 0;
        int used = 0;
        // A line counts only if it opens with "Y-M-D h:m:s.ms". %n is not counted in the return
        // value, so 7 means a full match; used marks where the text after the timestamp and its
        // blanks begins. Millis is read as an integer, so ".250" gives 0.25 s.
        if (std::sscanf(line.c_str(), "%d-%d-%d %d:%d:%d.%d %n", &parts.tm_year, &parts.tm_mon,
                        &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &millis,
                        &used) != 7) {
            continue;
        }
        parts.tm_year -= 1900;
        parts.tm_mon -= 1;
        lines.push_back({static_cast<double>(timegm(&parts)) + millis / 1000.0, line.substr(used)});
    }
    return lines;
}

std::vector<TracedFrame> tracedFrames(const std::string& trace) {
    std::vector<TracedFrame> frames;
    for (const TraceLine& line : traceLines(trace)) {
        std::istringstream words(line.text);
        std::string event;
        // Only lines whose first word is "write" are used; every further word is read as a hex
        // byte, and anything but exactly five bytes is dropped.
        if (!(words >> event) || event != "write") continue;
        TracedFrame frame{line.unixTimeS, {}};
        for (std::string pair; words >> pair;) frame.bytes.push_back(std::stoi(pair, nullptr, 16));
        if (frame.bytes.size() == 5) frames.push_back(frame);
    }
    return frames;
}

double frequencyHz(const std::vector<int>& bytes) {
    double value = 0.0;
    // Each of the first four bytes holds two decimal digits. For 14 58 50 00 the value grows 14,
    // 1458, 145850, 14585000, and times ten gives 145850000 Hz.
    for (int i = 0; i < 4; ++i) value = value * 100.0 + (bytes[i] >> 4) * 10 + (bytes[i] & 15);
    return value * 10.0;
}

void runFastWithTrace(LaunchOptions& o, double fromS, int speedUp,
                      const std::filesystem::path& trace) {
    o.fakeTime = utcText(fromS) + " x" + std::to_string(speedUp);
    o.fakeMonotonic = true;
    // Replaces any environment entries already in o.
    o.env = {{"TZ", "UTC"}, {"ORBCTL_QTH", "52.5208,13.375,40"}, {"ORBCTL_TRACE", trace.string()}};
}

double firstAosS(const TempDir& drive) {
    // A sanitized program starts only with the sanitizer's runtime loaded first.
    std::string preload = fakeTimeLibrary();
    // The sanitizer runtime must come before libfaketime in LD_PRELOAD.
    if (!sanitizerRuntime().empty()) preload = sanitizerRuntime() + ":" + preload;
    const std::string command =
        "TZ=UTC ORBCTL_QTH=52.5208,13.375,40 ORBCTL_TLE=" + (drive.path() / "iss.tle").string() +
        " LD_PRELOAD='" + preload + "' FAKETIME='@2026-12-12 00:00:00' " + ORBCTLC_PATH +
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
    // Zero on popen failure, when no data line arrives, or when the line is not name, tab, ISO
    // time.
    if (!read ||
        std::sscanf(line, "%63[^\t]\t%d-%d-%dT%d:%d:%d", name, &parts.tm_year, &parts.tm_mon,
                    &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec) != 7) {
        return 0.0;
    }
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    return static_cast<double>(timegm(&parts));
}

}  // namespace orbctl::e2e
