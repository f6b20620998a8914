/*
 * Checks planRotatorRoute against synthetic sky passes on several rotator reaches. For each pass
 * it checks which RouteKind is chosen, that every point lies within the reach and points at the
 * satellite, and how large the steps between points are. Separate tests cover holding elevations
 * at the reach's edges, interpolation and holding in RotatorRoute::at, planning an empty track,
 * and pointingAngleDeg comparing directions rather than raw axis values.
 */
#include "orbit/rotator_route.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sky_pass.h"

namespace orbctl::orbit {
namespace {

using testing::skyPass;

// Azimuth 0-360 and elevation 0-90.
const RotatorReach kPlain{0.0, 360.0, 0.0, 90.0};
// Azimuth runs to 450; the table below expects a north crossing here to get an Overlap route.
const RotatorReach kOverlap{0.0, 450.0, 0.0, 90.0};
// The azimuth stop is in the south, so a north crossing is Straight and a south crossing unwinds.
const RotatorReach kSouthStop{-180.0, 180.0, 0.0, 90.0};
// Elevation runs to 180; every pass on this reach in the table is expected to be Flipped.
const RotatorReach kTipping{0.0, 360.0, 0.0, 180.0};

// One planning scenario and the route kind it must produce.
struct RouteCase {
    const char* name;
    double topAzimuthDeg;
    double maxElevationDeg;
    bool clockwise;
    RotatorReach reach;
    RouteKind expected;
};

// The pass runs from 90 degrees before its top azimuth to 90 after (clockwise) or back.
const RouteCase kCases[] = {
    {"low pass in the south", 180, 20, true, kPlain, RouteKind::Straight},
    {"north crossing on 0-360", 0, 40, true, kPlain, RouteKind::Unwind},
    {"north crossing on 0-450", 0, 40, true, kOverlap, RouteKind::Overlap},
    {"north crossing on -180-180", 0, 40, true, kSouthStop, RouteKind::Straight},
    {"north crossing, rotator tips over", 0, 40, true, kTipping, RouteKind::Flipped},
    {"south crossing on -180-180", 180, 40, false, kSouthStop, RouteKind::Unwind},
    {"overhead pass on 0-90 elevation", 100, 89.5, true, kPlain, RouteKind::Straight},
    {"overhead pass, rotator tips over", 100, 89.5, true, kTipping, RouteKind::Flipped},
    {"high pass across north, rotator tips over", 10, 80, true, kTipping, RouteKind::Flipped},
    {"starts just past the stop on 0-450", 275, 30, false, kOverlap, RouteKind::FarSide},
    {"starts just past the stop on 0-360", 275, 30, false, kPlain, RouteKind::Unwind},
    {"ends just past the stop, rotator tips over", 85, 30, false, kTipping, RouteKind::Flipped},
    {"ends just before the stop on 0-360", 265, 30, true, kPlain, RouteKind::Straight},
};

// The largest step between neighbouring points of a route, per axis.
double largestStepDeg(const RotatorRoute& route) {
    double largest = 0.0;
    for (std::size_t i = 1; i < route.points.size(); ++i) {
        const RotatorPosition& a = route.points[i - 1].position;
        const RotatorPosition& b = route.points[i].position;
        // The axes are compared separately and raw, so a wrap from 359 to 1 counts as 358 degrees;
        // this is how an Unwind shows a step over 180.
        largest = std::max({largest, std::fabs(b.azimuthDeg - a.azimuthDeg),
                            std::fabs(b.elevationDeg - a.elevationDeg)});
    }
    return largest;
}

TEST(RotatorRouteTest, EachPassGetsItsRouteWithinTheReachPointingAtTheSatellite) {
    for (const RouteCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // 601 points, one a second.
        const auto track = skyPass(c.topAzimuthDeg, c.maxElevationDeg, c.clockwise, 600);
        const RotatorRoute route = planRotatorRoute(track, c.reach);
        // Comparing names makes a failure print a readable kind.
        EXPECT_EQ(routeName(route.kind), routeName(c.expected));
        // The planner keeps one route point per track point, with the same times.
        ASSERT_EQ(route.points.size(), track.size());

        // The plane of a high pass misses the satellite by at most its distance from the
        // zenith; every other route points straight at it.
        const bool plane =
            c.expected == RouteKind::Flipped && c.maxElevationDeg > kHighPassElevationDeg;
        // For a flipped pass topping at 89.5 degrees the allowance is 90 - 89.5 + 0.5 = 1 degree;
        // every other case allows 1e-6.
        const double allowedErrorDeg = plane ? 90.0 - c.maxElevationDeg + 0.5 : 1e-6;
        for (std::size_t i = 0; i < track.size(); ++i) {
            const RotatorPosition& at = route.points[i].position;
            ASSERT_TRUE(c.reach.holds(at.azimuthDeg, at.elevationDeg))
                << "point " << i << ": " << at.azimuthDeg << " " << at.elevationDeg;
            EXPECT_EQ(route.points[i].unixTimeS, track[i].unixTimeS);
            // An unwound route leaves the satellite while it turns back; its positions still
            // name the satellite's direction.
            ASSERT_LE(pointingAngleDeg(at, {track[i].azimuthDeg, track[i].elevationDeg}),
                      allowedErrorDeg)
                << "point " << i;
        }
        // Only an unwinding route jumps; an overhead pass followed straight swings fast.
        if (c.expected == RouteKind::Unwind) {
            EXPECT_GT(largestStepDeg(route), 180.0);
        } else if (c.maxElevationDeg < kHighPassElevationDeg) {
            // Below kHighPassElevationDeg, any route other than an unwind moves less than 2
            // degrees per second on each axis.
            EXPECT_LT(largestStepDeg(route), 2.0);
        }
        if (plane) {
            // A plane route on a high pass also stays under 2 degrees per point.
            EXPECT_LT(largestStepDeg(route), 2.0);
        }
    }
}

TEST(RotatorRouteTest, APlaneRouteHoldsOneAzimuthAndSweepsTheElevationOverTheZenith) {
    // An 89.5-degree pass on the tipping reach, which the table plans as Flipped.
    const RotatorRoute route = planRotatorRoute(skyPass(100, 89.5, true, 600), kTipping);
    ASSERT_FALSE(route.empty());
    for (const RoutePoint& point : route.points) {
        EXPECT_NEAR(point.position.azimuthDeg, route.points.front().position.azimuthDeg, 1e-9);
    }
    // Elevation runs from near 0 through the zenith to near 180, so the azimuth never has to
    // swing.
    EXPECT_LT(route.points.front().position.elevationDeg, 1.0);
    EXPECT_GT(route.points.back().position.elevationDeg, 179.0);
}

TEST(RotatorRouteTest, ElevationsOutsideTheReachAreHeldAtItsEdge) {
    auto track = skyPass(180, 30, true, 60);
    track.front().elevationDeg = -4.0;  // a pass that begins below the horizon
    const RotatorRoute route = planRotatorRoute(track, kPlain);
    // The negative elevation is held at the reach's minimum of 0.
    EXPECT_EQ(route.points.front().position.elevationDeg, 0.0);

    // A 25-degree elevation limit under the pass's 30-degree top holds the high points at 25.
    const RotatorReach lowTilt{0.0, 360.0, 0.0, 25.0};
    const RotatorRoute tilted = planRotatorRoute(skyPass(180, 30, true, 60), lowTilt);
    for (const RoutePoint& point : tilted.points) EXPECT_LE(point.position.elevationDeg, 25.0);
}

TEST(RotatorRouteTest, PositionsBetweenPointsAreInterpolatedAndHeldBeyondTheEnds) {
    RotatorRoute route;
    // Two points a second apart; halfway, each axis is the mean: (100+102)/2 = 101 and (10+12)/2 =
    // 11.
    route.points = {{10.0, {100.0, 10.0}}, {11.0, {102.0, 12.0}}};
    EXPECT_EQ(route.at(10.5), (RotatorPosition{101.0, 11.0}));
    // Outside the points the nearest end is held, not extrapolated.
    EXPECT_EQ(route.at(5.0), (RotatorPosition{100.0, 10.0}));
    EXPECT_EQ(route.at(20.0), (RotatorPosition{102.0, 12.0}));
    EXPECT_TRUE(planRotatorRoute({}, kPlain).empty());
}

TEST(RotatorRouteTest, PointingAngleCountsTheDirectionNotTheAxes) {
    // Tipping past the zenith: elevation 150 is 180 - 30, seen from azimuth 10 turned by 180.
    EXPECT_NEAR(pointingAngleDeg({10, 30}, {190, 150}), 0.0, 1e-9);  // the same, flipped
    // At elevation 90 the azimuth makes no difference.
    EXPECT_NEAR(pointingAngleDeg({0, 90}, {123, 90}), 0.0, 1e-9);    // the zenith
    EXPECT_NEAR(pointingAngleDeg({0, 0}, {90, 0}), 90.0, 1e-9);
    // Azimuth is compared as a direction, so 370 is the same as 10.
    EXPECT_NEAR(pointingAngleDeg({370, 10}, {10, 10}), 0.0, 1e-9);
}

}  // namespace
}  // namespace orbctl::orbit
