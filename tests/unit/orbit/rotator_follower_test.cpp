/*
 * Drives a RotatorFollower through simulated time against routes planned from synthetic sky
 * passes, and checks what it commands: a pre-position before AOS, point commands within the reach
 * that are spaced out in time, a park after LOS, a turn straight to a pass that follows soon, a
 * lead that depends on slew rate, resending after forgetSent, and parkNow. The run helper is the
 * shared loop. It calls step at each time the follower returns in nextS and records every command
 * with that time, and most tests assert on that list. Each follower gets setRoute before stepping,
 * and a second route is set on the same follower between steps.
 */
#include "orbit/rotator_follower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sky_pass.h"

namespace orbctl::orbit {
namespace {

using testing::skyPass;

// Azimuth 0 to 360 and elevation 0 to 180, so the rotator can tip over the zenith.
const RotatorReach kTipping{0.0, 360.0, 0.0, 180.0};

// One command the follower issued, with the time that was passed to step when it did.
struct Sent {
    double unixTimeS;
    RotatorCommand command;
};

// Runs the follower from one moment to the next it asks for, up to an end time.
std::vector<Sent> run(RotatorFollower& follower, double fromS, double untilS) {
    std::vector<Sent> sent;
    double now = fromS;
    // The guard caps the loop at 100000 steps, so a follower that keeps asking for moments cannot
    // hang the test; the loop also ends once now passes untilS.
    for (int guard = 0; guard < 100000 && now <= untilS; ++guard) {
        const FollowStep step = follower.step(now);
        if (step.command) sent.push_back({now, *step.command});
        // With no next moment nothing further is scheduled, so the run ends even before untilS.
        if (!step.nextS) break;
        // nextS may equal now but must not be earlier; a failure is recorded and the run carries
        // on.
        EXPECT_GE(*step.nextS, now) << "a moment in the past at " << now;
        // Advancing at least a millisecond keeps a nextS equal to now from repeating the same step
        // forever.
        now = std::max(*step.nextS, now + 1e-3);
    }
    return sent;
}

// One scenario: the shape of the synthetic pass, the rotator's reach, and the follower's threshold
// and minimum interval.
struct FollowCase {
    const char* name;
    double topAzimuthDeg;
    double maxElevationDeg;
    RotatorReach reach;
    double thresholdDeg;
    double intervalS;
};

// A plain 0-360 rotator, a tipping one on a nearly overhead pass, and a 0-450 rotator crossing
// north with a coarser threshold and interval.
const FollowCase kFollowCases[] = {
    {"70 degree pass, defaults", 200, 70, {0, 360, 0, 90}, 3.0, 1.0},
    {"overhead pass on a rotator that tips over", 120, 89.7, kTipping, 3.0, 1.0},
    {"north crossing through the overlap, coarse", 0, 45, {0, 450, 0, 90}, 5.0, 2.0},
};

TEST(RotatorFollowerTest, APassIsPrePositionedFollowedAtMostOncePerIntervalAndParked) {
    for (const FollowCase& c : kFollowCases) {
        SCOPED_TRACE(c.name);
        RotatorHabits habits;
        habits.reach = c.reach;
        habits.thresholdDeg = c.thresholdDeg;
        habits.minIntervalS = c.intervalS;
        RotatorFollower follower(habits);
        const RotatorRoute route =
            planRotatorRoute(skyPass(c.topAzimuthDeg, c.maxElevationDeg, true, 480), c.reach);
        follower.setRoute(route);
        // The window runs from ten minutes before the route to ten after, so both the pre-position
        // lead and the park fall inside it.
        const std::vector<Sent> sent = run(follower, route.startS() - 600, route.endS() + 600);
        // At least a pre-position, one follow point and the park.
        ASSERT_GE(sent.size(), 3u);

        // Pre-positioned to the AOS point when the lead begins, not before.
        EXPECT_DOUBLE_EQ(sent.front().unixTimeS, route.startS() - habits.prepositionS);
        EXPECT_EQ(sent.front().command.position, route.points.front().position);
        // Parked once after LOS.
        EXPECT_EQ(sent.back().command.kind, RotatorCommand::Kind::Park);
        EXPECT_GT(sent.back().unixTimeS, route.endS());
        // The park must come within one second after the route's end.
        EXPECT_LT(sent.back().unixTimeS, route.endS() + 1.0);

        for (std::size_t i = 0; i < sent.size(); ++i) {
            const RotatorCommand& command = sent[i].command;
            // Only Point commands are checked against the reach; a Park's position is not.
            if (command.kind == RotatorCommand::Kind::Point) {
                EXPECT_TRUE(
                    c.reach.holds(command.position.azimuthDeg, command.position.elevationDeg));
            }
            if (i > 0) {
                // Every pair of neighbouring commands, including the pre-position and the park, is
                // at least the minimum interval apart; 1e-9 absorbs rounding in the time sums.
                EXPECT_GE(sent[i].unixTimeS - sent[i - 1].unixTimeS, c.intervalS - 1e-9);
            }
        }

        // Through the pass the last position sent stays within the threshold of the aim,
        // but for what the aim moves in one interval.
        double largestMoveDeg = 0.0;
        // largestMoveDeg is the most the aim turns in one interval anywhere in the pass, sampled
        // every half second; it widens the allowance below because the follower may wait that long
        // before sending again.
        for (double t = route.startS(); t < route.endS(); t += 0.5) {
            largestMoveDeg =
                std::max(largestMoveDeg, pointingAngleDeg(route.at(t), route.at(t + c.intervalS)));
        }
        std::size_t last = 0;
        // Quarter-second steps, with last kept at the newest command sent at or before t.
        for (double t = route.startS(); t < route.endS(); t += 0.25) {
            while (last + 1 < sent.size() && sent[last + 1].unixTimeS <= t) ++last;
            // The aim is taken half an interval ahead of t, and 0.2 degrees of slack is added on
            // top of the threshold plus one interval's move.
            const RotatorPosition aim = route.at(t + c.intervalS / 2.0);
            ASSERT_LE(pointingAngleDeg(sent[last].command.position, aim),
                      c.thresholdDeg + largestMoveDeg + 0.2)
                << "at " << t - route.startS() << " s into the pass";
        }
        // Far fewer commands than one per interval.
        const double passS = route.endS() - route.startS();
        // For the 480-second passes with a one-second interval this allows fewer than about 240
        // commands.
        EXPECT_LT(static_cast<double>(sent.size()), passS / c.intervalS / 2.0);
    }
}

TEST(RotatorFollowerTest, AParkPositionIsSentAsAPoint) {
    RotatorHabits habits;
    // With a park position set, the final command is a Point to it rather than a Park.
    habits.park = RotatorPosition{180.0, 90.0};
    RotatorFollower follower(habits);
    const RotatorRoute route = planRotatorRoute(skyPass(200, 30, true, 300), habits.reach);
    follower.setRoute(route);
    const std::vector<Sent> sent = run(follower, route.startS() - 200, route.endS() + 100);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().command,
              (RotatorCommand{RotatorCommand::Kind::Point, RotatorPosition{180.0, 90.0}}));
}

TEST(RotatorFollowerTest, ANextPassWithinAFewMinutesIsTurnedToInsteadOfParking) {
    RotatorHabits habits;
    RotatorFollower follower(habits);
    // The fifth argument is the start time: this 300-second pass ends at about 1300 s and the next
    // starts at 1500 s, so the gap is about 200 s.
    const RotatorRoute first = planRotatorRoute(skyPass(200, 30, true, 300, 1000), habits.reach);
    follower.setRoute(first);
    // Stopping a second before LOS leaves the decision at LOS to the step below, after the second
    // route is set.
    run(follower, first.startS() - 200, first.endS() - 1);

    const RotatorRoute soon = planRotatorRoute(skyPass(90, 30, true, 300, 1500), habits.reach);
    follower.setRoute(soon);
    const FollowStep afterLos = follower.step(first.endS() + 0.5);
    ASSERT_TRUE(afterLos.command);
    EXPECT_EQ(afterLos.command->kind, RotatorCommand::Kind::Point);
    EXPECT_EQ(afterLos.command->position, soon.points.front().position);

    // A pass much later: park now, turn for it when its lead begins.
    RotatorFollower again(habits);
    again.setRoute(first);
    run(again, first.startS() - 200, first.endS() - 1);
    // Starts at 5000 s, about 3700 s after the first LOS.
    const RotatorRoute later = planRotatorRoute(skyPass(90, 30, true, 300, 5000), habits.reach);
    again.setRoute(later);
    const FollowStep parked = again.step(first.endS() + 0.5);
    ASSERT_TRUE(parked.command);
    EXPECT_EQ(parked.command->kind, RotatorCommand::Kind::Park);
    ASSERT_TRUE(parked.nextS);
    // Once parked, the follower next wakes exactly when the later pass's lead begins.
    EXPECT_DOUBLE_EQ(*parked.nextS, later.startS() - habits.prepositionS);
}

TEST(RotatorFollowerTest, ASlowRotatorFarFromTheAosPointStartsTurningEarlier) {
    RotatorHabits habits;
    RotatorFollower follower(habits);
    const RotatorRoute route = planRotatorRoute(skyPass(270, 30, true, 300), habits.reach);
    follower.setRoute(route);  // AOS at azimuth 180
    // With no reported position the lead is the default prepositionS of 120 s.
    EXPECT_DOUBLE_EQ(follower.prepositionStartS(), route.startS() - 120.0);
    // Azimuth 0 is 180 degrees from the AOS azimuth.
    follower.setReported({0.0, 0.0});
    follower.setSlewRate(1.0);  // 180 degrees at one a second
    // At one degree a second the turn needs at least 180 s, more than the default lead, so the
    // start moves earlier.
    EXPECT_LE(follower.prepositionStartS(), route.startS() - 180.0);
    follower.setSlewRate(6.0);
    // At six degrees a second the turn takes 30 s, inside the default lead, so the lead returns to
    // 120 s.
    EXPECT_DOUBLE_EQ(follower.prepositionStartS(), route.startS() - 120.0);
}

TEST(RotatorFollowerTest, WhatWasSentIsSentAgainAfterItIsForgotten) {
    RotatorHabits habits;
    RotatorFollower follower(habits);
    const RotatorRoute route = planRotatorRoute(skyPass(200, 30, true, 300), habits.reach);
    follower.setRoute(route);
    const double now = route.startS() - 60.0;
    // A minute before AOS lies inside the lead, so this step sends the pre-position.
    ASSERT_TRUE(follower.step(now).command);
    EXPECT_FALSE(follower.step(now + 2.0).command);
    // Once the record of what was sent is cleared, the same pre-position goes out again.
    follower.forgetSent();
    EXPECT_TRUE(follower.step(now + 4.0).command);
    // Nothing to point for and never moved: left alone.
    RotatorFollower idle(habits);
    const FollowStep none = idle.step(now);
    EXPECT_FALSE(none.command);
    EXPECT_FALSE(none.nextS);
}

// A park lost with the connection is sent again once the rotator is back; a park that may
// have arrived, or a refused one, is not repeated.
TEST(RotatorFollowerTest, AParkLostWithTheConnectionIsSentAgain) {
    RotatorHabits habits;
    const RotatorRoute route = planRotatorRoute(skyPass(200, 30, true, 300), habits.reach);
    // true marks the last park as lost with the connection, false as possibly delivered.
    for (const bool lost : {true, false}) {
        SCOPED_TRACE(lost);
        RotatorFollower follower(habits);
        follower.setRoute(route);
        const std::vector<Sent> sent = run(follower, route.startS() - 200, route.endS() + 10);
        ASSERT_FALSE(sent.empty());
        ASSERT_EQ(sent.back().command.kind, RotatorCommand::Kind::Park);
        follower.forgetSent(lost);
        const FollowStep again = follower.step(route.endS() + 60.0);
        // Only a lost park is sent again.
        EXPECT_EQ(again.command.has_value(), lost);
        if (again.command) {
            EXPECT_EQ(again.command->kind, RotatorCommand::Kind::Park);
        }
        // In either case nothing more follows ten seconds later.
        EXPECT_FALSE(follower.step(route.endS() + 70.0).command);
    }
}

// As the program ends, a rotator on a pass is parked at once, the interval notwithstanding,
// and only once; one at rest is left.
TEST(RotatorFollowerTest, ParkNowParksARotatorAwayOnceAndLeavesOneAtRest) {
    RotatorHabits habits;
    RotatorFollower follower(habits);
    // A fresh follower has never left park, so there is nothing to send.
    EXPECT_FALSE(follower.parkNow(0.0));
    const RotatorRoute route = planRotatorRoute(skyPass(200, 30, true, 300), habits.reach);
    follower.setRoute(route);
    // Ten seconds into the pass this step sends a Point, so the rotator is away from park.
    const double sentS = route.startS() + 10.0;
    ASSERT_TRUE(follower.step(sentS).command);
    const auto park = follower.parkNow(sentS + 0.2);
    ASSERT_TRUE(park);
    EXPECT_EQ(park->kind, RotatorCommand::Kind::Park);
    // After parkNow the follower no longer counts itself away, so the second call returns nothing.
    EXPECT_FALSE(follower.awayFromPark());
    EXPECT_FALSE(follower.parkNow(sentS + 0.4));
}

}  // namespace
}  // namespace orbctl::orbit
