#include "orbit/rotator_route.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

namespace orbctl::orbit {
namespace {

constexpr double kRadPerDeg = std::numbers::pi / 180.0;
// Positions on a stop count as within the reach despite rounding.
constexpr double kReachToleranceDeg = 1e-6;

// An angle difference folded into -180..180.
double wrap180(double deg) {
    double folded = std::fmod(deg + 180.0, 360.0);
    if (folded < 0.0) folded += 360.0;
    return folded - 180.0;
}

// An azimuth moved by whole turns into [low, low + 360).
double fromLow(double azimuthDeg, double low) {
    double turned = std::fmod(azimuthDeg - low, 360.0);
    if (turned < 0.0) turned += 360.0;
    return low + turned;
}

double clampElevation(double elevationDeg, const RotatorReach& reach) {
    return std::clamp(elevationDeg, reach.minElevationDeg, reach.maxElevationDeg);
}

// Azimuths and elevations in the rotator's axes, before the turns are chosen.
struct Axes {
    std::vector<double> azimuthDeg;
    std::vector<double> elevationDeg;
};

// The azimuths made continuous (no step over 180 degrees between points) from a start in
// the reach's first turn, then moved by the fewest whole turns that put all of them within
// the reach; nothing when no number of turns does. turns: the turns moved.
std::optional<std::vector<double>> continuousWithin(const std::vector<double>& azimuthDeg,
                                                    const RotatorReach& reach, int& turns) {
    std::vector<double> unwrapped;
    unwrapped.reserve(azimuthDeg.size());
    unwrapped.push_back(fromLow(azimuthDeg.front(), reach.minAzimuthDeg));
    for (std::size_t i = 1; i < azimuthDeg.size(); ++i) {
        unwrapped.push_back(unwrapped.back() + wrap180(azimuthDeg[i] - azimuthDeg[i - 1]));
    }
    const auto [low, high] = std::minmax_element(unwrapped.begin(), unwrapped.end());
    for (int k : {0, 1, -1, 2, -2}) {
        const double shift = 360.0 * k;
        if (*low + shift >= reach.minAzimuthDeg - kReachToleranceDeg &&
            *high + shift <= reach.maxAzimuthDeg + kReachToleranceDeg) {
            for (double& azimuth : unwrapped) azimuth += shift;
            turns = k;
            return unwrapped;
        }
    }
    return std::nullopt;
}

RotatorRoute routeOf(RouteKind kind, const std::vector<TrackPoint>& track,
                     const std::vector<double>& azimuthDeg, const std::vector<double>& elevationDeg,
                     const RotatorReach& reach) {
    RotatorRoute route;
    route.kind = kind;
    route.points.reserve(track.size());
    for (std::size_t i = 0; i < track.size(); ++i) {
        const double azimuth = std::clamp(azimuthDeg[i], reach.minAzimuthDeg, reach.maxAzimuthDeg);
        route.points.push_back(
            {track[i].unixTimeS, {azimuth, clampElevation(elevationDeg[i], reach)}});
    }
    return route;
}

// The sky directions as they are, or flipped over the zenith.
Axes skyAxes(const std::vector<TrackPoint>& track, bool flipped) {
    Axes axes;
    for (const TrackPoint& point : track) {
        axes.azimuthDeg.push_back(flipped ? point.azimuthDeg + 180.0 : point.azimuthDeg);
        axes.elevationDeg.push_back(flipped ? 180.0 - point.elevationDeg : point.elevationDeg);
    }
    return axes;
}

// A high pass on a rotator that tips over: the azimuth stays on the vertical plane through
// the AOS and LOS directions and the elevation sweeps from one horizon over the zenith to the
// other, so the rotator never chases the azimuth's swing near the zenith. The pointing error
// is the satellite's angle from that plane, at most about 90 degrees less the highest
// elevation. Nothing when neither azimuth of the plane lies within the reach.
std::optional<RotatorRoute> planeRoute(const std::vector<TrackPoint>& track,
                                       const RotatorReach& reach) {
    // The mean direction of the AOS azimuth and the LOS azimuth turned round.
    const double aos = track.front().azimuthDeg * kRadPerDeg;
    const double losBack = (track.back().azimuthDeg + 180.0) * kRadPerDeg;
    const double plane =
        std::atan2(std::sin(aos) + std::sin(losBack), std::cos(aos) + std::cos(losBack)) /
        kRadPerDeg;
    for (const bool reversed : {false, true}) {
        const double azimuth = fromLow(reversed ? plane + 180.0 : plane, reach.minAzimuthDeg);
        if (azimuth > reach.maxAzimuthDeg + kReachToleranceDeg) continue;
        std::vector<double> azimuths(track.size(), azimuth);
        std::vector<double> elevations;
        for (const TrackPoint& point : track) {
            const double el = point.elevationDeg * kRadPerDeg;
            const double off = (point.azimuthDeg - plane) * kRadPerDeg;
            const double along =
                std::atan2(std::sin(el), std::cos(el) * std::cos(off)) / kRadPerDeg;
            elevations.push_back(reversed ? 180.0 - along : along);
        }
        return routeOf(RouteKind::Flipped, track, azimuths, elevations, reach);
    }
    return std::nullopt;
}

// No route fits: each position is the turn of the sky azimuth nearest the one before, within
// the reach, so the rotator turns back across its range where the track meets a stop.
RotatorRoute unwoundRoute(const std::vector<TrackPoint>& track, const RotatorReach& reach) {
    std::vector<double> azimuths;
    double previous = fromLow(track.front().azimuthDeg, reach.minAzimuthDeg);
    for (const TrackPoint& point : track) {
        double best = std::clamp(previous, reach.minAzimuthDeg, reach.maxAzimuthDeg);
        double bestDistance = -1.0;
        for (double turn = fromLow(point.azimuthDeg, reach.minAzimuthDeg);
             turn <= reach.maxAzimuthDeg + kReachToleranceDeg; turn += 360.0) {
            const double distance = std::fabs(turn - previous);
            if (bestDistance < 0.0 || distance < bestDistance) {
                best = turn;
                bestDistance = distance;
            }
        }
        azimuths.push_back(best);
        previous = best;
    }
    return routeOf(RouteKind::Unwind, track, azimuths, skyAxes(track, false).elevationDeg, reach);
}

}  // namespace

std::vector<TrackPoint> sampleTrack(double fromUnixTimeS, double toUnixTimeS, double stepS,
                                    const std::function<std::optional<TrackPoint>(double)>& at) {
    std::vector<TrackPoint> points;
    const auto steps =
        static_cast<long>(std::ceil(std::max(0.0, toUnixTimeS - fromUnixTimeS) / stepS));
    for (long i = 0; i <= steps; ++i) {
        const double t = std::min(fromUnixTimeS + static_cast<double>(i) * stepS, toUnixTimeS);
        const std::optional<TrackPoint> point = at(t);
        if (!point) break;
        points.push_back(*point);
    }
    return points;
}

bool RotatorReach::holds(double azimuthDeg, double elevationDeg) const {
    return azimuthDeg >= minAzimuthDeg - kReachToleranceDeg &&
           azimuthDeg <= maxAzimuthDeg + kReachToleranceDeg &&
           elevationDeg >= minElevationDeg - kReachToleranceDeg &&
           elevationDeg <= maxElevationDeg + kReachToleranceDeg;
}

double pointingAngleDeg(const RotatorPosition& a, const RotatorPosition& b) {
    const auto unit = [](const RotatorPosition& p) {
        const double az = p.azimuthDeg * kRadPerDeg;
        const double el = p.elevationDeg * kRadPerDeg;
        return std::array<double, 3>{std::cos(el) * std::sin(az), std::cos(el) * std::cos(az),
                                     std::sin(el)};
    };
    const auto u = unit(a);
    const auto v = unit(b);
    // atan2 of the cross and dot products keeps small angles exact, where acos would not.
    const double dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    const double cross =
        std::hypot(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]);
    return std::atan2(cross, dot) / kRadPerDeg;
}

std::string_view routeName(RouteKind kind) {
    switch (kind) {
        case RouteKind::Straight:
            return "straight";
        case RouteKind::Overlap:
            return "overlap";
        case RouteKind::FarSide:
            return "far side";
        case RouteKind::Flipped:
            return "flipped";
        case RouteKind::Unwind:
            return "unwind";
    }
    return "straight";
}

RotatorPosition RotatorRoute::at(double unixTimeS) const {
    if (unixTimeS <= points.front().unixTimeS) return points.front().position;
    if (unixTimeS >= points.back().unixTimeS) return points.back().position;
    const auto after =
        std::upper_bound(points.begin(), points.end(), unixTimeS,
                         [](double t, const RoutePoint& point) { return t < point.unixTimeS; });
    const RoutePoint& b = *after;
    const RoutePoint& a = *(after - 1);
    const double span = b.unixTimeS - a.unixTimeS;
    const double f = span > 0.0 ? (unixTimeS - a.unixTimeS) / span : 0.0;
    return {a.position.azimuthDeg + f * (b.position.azimuthDeg - a.position.azimuthDeg),
            a.position.elevationDeg + f * (b.position.elevationDeg - a.position.elevationDeg)};
}

RotatorRoute planRotatorRoute(const std::vector<TrackPoint>& track, const RotatorReach& reach) {
    if (track.empty()) return {};
    const double highest =
        std::max_element(track.begin(), track.end(), [](const TrackPoint& a, const TrackPoint& b) {
            return a.elevationDeg < b.elevationDeg;
        })->elevationDeg;
    if (reach.tipsOver() && highest > kHighPassElevationDeg) {
        if (auto route = planeRoute(track, reach)) return *route;
    }

    const Axes sky = skyAxes(track, false);
    int turns = 0;
    if (auto azimuths = continuousWithin(sky.azimuthDeg, reach, turns)) {
        RouteKind kind = RouteKind::Straight;
        if (turns != 0) {
            kind = RouteKind::FarSide;
        } else if (*std::max_element(azimuths->begin(), azimuths->end()) >
                   reach.minAzimuthDeg + 360.0 + kReachToleranceDeg) {
            kind = RouteKind::Overlap;
        }
        return routeOf(kind, track, *azimuths, sky.elevationDeg, reach);
    }
    if (reach.tipsOver()) {
        const Axes flipped = skyAxes(track, true);
        if (auto azimuths = continuousWithin(flipped.azimuthDeg, reach, turns)) {
            return routeOf(RouteKind::Flipped, track, *azimuths, flipped.elevationDeg, reach);
        }
    }
    return unwoundRoute(track, reach);
}

}  // namespace orbctl::orbit
