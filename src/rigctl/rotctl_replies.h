#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rigctl/rotator_port.h"

// The rotator protocol that Hamlib's rotctld serves, from the client's side: the command
// lines and the reading of their replies. Pure: lines in, results out.
namespace orbctl::rotctl {

// What the client asks.
enum class Request {
    Point,     // "P AZ EL": answered "RPRT n"
    Park,      // "K": answered "RPRT n"
    Position,  // "p": answered by two lines, azimuth and elevation, or "RPRT n" on failure
    State,     // "\dump_state": lines up to "done", or "RPRT n" on failure
};

// The command line for a request (with its line end); the position is used by Point only.
std::string commandLine(Request request, const RotatorAngles& position = {});

// The reply to one request, as its lines come.
class ReplyReader {
  public:
    explicit ReplyReader(Request request) : request_(request) {}

    // Takes one line without its line end; true when the reply is complete. A line that fits
    // no reply completes it as a failure.
    bool take(std::string_view line);

    Request request() const { return request_; }
    // The reply's code: 0 for success, Hamlib's negative error codes, or kUnreadable.
    int code() const { return code_; }
    const std::optional<RotatorAngles>& position() const { return position_; }
    const ReportedReach& reach() const { return reach_; }

    // The code of a reply line the client could not read.
    static constexpr int kUnreadable = -1000;

  private:
    Request request_;
    int code_ = 0;
    std::optional<double> azimuthDeg_;
    std::optional<RotatorAngles> position_;
    ReportedReach reach_;
    int lines_ = 0;
    bool oldLayout_ = false;
};

}  // namespace orbctl::rotctl
