/*
 * RotatorPilot turns the pass handed to pointFor into a rotator route and drives the rotator along
 * it. plan samples the sky track once a second from AOS to LOS, plans a route within the current
 * reach and gives it to the follower. serviceAt reads the port's report, takes any reported reach
 * (planning again if it changed), makes the follower resend after a new connection or refusal,
 * feeds it position and slew rate and, with the link up, steps it and sends its command. nextS_
 * holds when serviceAt is next wanted: serviceDueMs turns it into a monotonic deadline for the
 * wait, and service runs serviceAt once that moment has come.
 */
#include "scan/rotator_pilot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace orbctl {
namespace {

// Passes whose AOS differs by less than this are one pass, found again by another search.
constexpr double kSamePassS = 30.0;
// How often the pilot looks at the rotator's reports while it has a pass or the rotator is
// away from its rest: a new connection or a refused command is acted on within this.
constexpr double kLookAgainS = 1.0;
// The smallest reported reach taken from a rotator; less is not a real rotator's.
constexpr double kLeastAzimuthSpanDeg = 180.0;
constexpr double kLeastElevationSpanDeg = 60.0;

// The cast to unsigned char keeps toupper defined for chars with the high bit set.
std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

std::string anglesText(const char* label, double azimuthDeg, double elevationDeg) {
    char text[48];
    std::snprintf(text, sizeof text, "%s AZ %6.1f EL %5.1f", label, azimuthDeg, elevationDeg);
    return text;
}

// Pads with blanks or cuts to exactly width characters, e.g. "AT ?" at width 21 becomes "AT ?" and
// 17 blanks; this keeps the status row's columns fixed.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text.substr(0, width);
}

// Why the connection is not up, for a remark.
std::string linkProblem(const RotatorReport& report) {
    return report.problem.empty() ? "no connection to rotctld" : report.problem;
}

}  // namespace

RotatorPilot::RotatorPilot(RotatorPort& port, Clock& clock, const orbit::RotatorHabits& habits,
                           bool azimuthGiven, bool elevationGiven, Trace* trace)
    : port_(port),
      clock_(clock),
      habits_(habits),
      azimuthGiven_(azimuthGiven),
      elevationGiven_(elevationGiven),
      trace_(trace),
      follower_(habits) {}

// The same sky track with an AOS within 30 s counts as the pass already held, so repeated calls do
// not plan again: AOS 1000.0 then 1012.5 differ by 12.5 and return here.
void RotatorPilot::pointFor(const std::string& satellite, const SkyTrack& sky,
                            const orbit::Pass& pass) {
    if (target_ && target_->sky == &sky &&
        std::fabs(target_->pass.aosUnixTimeS - pass.aosUnixTimeS) < kSamePassS) {
        return;
    }
    target_ = Target{satellite, &sky, pass};
    plan();
    // Zero lies in the past, so the next service() runs serviceAt at once with the new route.
    nextS_ = 0.0;
}

void RotatorPilot::noPass() {
    if (!target_) return;
    target_.reset();
    // An empty route leaves the follower with nothing to follow; as in pointFor, nextS_ = 0 gets
    // the next service() to step it at once.
    follower_.setRoute({});
    nextS_ = 0.0;
}

void RotatorPilot::plan() {
    if (!target_) return;
    const SkyTrack& sky = *target_->sky;
    // A sample the model cannot compute becomes nullopt rather than a point with bad angles.
    const auto lookAt = [&sky](double t) -> std::optional<orbit::TrackPoint> {
        const orbit::Look look = sky.lookAt(t);
        if (look.error != orbit::ModelError::None) return std::nullopt;
        return orbit::TrackPoint{t, look.angles.azimuthDeg, look.angles.elevationDeg};
    };
    const orbit::RotatorRoute route = orbit::planRotatorRoute(
        orbit::sampleTrack(target_->pass.aosUnixTimeS, target_->pass.losUnixTimeS, 1.0, lookAt),
        habits_.reach);
    // The remark reads route.points.front(), so it is made only for a non-empty route.
    if (trace_ != nullptr && !route.empty()) {
        char text[160];
        std::snprintf(text, sizeof text, "rotator route for %s: %s, AOS AZ %.1f EL %.1f",
                      target_->satellite.c_str(), std::string(orbit::routeName(route.kind)).c_str(),
                      route.points.front().position.azimuthDeg,
                      route.points.front().position.elevationDeg);
        trace_->note(text);
    }
    follower_.setRoute(route);
}

// Each axis takes the rotator's reach only if the user did not give it, both bounds are reported
// and the span is wide enough: azimuth -180..180 (span 360) is taken, 0..90 (span 90) is not.
void RotatorPilot::takeReportedReach() {
    const ReportedReach& reported = port_.report().reach;
    orbit::RotatorReach reach = habits_.reach;
    if (!azimuthGiven_ && reported.minAzimuthDeg && reported.maxAzimuthDeg &&
        *reported.maxAzimuthDeg - *reported.minAzimuthDeg >= kLeastAzimuthSpanDeg) {
        reach.minAzimuthDeg = *reported.minAzimuthDeg;
        reach.maxAzimuthDeg = *reported.maxAzimuthDeg;
    }
    if (!elevationGiven_ && reported.minElevationDeg && reported.maxElevationDeg &&
        *reported.maxElevationDeg - *reported.minElevationDeg >= kLeastElevationSpanDeg) {
        reach.minElevationDeg = *reported.minElevationDeg;
        reach.maxElevationDeg = *reported.maxElevationDeg;
    }
    // The route is planned again only when the reach actually changed, so a report repeated every
    // second costs nothing.
    if (reach == habits_.reach) return;
    habits_.reach = reach;
    plan();
}

void RotatorPilot::serviceAt(double unixTimeS) {
    const RotatorReport& report = port_.report();
    takeReportedReach();
    if (report.connections != connectionsSeen_ || report.refusals != refusalsSeen_) {
        // A new connection, or a command refused: what was sent is sent again, and a park
        // lost with the last connection is asked again.
        const bool lost = report.lostCommands != lostCommandsSeen_;
        connectionsSeen_ = report.connections;
        refusalsSeen_ = report.refusals;
        lostCommandsSeen_ = report.lostCommands;
        follower_.forgetSent(lost);
    }
    if (report.position) {
        follower_.setReported({report.position->azimuthDeg, report.position->elevationDeg});
    }
    follower_.setSlewRate(report.slewRateDegPerS);
    const bool busy = target_.has_value() || follower_.awayFromPark();
    // With the link not up nothing is stepped; while busy the report is looked at again in a
    // second, otherwise nextS_ is cleared and service() stays idle until pointFor or noPass set
    // it.
    if (report.link != RotatorReport::Link::Up) {
        nextS_ = busy ? std::optional<double>(unixTimeS + kLookAgainS) : std::nullopt;
        return;
    }
    const orbit::FollowStep step = follower_.step(unixTimeS);
    if (step.command) send(*step.command);
    nextS_ = step.nextS;
    // While busy the next look is never more than a second away: a follower asking for t+10 is
    // looked at by t+1, so a reconnect or refusal is acted on promptly.
    if (target_.has_value() || follower_.awayFromPark()) {
        const double lookS = unixTimeS + kLookAgainS;
        if (!nextS_ || *nextS_ > lookS) nextS_ = lookS;
    }
}

void RotatorPilot::send(const orbit::RotatorCommand& command) {
    if (command.kind == orbit::RotatorCommand::Kind::Park) {
        port_.park();
        return;
    }
    // Routes lie within the reach they were planned for; a park position given before the
    // rotator reported a narrower reach may not.
    const orbit::RotatorPosition& at = command.position;
    // Clamping to the current reach, e.g. azimuth 370 with a maximum of 360, goes out as 360.
    port_.point(
        {std::clamp(at.azimuthDeg, habits_.reach.minAzimuthDeg, habits_.reach.maxAzimuthDeg),
         std::clamp(at.elevationDeg, habits_.reach.minElevationDeg,
                    habits_.reach.maxElevationDeg)});
}

void RotatorPilot::parkAtEnd(int boundMs) noexcept {
    try {
        const bool away = follower_.awayFromPark();
        if (port_.report().link != RotatorReport::Link::Up) {
            if (away) note("rotator not parked at the end: " + linkProblem(port_.report()));
            return;
        }
        // A park the follower decided earlier may still wait to go out: it is awaited too.
        if (const auto park = follower_.parkNow(clock_.unixTimeS())) send(*park);
        // Returns at once when the answers came within boundMs; otherwise the remark tells a
        // timeout on a live link from a lost link.
        if (port_.awaitCommands(boundMs)) return;
        note("rotator not parked at the end: " +
             (port_.report().link == RotatorReport::Link::Up
                  ? "no answer in " + std::to_string(boundMs) + " ms"
                  : linkProblem(port_.report())));
    } catch (...) {
        // Out of memory for a remark: the end goes on without it.
    }
}

void RotatorPilot::note(const std::string& text) const {
    if (trace_ != nullptr) trace_->note(text);
}

std::optional<std::int64_t> RotatorPilot::serviceDueMs() {
    if (!nextS_) return std::nullopt;
    // A moment already past gives zero ahead, so it is due now; ceil rounds up so the wait never
    // wakes before the moment.
    const double aheadMs = std::max(0.0, (*nextS_ - clock_.unixTimeS()) * 1000.0);
    return clock_.monotonicMs() + static_cast<std::int64_t>(std::ceil(aheadMs));
}

void RotatorPilot::service() {
    const double nowS = clock_.unixTimeS();
    // Runs only once due, so a wait that wakes early steps nothing.
    if (nextS_ && nowS >= *nextS_) serviceAt(nowS);
}

std::optional<orbit::RouteKind> RotatorPilot::routeKind() const {
    if (!target_ || follower_.route().empty()) return std::nullopt;
    return follower_.route().kind;
}

std::string RotatorPilot::statusText() const {
    return rotatorStatusText(follower_.aim(), port_.report(), routeKind());
}

// The aim and position fields are padded to 22 and 21 characters so the route stays in one column,
// and the whole row is padded or cut to 79.
std::string rotatorStatusText(const std::optional<orbit::RotatorPosition>& aim,
                              const RotatorReport& report, std::optional<orbit::RouteKind> route) {
    std::string text = "ROTATOR  ";
    text += padded(aim ? anglesText("AIM", aim->azimuthDeg, aim->elevationDeg) : "AIM NONE", 22);
    text += "  ";
    switch (report.link) {
        case RotatorReport::Link::Connecting:
            text += padded("CONNECTING", 21);
            break;
        case RotatorReport::Link::Down:
            text += padded("NO ROTCTLD, RETRYING", 21);
            break;
        case RotatorReport::Link::Up:
            text += padded(report.position ? anglesText("AT", report.position->azimuthDeg,
                                                        report.position->elevationDeg)
                                           : "AT ?",
                           21);
            break;
    }
    if (route) text += "  ROUTE " + upper(orbit::routeName(*route));
    return padded(text, 79);
}

}  // namespace orbctl
