#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The program's side of an antenna rotator reached through Hamlib's rotator protocol: what
// it can be told and what it has said. The socket lives behind this in platform/.
namespace orbctl {

// An azimuth and elevation in the rotator's axes, in degrees.
struct RotatorAngles {
    double azimuthDeg = 0.0;
    double elevationDeg = 0.0;
    bool operator==(const RotatorAngles&) const = default;
};

// The limits a rotator reports; each one it did not report is left out.
struct ReportedReach {
    std::optional<double> minAzimuthDeg;
    std::optional<double> maxAzimuthDeg;
    std::optional<double> minElevationDeg;
    std::optional<double> maxElevationDeg;
};

// What is known of the rotator and its connection.
struct RotatorReport {
    enum class Link {
        Connecting,  // a connection is being made
        Up,          // connected and answering
        Down,        // no connection; another attempt follows after a pause
    };
    Link link = Link::Connecting;
    // Counts the connections made; a new one has forgotten what the last was told.
    std::uint64_t connections = 0;
    // Counts the requests it refused; a refused position must be sent again.
    std::uint64_t refusals = 0;
    // Counts the positions and parks lost with a connection before their answer came: a
    // lost park must be asked again, as the rotator may never have had it.
    std::uint64_t lostCommands = 0;
    std::optional<RotatorAngles> position;  // the last position it reported
    ReportedReach reach;                    // from its state dump
    double slewRateDegPerS = 0.0;           // the fastest turn seen in its reports; 0: none
    std::string problem;                    // why it is down, or its last refusal
};

// A rotator that takes positions and park requests and reports back. Nothing blocks but
// awaitCommands: what is asked goes out when the connection allows; a position asked while
// another waits replaces it.
class RotatorPort {
  public:
    virtual ~RotatorPort() = default;
    // Turns the rotator to a position in its own axes.
    virtual void point(const RotatorAngles& position) = 0;
    // Sends the rotator to its own park position.
    virtual void park() = 0;
    virtual const RotatorReport& report() const = 0;
    // Waits at most boundMs for the commands asked so far to go out and be answered: true
    // when each one was (or none waits), false when the time ran out or the connection is
    // not up or is lost. The one call that blocks, for the program's end, when nothing else
    // is served any more.
    virtual bool awaitCommands(int boundMs) = 0;
};

}  // namespace orbctl
