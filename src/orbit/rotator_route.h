#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// Rotator routes: how an azimuth/elevation rotator follows a whole pass without running into
// its end stops, planned once before AOS from the pass's track. Pure: no clock, no socket.
namespace orbctl::orbit {

// The directions a rotator can reach, in its own axes: azimuth from north through east,
// possibly beyond 0..360 (-180..180, 0..450), and elevation (0..90, or 0..180 for one that
// tips over the zenith).
struct RotatorReach {
    double minAzimuthDeg = 0.0;
    double maxAzimuthDeg = 360.0;
    double minElevationDeg = 0.0;
    double maxElevationDeg = 90.0;
    bool operator==(const RotatorReach&) const = default;

    // True when a position lies within the reach (to a millionth of a degree).
    bool holds(double azimuthDeg, double elevationDeg) const;
    // True when the elevation axis reaches over the zenith to the opposite horizon.
    bool tipsOver() const { return maxElevationDeg >= 180.0; }
};

// A direction in a rotator's own axes: an elevation above 90 looks back over the zenith.
struct RotatorPosition {
    double azimuthDeg = 0.0;
    double elevationDeg = 0.0;
    bool operator==(const RotatorPosition&) const = default;
};

// The angle in degrees between the directions two positions point at.
double pointingAngleDeg(const RotatorPosition& a, const RotatorPosition& b);

// The satellite's direction at one moment of a pass (azimuth 0..360).
struct TrackPoint {
    double unixTimeS = 0.0;
    double azimuthDeg = 0.0;
    double elevationDeg = 0.0;
};

// The track from one time to another at steps of stepS seconds (the end always included),
// from the satellite's direction at a time; it stops before the first time that has none
// (the model failed).
std::vector<TrackPoint> sampleTrack(double fromUnixTimeS, double toUnixTimeS, double stepS,
                                    const std::function<std::optional<TrackPoint>(double)>& at);

// How a route gets past the end stops.
enum class RouteKind {
    Straight,  // the sky azimuth as it is
    Overlap,   // through the overlap of a rotator that turns more than once round
    FarSide,   // starting on the far side of the stop, so the pass never reaches it
    Flipped,   // azimuth + 180, elevation 180 - el (or one vertical plane for a high pass)
    Unwind,    // no way round: the rotator turns back across its range at the stop
};

// The word the tracking row and the pass list show: "straight", "overlap", "far side",
// "flipped", "unwind".
std::string_view routeName(RouteKind kind);

// One position of a route at a time.
struct RoutePoint {
    double unixTimeS = 0.0;
    RotatorPosition position;
};

// A planned route: a position within the reach for every point of the track.
struct RotatorRoute {
    RouteKind kind = RouteKind::Straight;
    std::vector<RoutePoint> points;

    bool empty() const { return points.empty(); }
    double startS() const { return points.front().unixTimeS; }
    double endS() const { return points.back().unixTimeS; }
    // The position at a time, interpolated between points; the first or last point outside
    // the route's times. Not for an empty route.
    RotatorPosition at(double unixTimeS) const;
};

// A pass is high, for a rotator that tips over, when it climbs above this elevation: near the
// zenith the azimuth swings faster than rotators turn.
inline constexpr double kHighPassElevationDeg = 75.0;

// Plans the route for a track (points in time order): on a rotator that tips over, a high
// pass is followed in one vertical plane; otherwise the sky azimuth straight, through an
// overlap or from the far side of the stop when it fits the reach, else flipped when the
// rotator tips over, else unwound at the stop. Every position lies within the reach
// (elevations below or above it are held at its edge). An empty track gives an empty route.
RotatorRoute planRotatorRoute(const std::vector<TrackPoint>& track, const RotatorReach& reach);

}  // namespace orbctl::orbit
