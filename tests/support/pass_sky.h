#pragma once

// The sets, station and day the scan's pass tests share.

#include "orbit/station.h"

namespace orbctl::testing {

// The ISS, followed through its passes over Berlin.
inline constexpr const char* kIssTle =
    "ISS (ZARYA)\n"
    "1 25544U 98067A   26345.50000000  .00016717  00000-0  30270-3 0  9992\n"
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.49815377491238\n";
// The ISS and a low polar satellite.
inline constexpr const char* kTwoSatellites =
    "ISS (ZARYA)\n"
    "1 25544U 98067A   26345.50000000  .00016717  00000-0  30270-3 0  9992\n"
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.49815377491238\n"
    "BENCH-LEO-01\n"
    "1 60000U 20001A   26345.50000000  .00001000  00000-0  13096-3 0  9997\n"
    "2 60000  97.8948  17.3831 0165148  33.8868 209.8037 15.47358569 10000\n";
inline constexpr orbit::Station kBerlin{52.5208, 13.375, 40.0};
// 2026-12-12 00:00 UTC; the fake clock's local time is UTC.
inline constexpr double kDayStartS = 1797033600.0;
inline constexpr double kDayS = 86400.0;

}  // namespace orbctl::testing
