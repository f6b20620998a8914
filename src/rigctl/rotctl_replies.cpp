/*
 * Formats the rotator protocol's command lines and reads their replies one line at a time.
 * commandLine gives the text for a request; ReplyReader::take is fed each reply line and returns
 * true once the reply is complete, leaving a report code, a position or reported limits in the
 * reader. An "RPRT n" line ends the reply to any request, and a line the request cannot use marks
 * it unreadable.
 */
#include "rigctl/rotctl_replies.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace orbctl::rotctl {
namespace {

// Trims spaces and tabs at both ends and a carriage return at the end, then needs all the rest to
// parse as one finite number: " 12.5\r" gives 12.5, while "12.5 deg" and "nan" give nothing.
std::optional<double> numberOf(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    double value = 0.0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The code of an "RPRT n" line; nothing for any other line.
std::optional<int> reportCode(std::string_view line) {
    if (line.substr(0, 5) != "RPRT ") return std::nullopt;
    const auto code = numberOf(line.substr(5));
    // Only whole codes within a million are kept, so the cast to int cannot overflow; "RPRT -1.5"
    // counts as no report line.
    if (!code || *code != std::floor(*code) || std::fabs(*code) > 1e6) return std::nullopt;
    return static_cast<int>(*code);
}

// A state dump longer than this is cut off: the rotator's state is a dozen lines.
constexpr int kLongestStateLines = 200;

}  // namespace

std::string commandLine(Request request, const RotatorAngles& position) {
    switch (request) {
        case Request::Point: {
            char text[64];
            // Two decimals: azimuth 180 and elevation 30 give "P 180.00 30.00".
            std::snprintf(text, sizeof text, "P %.2f %.2f\n", position.azimuthDeg,
                          position.elevationDeg);
            return text;
        }
        case Request::Park:
            return "K\n";
        case Request::Position:
            return "p\n";
        case Request::State:
            return "\\dump_state\n";
    }
    return "p\n";
}

bool ReplyReader::take(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A report line ends any reply, even halfway through a position or a state dump.
    if (const auto code = reportCode(line)) {
        code_ = *code;
        return true;
    }
    switch (request_) {
        case Request::Point:
        case Request::Park:
            code_ = kUnreadable;
            return true;
        case Request::Position: {
            const auto value = numberOf(line);
            if (!value) {
                code_ = kUnreadable;
                return true;
            }
            // The position comes as two lines: the first is kept as the azimuth and the reply
            // stays open; the second is the elevation.
            if (!azimuthDeg_) {
                azimuthDeg_ = value;
                return false;
            }
            position_ = RotatorAngles{*azimuthDeg_, *value};
            return true;
        }
        case Request::State: {
            ++lines_;
            if (line == "done" || lines_ > kLongestStateLines) return true;
            // A first line of "0" selects the protocol 0 layout; any other first line is read as
            // key=value lines ending in "done".
            if (lines_ == 1) oldLayout_ = line == "0";
            if (oldLayout_) {
                // Protocol 0 gives the version, the model and the four limits, one a line, and
                // no end line.
                const auto value = numberOf(line);
                // A line that is no number leaves that limit absent; the sixth line ends the
                // reply.
                if (lines_ == 3) reach_.minAzimuthDeg = value;
                if (lines_ == 4) reach_.maxAzimuthDeg = value;
                if (lines_ == 5) reach_.minElevationDeg = value;
                if (lines_ == 6) reach_.maxElevationDeg = value;
                return lines_ == 6;
            }
            const std::size_t equals = line.find('=');
            if (equals == std::string_view::npos) return false;  // the version lines
            const std::string_view key = line.substr(0, equals);
            const auto value = numberOf(line.substr(equals + 1));
            if (!value) return false;
            if (key == "min_az") reach_.minAzimuthDeg = value;
            if (key == "max_az") reach_.maxAzimuthDeg = value;
            if (key == "min_el") reach_.minElevationDeg = value;
            if (key == "max_el") reach_.maxElevationDeg = value;
            return false;
        }
    }
    return true;
}

}  // namespace orbctl::rotctl
