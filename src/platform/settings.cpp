/*
 * Turns the program's environment variables into a Settings value, checking each one and throwing
 * SettingsError that names the variable, its value and what was expected. Values come through the
 * lookup function, not straight from the environment. A variable that is unset leaves its field
 * untouched; for the numeric variables an empty value does too, while empty device, trace, rigctld
 * and TLE values are refused. readSettings handles the devices, drives, byte gap, trace and
 * control port, then readOrbitSettings adds the station, TLE files, minimum elevation and Doppler
 * rate. A serial device that is the program's own terminal is refused.
 */
#include "platform/settings.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

namespace orbctl {
namespace {

// The longest pause after a byte that still makes sense at 4800 baud.
constexpr int kMaxByteGapMs = 1000;
// The longest idle time of a control port client, in seconds: a day.
constexpr int kMaxRigctldIdleS = 86400;
// The range of elevations a pass may be said to begin and end at.
constexpr double kLowestMinElevationDeg = -5.0;
// Both bounds are allowed: -5 and 80 pass the check in readOrbitSettings.
constexpr double kHighestMinElevationDeg = 80.0;
// Frequency updates per second while tracking: at 4800 baud a frame takes about 11 ms, so
// even 20 updates of both links leave the line mostly idle.
constexpr double kLowestDopplerRate = 0.1;
constexpr double kHighestDopplerRate = 20.0;

// The device number of /dev/tty, which always stands for the caller's own terminal.
const dev_t kDevTty = makedev(5, 0);

// The controlling terminal's device number, from field 7 of /proc/self/stat; 0 for none.
dev_t controllingTerminal() {
    // The whole file is read at once; if it cannot be read, the text is empty and no ')' is found,
    // giving 0.
    std::ifstream in("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold blanks: the fields start after its ")".
    auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 1));
    std::string state;
    long ppid = 0, group = 0, session = 0;
    unsigned long ttyNumber = 0;
    // After the name come the state, parent, process group and session, then tty_nr, the
    // terminal's encoded device number.
    if (!(fields >> state >> ppid >> group >> session >> ttyNumber)) return 0;
    // Major number in bits 8-15, minor in bits 0-7 and 20-31.
    unsigned int major = (ttyNumber >> 8) & 0xFFF;
    // For example, tty_nr 34817 (0x8801) gives major 136 and minor 1, which is /dev/pts/1.
    unsigned int minor =
        static_cast<unsigned int>((ttyNumber & 0xFF) | ((ttyNumber >> 12) & 0xFFF00));
    // A tty_nr of 0 means the process has no controlling terminal.
    return ttyNumber == 0 ? 0 : makedev(major, minor);
}

// Refuses a serial device that is the terminal the program runs in: opening it as a port
// would take the screen's own line (and leave the user's shell without echo).
void refuseOwnTerminal(const char* name, const std::string& device) {
    struct stat st {};
    // A path that is missing or is not a character device is not refused here.
    if (::stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return;
    dev_t own = controllingTerminal();
    // Both /dev/tty itself and the actual device of the terminal, such as a /dev/pts entry, are
    // refused.
    if (st.st_rdev == kDevTty || (own != 0 && st.st_rdev == own)) {
        throw SettingsError(std::string(name) + "=" + device +
                            ": this is the terminal the program runs in, not a serial port; "
                            "set " +
                            name + " to the transceiver's serial device");
    }
}

std::filesystem::path directorySetting(const char* name, const char* value) {
    // Unset or empty means the working directory as it is now.
    if (value == nullptr || *value == '\0') {
        // Empty when the working directory has been deleted: requireDataDrive says so.
        std::error_code error;
        std::filesystem::path current = std::filesystem::current_path(error);
        return error ? std::filesystem::path() : current;
    }
    std::filesystem::path path(value);
    std::error_code error;
    // The error_code form does not throw: a path that cannot be examined counts as not a
    // directory.
    if (!std::filesystem::is_directory(path, error)) {
        throw SettingsError(std::string(name) + "=" + value + ": not a directory");
    }
    return path;
}

std::string deviceSetting(const char* name, const char* value, const char* fallback) {
    // Unset gives the fallback device; set but empty is an error, not the fallback.
    if (value == nullptr) return fallback;
    if (*value == '\0') throw SettingsError(std::string(name) + " is empty: give a device path");
    return value;
}

}  // namespace

ListenAddress parseListenAddress(const std::string& text) {
    // Builds the error for the caller to throw, so every message starts with the variable and its
    // text.
    auto refuse = [&text](const std::string& why) {
        return SettingsError("ORBCTL_RIGCTLD=" + text + ": " + why);
    };
    ListenAddress address;
    std::string portText = text;
    // The bracketed form: "[::1]:4533" gives host "::1" and port text "4533". "[]:1", a missing
    // ']', or anything but ':' right after it is refused.
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos || close == 1 || close + 1 >= text.size() ||
            text[close + 1] != ':') {
            throw refuse("expected [IPV6-ADDRESS]:PORT");
        }
        address.host = text.substr(1, close - 1);
        portText = text.substr(close + 2);
    } else if (const std::size_t colon = text.rfind(':'); colon != std::string::npos) {
        address.host = text.substr(0, colon);
        portText = text.substr(colon + 1);
        if (address.host.find(':') != std::string::npos) {
            throw refuse("an IPv6 address goes in brackets: [ADDRESS]:PORT");
        }
        if (address.host.empty()) throw refuse("the host before ':' is empty");
    }
    unsigned port = 0;
    const char* end = portText.data() + portText.size();
    // Parsing into an unsigned type refuses a sign, and stop != end catches trailing text such as
    // "80x"; "0" and "70000" fail the range check.
    auto [stop, error] = std::from_chars(portText.data(), end, port);
    if (portText.empty() || error != std::errc() || stop != end || port < 1 || port > 65535) {
        throw refuse("expected [HOST:]PORT with a port from 1 to 65535");
    }
    address.port = static_cast<std::uint16_t>(port);
    return address;
}

bool isLoopbackHost(const std::string& host) {
    // Decided by the text alone, without any name lookup, so only these spellings count.
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

Settings readSettings(const std::function<const char*(const char*)>& lookup) {
    Settings settings;
    // The first bad setting throws, so the ones after it are not checked at all.
    settings.com1Device = deviceSetting("ORBCTL_COM1", lookup("ORBCTL_COM1"), "/dev/ttyS0");
    settings.com2Device = deviceSetting("ORBCTL_COM2", lookup("ORBCTL_COM2"), "/dev/ttyS1");
    refuseOwnTerminal("ORBCTL_COM1", settings.com1Device);
    refuseOwnTerminal("ORBCTL_COM2", settings.com2Device);
    settings.driveA = directorySetting("ORBCTL_DRIVE_A", lookup("ORBCTL_DRIVE_A"));
    settings.driveC = directorySetting("ORBCTL_DRIVE_C", lookup("ORBCTL_DRIVE_C"));
    // Unset or empty keeps the current value. "50" gives 50 ms, while "-1", "1001", "5ms" and " 5"
    // are refused, since from_chars skips no blanks.
    if (const char* gap = lookup("ORBCTL_BYTE_GAP_MS"); gap != nullptr && *gap != '\0') {
        int value = -1;
        const char* end = gap + std::strlen(gap);
        auto [stop, error] = std::from_chars(gap, end, value);
        if (error != std::errc() || stop != end || value < 0 || value > kMaxByteGapMs) {
            throw SettingsError(std::string("ORBCTL_BYTE_GAP_MS=") + gap +
                                ": expected a whole number of milliseconds from 0 to " +
                                std::to_string(kMaxByteGapMs));
        }
        settings.byteGapMs = value;
    }
    // An empty ORBCTL_TRACE is refused rather than taken as no trace.
    if (const char* trace = lookup("ORBCTL_TRACE"); trace != nullptr) {
        if (*trace == '\0') throw SettingsError("ORBCTL_TRACE is empty: give a file path");
        settings.trace = std::filesystem::path(trace);
    }
    if (const char* rigctld = lookup("ORBCTL_RIGCTLD"); rigctld != nullptr) {
        if (*rigctld == '\0') throw SettingsError("ORBCTL_RIGCTLD is empty: give [HOST:]PORT");
        settings.rigctld = parseListenAddress(rigctld);
    }
    // The message calls 0 never; it is accepted like any other value in range.
    if (const char* idle = lookup("ORBCTL_RIGCTLD_IDLE"); idle != nullptr && *idle != '\0') {
        int value = -1;
        const char* end = idle + std::strlen(idle);
        auto [stop, error] = std::from_chars(idle, end, value);
        if (error != std::errc() || stop != end || value < 0 || value > kMaxRigctldIdleS) {
            throw SettingsError(std::string("ORBCTL_RIGCTLD_IDLE=") + idle +
                                ": expected a whole number of seconds from 0 (never) to " +
                                std::to_string(kMaxRigctldIdleS));
        }
        settings.rigctldIdleS = value;
    }
    // The orbit settings are read last, into the same Settings.
    readOrbitSettings(lookup, settings);
    return settings;
}

void requireDataDrive(const Settings& settings, char driveLetter) {
    const bool floppy = driveLetter == 'A' || driveLetter == 'a';
    // A set directory is never empty, so an empty path means the variable was unset or empty and
    // the working directory could not be found.
    if (!(floppy ? settings.driveA : settings.driveC).empty()) return;
    const std::string name = floppy ? "ORBCTL_DRIVE_A" : "ORBCTL_DRIVE_C";
    throw SettingsError(name + " is not set and the current directory no longer exists: set " +
                        name + " to the directory that holds the data file, or start the " +
                        "program from an existing directory");
}

void readOrbitSettings(const std::function<const char*(const char*)>& lookup, Settings& settings) {
    if (const char* qth = lookup("ORBCTL_QTH"); qth != nullptr) {
        const orbit::StationParse parse = orbit::parseStation(qth);
        if (!parse.station) {
            throw SettingsError(std::string("ORBCTL_QTH=") + qth + ": " + parse.problem +
                                "; give a Maidenhead locator or LAT,LON[,HEIGHT_M]");
        }
        // Both the text as given and the parsed station are kept.
        settings.qth = qth;
        settings.station = parse.station;
    }
    // Split at ':' with empty parts skipped: "a.tle::b.tle" gives two files, while ":" gives none
    // and is refused, as is an empty value.
    if (const char* tle = lookup("ORBCTL_TLE"); tle != nullptr) {
        std::string_view rest(tle);
        while (true) {
            const std::size_t colon = rest.find(':');
            const std::string_view part = rest.substr(0, colon);
            if (!part.empty()) settings.tleFiles.emplace_back(part);
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
        if (settings.tleFiles.empty()) {
            throw SettingsError("ORBCTL_TLE is empty: give TLE files separated by ':'");
        }
    }
    if (const char* elevation = lookup("ORBCTL_MIN_ELEVATION");
        elevation != nullptr && *elevation != '\0') {
        double value = 0.0;
        const char* end = elevation + std::strlen(elevation);
        // The fixed format takes plain decimals such as "10.5" or "-2" but no exponent; the
        // !(value >= ...) form also refuses a NaN.
        auto [stop, error] = std::from_chars(elevation, end, value, std::chars_format::fixed);
        if (error != std::errc() || stop != end || !(value >= kLowestMinElevationDeg) ||
            value > kHighestMinElevationDeg) {
            throw SettingsError(std::string("ORBCTL_MIN_ELEVATION=") + elevation +
                                ": expected degrees from -5 to 80");
        }
        settings.minElevationDeg = value;
    }
    if (const char* rate = lookup("ORBCTL_DOPPLER_RATE"); rate != nullptr && *rate != '\0') {
        double value = 0.0;
        const char* end = rate + std::strlen(rate);
        auto [stop, error] = std::from_chars(rate, end, value, std::chars_format::fixed);
        // The same checks as for the elevation, with 0.1 and 20 both allowed and "0" refused.
        if (error != std::errc() || stop != end || !(value >= kLowestDopplerRate) ||
            value > kHighestDopplerRate) {
            throw SettingsError(std::string("ORBCTL_DOPPLER_RATE=") + rate +
                                ": expected updates per second from 0.1 to 20");
        }
        settings.dopplerRatePerS = value;
    }
}

}  // namespace orbctl
