#pragma once

#include <cmath>
#include <numbers>
#include <vector>

#include "orbit/rotator_route.h"

namespace orbctl::orbit::testing {

// A pass drawn on the sky: the satellite moves along a great circle from horizon to horizon,
// highest at (topAzimuthDeg, maxElevationDeg), turning clockwise (azimuth growing) or not, in
// the given seconds, one point a second from startS. Enough for routes; no orbit model.
inline std::vector<TrackPoint> skyPass(double topAzimuthDeg, double maxElevationDeg, bool clockwise,
                                       int seconds, double startS = 1000.0) {
    constexpr double kRad = std::numbers::pi / 180.0;
    const double topAz = topAzimuthDeg * kRad;
    const double topEl = maxElevationDeg * kRad;
    const double sideAz = topAz + (clockwise ? 1.0 : -1.0) * std::numbers::pi / 2.0;
    const double u[3] = {std::cos(topEl) * std::sin(topAz), std::cos(topEl) * std::cos(topAz),
                         std::sin(topEl)};
    const double v[3] = {std::sin(sideAz), std::cos(sideAz), 0.0};
    std::vector<TrackPoint> track;
    for (int i = 0; i <= seconds; ++i) {
        // Just inside the horizons, so every point is above them.
        const double theta = (-89.9 + 179.8 * i / seconds) * kRad;
        double p[3];
        for (int axis = 0; axis < 3; ++axis) {
            p[axis] = std::cos(theta) * u[axis] + std::sin(theta) * v[axis];
        }
        double az = std::atan2(p[0], p[1]) / kRad;
        if (az < 0.0) az += 360.0;
        const double el = std::asin(std::clamp(p[2], -1.0, 1.0)) / kRad;
        track.push_back({startS + i, az, el});
    }
    return track;
}

}  // namespace orbctl::orbit::testing
