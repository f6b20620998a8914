#pragma once

#include <optional>

#include "orbit/rotator_route.h"

// The rotator's follower: when to send a rotator which position, for the route of the pass it
// points for. Pure: it is given the time and returns the command due and its next moment.
namespace orbctl::orbit {

// How a rotator is driven: its reach, where it rests between passes, how far the aim must
// move before it is sent, how often at most, and how long before AOS it turns to the AOS
// point.
struct RotatorHabits {
    RotatorReach reach;
    // Where the rotator rests after a pass; none: the rotator's own park command.
    std::optional<RotatorPosition> park;
    double thresholdDeg = 3.0;
    double minIntervalS = 1.0;
    double prepositionS = 120.0;
};

// After LOS the rotator stays where it is, instead of parking, when the next pass's
// pre-positioning is this close.
inline constexpr double kStayForNextPassS = 300.0;

// One command for the rotator.
struct RotatorCommand {
    enum class Kind { Point, Park };
    Kind kind = Kind::Point;
    RotatorPosition position;  // for Point
    bool operator==(const RotatorCommand&) const = default;
};

// What the follower decided at a moment.
struct FollowStep {
    std::optional<RotatorCommand> command;  // to send now
    std::optional<double> nextS;            // when to ask again; none: nothing waits
};

class RotatorFollower {
  public:
    explicit RotatorFollower(const RotatorHabits& habits) : habits_(habits) {}

    // The route of the pass to point for (the one under way or the next); an empty route:
    // none. A route that replaces another keeps what was sent.
    void setRoute(RotatorRoute route) { route_ = std::move(route); }
    const RotatorRoute& route() const { return route_; }
    // The rotator's slew rate in degrees per second as seen from its reports; 0: unknown.
    void setSlewRate(double degPerS) { slewRateDegPerS_ = degPerS; }
    // Where the rotator says it is, for the time the turn to the AOS point takes.
    void setReported(const RotatorPosition& position) { reported_ = position; }
    // Forgets what was sent (the connection was lost or a command refused): the next step
    // sends the aim again. When the last command was a park that may never have arrived
    // (lost with the connection), the next step parks again.
    void forgetSent(bool lostWithConnection = false);

    // The command due at a time, if any, and the next moment to ask again.
    FollowStep step(double unixTimeS);

    // The park command for a rotator sent away from its rest, at once whatever the interval
    // (the program is ending: nothing follows it); none when it rests already.
    std::optional<RotatorCommand> parkNow(double unixTimeS);

    // True when the rotator was sent away from its rest and not parked since.
    bool awayFromPark() const { return awayFromPark_; }
    // The position the rotator is aimed at now; none while it is left alone.
    const std::optional<RotatorPosition>& aim() const { return aim_; }
    // When the rotator must begin turning to the route's start: the configured lead, or
    // longer when the slew rate says the turn takes longer.
    double prepositionStartS() const;

  private:
    // Sends the aim unless the last position sent is within the tolerance of it; following:
    // the route is under way (else the rotator turns to its start).
    FollowStep point(const RotatorPosition& aim, double toleranceDeg, double unixTimeS,
                     bool following);
    // Parks the rotator once the interval allows, then asks again at thenS.
    FollowStep park(double unixTimeS, std::optional<double> thenS);
    // The park command, recorded as sent now.
    RotatorCommand parkCommand(double unixTimeS);
    bool isParkCommand(const RotatorCommand& command) const;
    void record(const RotatorCommand& command, double unixTimeS);
    std::optional<double> nextAimChangeS(double fromS) const;

    RotatorHabits habits_;
    RotatorRoute route_;
    double slewRateDegPerS_ = 0.0;
    std::optional<RotatorPosition> reported_;
    std::optional<RotatorCommand> lastSent_;
    double lastSentS_ = -1e300;
    std::optional<RotatorPosition> aim_;
    // The rotator was sent away from its rest and not parked since.
    bool awayFromPark_ = false;
};

}  // namespace orbctl::orbit
