#include "platform/settings.h"

#include <charconv>
#include <cstring>

namespace orbctl {
namespace {

// The longest pause after a byte that still makes sense at 4800 baud.
constexpr int kMaxByteGapMs = 1000;

std::filesystem::path directorySetting(const char* name, const char* value) {
    if (value == nullptr || *value == '\0') return std::filesystem::current_path();
    std::filesystem::path path(value);
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) {
        throw SettingsError(std::string(name) + "=" + value + ": not a directory");
    }
    return path;
}

std::string deviceSetting(const char* name, const char* value, const char* fallback) {
    if (value == nullptr) return fallback;
    if (*value == '\0') throw SettingsError(std::string(name) + " is empty: give a device path");
    return value;
}

}  // namespace

ListenAddress parseListenAddress(const std::string& text) {
    auto refuse = [&text](const std::string& why) {
        return SettingsError("ORBCTL_RIGCTLD=" + text + ": " + why);
    };
    ListenAddress address;
    std::string portText = text;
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
    auto [stop, error] = std::from_chars(portText.data(), end, port);
    if (portText.empty() || error != std::errc() || stop != end || port < 1 || port > 65535) {
        throw refuse("expected [HOST:]PORT with a port from 1 to 65535");
    }
    address.port = static_cast<std::uint16_t>(port);
    return address;
}

Settings readSettings(const std::function<const char*(const char*)>& lookup) {
    Settings settings;
    settings.com1Device = deviceSetting("ORBCTL_COM1", lookup("ORBCTL_COM1"), "/dev/ttyS0");
    settings.com2Device = deviceSetting("ORBCTL_COM2", lookup("ORBCTL_COM2"), "/dev/ttyS1");
    settings.driveA = directorySetting("ORBCTL_DRIVE_A", lookup("ORBCTL_DRIVE_A"));
    settings.driveC = directorySetting("ORBCTL_DRIVE_C", lookup("ORBCTL_DRIVE_C"));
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
    if (const char* trace = lookup("ORBCTL_TRACE"); trace != nullptr) {
        if (*trace == '\0') throw SettingsError("ORBCTL_TRACE is empty: give a file path");
        settings.trace = std::filesystem::path(trace);
    }
    if (const char* rigctld = lookup("ORBCTL_RIGCTLD"); rigctld != nullptr) {
        if (*rigctld == '\0') throw SettingsError("ORBCTL_RIGCTLD is empty: give [HOST:]PORT");
        settings.rigctld = parseListenAddress(rigctld);
    }
    return settings;
}

}  // namespace orbctl
