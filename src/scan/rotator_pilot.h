#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/clock.h"
#include "console/trace.h"
#include "console/wait_service.h"
#include "orbit/rotator_follower.h"
#include "orbit/rotator_route.h"
#include "orbit/satellite_view.h"
#include "rigctl/rotator_port.h"
#include "scan/pass_tracking.h"

// Points the antennas: the pass tracking names the pass to point for, and the pilot plans
// its route once, turns the rotator to the AOS point before AOS, follows the route and parks
// the rotator afterwards. Served from the one wait on every screen, so the rotator is parked
// also when the scan stops. The rotator's timing is its own: nothing here touches the CAT
// link or the screen.
namespace orbctl {

// The free row under the menu's STOP AUTO SCAN choice that the rotator's status takes while
// the scan runs (the tracking rows are 21 and 23).
inline constexpr int kRotatorStatusRow = 20;

class RotatorPilot : public WaitService {
  public:
    // habits: the user's; the reach parts not given (azimuthGiven, elevationGiven false) are
    // taken from what the rotator reports. Each planned route is remarked in the trace; none:
    // no remarks.
    RotatorPilot(RotatorPort& port, Clock& clock, const orbit::RotatorHabits& habits,
                 bool azimuthGiven, bool elevationGiven, Trace* trace);

    // The pass to point for: the one under way or the next. Planned once per pass (again only
    // when the rotator reports another reach).
    void pointFor(const std::string& satellite, const SkyTrack& sky, const orbit::Pass& pass);
    // No pass to point for: the rotator is parked if it was sent away.
    void noPass();
    // The program ends: a rotator sent away during the run and not parked since is parked
    // now, and the answers to what was sent are awaited at most boundMs, so a rotctld that
    // hangs never holds up the end. Nothing goes to a rotator that is not connected; what
    // could not be done is remarked in the trace. Never throws.
    void parkAtEnd(int boundMs) noexcept;

    // Steps the follower at a time (Unix seconds); the wait calls it through service().
    void serviceAt(double unixTimeS);
    // The next moment the follower asks for, in Unix seconds; none when nothing waits.
    std::optional<double> nextMomentS() const { return nextS_; }

    void addWatches(std::vector<DescriptorWatch>& watches) override { static_cast<void>(watches); }
    std::optional<std::int64_t> serviceDueMs() override;
    void service() override;

    // The reach routes are planned for now.
    const orbit::RotatorReach& reach() const { return habits_.reach; }
    // The route of the pass pointed for; none without one.
    std::optional<orbit::RouteKind> routeKind() const;
    // The status row: aim, the rotator's reported position, the route, or what is wrong with
    // the connection; 79 characters.
    std::string statusText() const;

  private:
    void takeReportedReach();
    void plan();
    // Hands a command of the follower to the rotator.
    void send(const orbit::RotatorCommand& command);
    void note(const std::string& text) const;

    RotatorPort& port_;
    Clock& clock_;
    orbit::RotatorHabits habits_;
    bool azimuthGiven_;
    bool elevationGiven_;
    Trace* trace_;
    orbit::RotatorFollower follower_;

    // The pass pointed for.
    struct Target {
        std::string satellite;
        const SkyTrack* sky;
        orbit::Pass pass;
    };
    std::optional<Target> target_;
    std::uint64_t connectionsSeen_ = 0;
    std::uint64_t refusalsSeen_ = 0;
    std::uint64_t lostCommandsSeen_ = 0;
    std::optional<double> nextS_;
};

// The rotator's status row ("ROTATOR  AIM AZ 123.4 EL  45.6  AT AZ 120.0 EL  44.9  ROUTE
// STRAIGHT"), 79 characters, blank-padded.
std::string rotatorStatusText(const std::optional<orbit::RotatorPosition>& aim,
                              const RotatorReport& report, std::optional<orbit::RouteKind> route);

}  // namespace orbctl
