/*
 * Decides, at each call of step, what to tell the rotator: follow the route's aim during a pass,
 * turn to the first point ahead of AOS, or park when no pass is near. Each step also says when
 * step wants to be called again. Every command goes through record, which keeps the last command
 * and its time, so that minIntervalS passes between commands and an aim already sent is not sent
 * again. awayFromPark_ tracks whether a park is owed: point sets it and parkCommand clears it.
 */
#include "orbit/rotator_follower.h"

#include <algorithm>
#include <cmath>

namespace orbctl::orbit {
namespace {

// The AOS point is sent as it is, not once it is a threshold away: the pass begins there.
constexpr double kPrepositionToleranceDeg = 0.1;
// How far ahead the next change of the aim is looked for, and how finely.
constexpr double kLookAheadS = 30.0;
constexpr double kLookStepS = 0.1;
// A turn to the AOS point whose time is known from the slew rate starts this much earlier
// than it needs, and takes this much longer: the rotator accelerates and reports late.
constexpr double kTurnMarginS = 10.0;
constexpr double kTurnAllowance = 1.25;

}  // namespace

// The lead is the larger of the configured preposition time and the estimated turn time. The turn
// starts from the reported position, else the last point sent, else park, else the reach's minimum
// corner. For example, a 90° turn at 3°/s gives 90 / 3 × 1.25 + 10 = 47.5 s.
double RotatorFollower::prepositionStartS() const {
    const double start = route_.startS();
    double lead = habits_.prepositionS;
    if (slewRateDegPerS_ > 0.0) {
        const RotatorPosition from = reported_.value_or(
            lastSent_ && lastSent_->kind == RotatorCommand::Kind::Point
                ? lastSent_->position
                : habits_.park.value_or(
                      RotatorPosition{habits_.reach.minAzimuthDeg, habits_.reach.minElevationDeg}));
        const RotatorPosition& to = route_.points.front().position;
        const double turnDeg = std::max(std::fabs(to.azimuthDeg - from.azimuthDeg),
                                        std::fabs(to.elevationDeg - from.elevationDeg));
        lead = std::max(lead, turnDeg / slewRateDegPerS_ * kTurnAllowance + kTurnMarginS);
    }
    return start - lead;
}

FollowStep RotatorFollower::step(double unixTimeS) {
    const bool routeAhead = !route_.empty() && unixTimeS <= route_.endS();
    if (!routeAhead) {
        if (awayFromPark_) return park(unixTimeS, std::nullopt);
        aim_.reset();
        return {};
    }
    const double start = route_.startS();
    if (unixTimeS >= start) {
        // Aims half a minimum interval ahead, so each command is centred on the time it stays in
        // force.
        aim_ = route_.at(unixTimeS + habits_.minIntervalS / 2.0);
        return point(*aim_, habits_.thresholdDeg, unixTimeS, true);
    }
    const double turnS = prepositionStartS();
    // Already away from park with the next pass within kStayForNextPassS, the rotator turns to the
    // AOS point instead of parking first.
    const bool stay = awayFromPark_ && start - unixTimeS <= kStayForNextPassS;
    if (unixTimeS >= turnS || stay) {
        aim_ = route_.points.front().position;
        return point(*aim_, kPrepositionToleranceDeg, unixTimeS, false);
    }
    if (awayFromPark_) return park(unixTimeS, turnS);
    aim_.reset();
    // With nothing to send, nextS is the turn time, so the caller can wait until then.
    return {std::nullopt, turnS};
}

FollowStep RotatorFollower::point(const RotatorPosition& aim, double toleranceDeg, double unixTimeS,
                                  bool following) {
    // aimed means the last command was a point within toleranceDeg of the aim, so nothing new is
    // sent.
    const bool aimed = lastSent_ && lastSent_->kind == RotatorCommand::Kind::Point &&
                       pointingAngleDeg(lastSent_->position, aim) <= toleranceDeg;
    const double allowedS = lastSentS_ + habits_.minIntervalS;
    FollowStep result;
    if (!aimed && unixTimeS >= allowedS) {
        result.command = RotatorCommand{RotatorCommand::Kind::Point, aim};
        record(*result.command, unixTimeS);
        awayFromPark_ = true;
    }
    if (following) {
        result.nextS = nextAimChangeS(unixTimeS);
    } else {
        // Before AOS, once aimed or just sent, the next look is at AOS; otherwise it is when the
        // interval allows another command.
        result.nextS = aimed || result.command ? route_.startS() : allowedS;
    }
    return result;
}

void RotatorFollower::forgetSent(bool lostWithConnection) {
    // A park lost with the connection may never have reached the rotator, so a park is owed again.
    if (lostWithConnection && lastSent_ && isParkCommand(*lastSent_)) awayFromPark_ = true;
    lastSent_.reset();
}

bool RotatorFollower::isParkCommand(const RotatorCommand& command) const {
    if (command.kind == RotatorCommand::Kind::Park) return true;
    return habits_.park && command.position == *habits_.park;
}

std::optional<RotatorCommand> RotatorFollower::parkNow(double unixTimeS) {
    if (!awayFromPark_) return std::nullopt;
    return parkCommand(unixTimeS);
}

FollowStep RotatorFollower::park(double unixTimeS, std::optional<double> thenS) {
    const double allowedS = lastSentS_ + habits_.minIntervalS;
    // Parking waits out the minimum interval, and the caller is asked back when it ends.
    if (unixTimeS < allowedS) return {std::nullopt, allowedS};
    return {parkCommand(unixTimeS), thenS};
}

RotatorCommand RotatorFollower::parkCommand(double unixTimeS) {
    RotatorCommand command;
    if (habits_.park) {
        command = {RotatorCommand::Kind::Point, *habits_.park};
    } else {
        command.kind = RotatorCommand::Kind::Park;
    }
    record(command, unixTimeS);
    awayFromPark_ = false;
    // After parking, the aim is the park position, or nothing without one.
    aim_ = habits_.park;
    return command;
}

void RotatorFollower::record(const RotatorCommand& command, double unixTimeS) {
    lastSent_ = command;
    lastSentS_ = unixTimeS;
}

std::optional<double> RotatorFollower::nextAimChangeS(double fromS) const {
    const double endS = route_.endS();
    // Just past LOS the follower looks again, to park or turn for the next pass.
    const double afterLosS = endS + kLookStepS;
    if (!lastSent_ || lastSent_->kind != RotatorCommand::Kind::Point) {
        // Without a point sent, the next look is as soon as another command is allowed.
        return std::max(fromS, lastSentS_ + habits_.minIntervalS);
    }
    const double firstS = std::max(fromS, lastSentS_ + habits_.minIntervalS);
    const double lastS = std::min(endS, firstS + kLookAheadS);
    // Steps by 0.1 s over at most 30 s for the first time the aim drifts more than thresholdDeg
    // from the point sent.
    for (double t = firstS; t <= lastS; t += kLookStepS) {
        const RotatorPosition aim = route_.at(t + habits_.minIntervalS / 2.0);
        if (pointingAngleDeg(aim, lastSent_->position) > habits_.thresholdDeg) return t;
    }
    // With no change found, the next look is just past LOS when the search reached the route's
    // end, else at the end of the searched window.
    return lastS >= endS ? afterLosS : lastS;
}

}  // namespace orbctl::orbit
