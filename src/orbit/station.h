#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orbit/sgp4.h"
#include "orbit/vector3.h"

namespace orbctl::orbit {

// The ground station: geodetic coordinates on the WGS-84 ellipsoid.
struct Station {
    double latitudeDeg = 0.0;   // north positive
    double longitudeDeg = 0.0;  // east positive
    double heightM = 0.0;       // above the ellipsoid
};

// A station text parsed: the station, or what is wrong with the text.
struct StationParse {
    std::optional<Station> station;
    std::string problem;
};

// The centre of a Maidenhead locator square of 4, 6 or 8 characters ("JO62", "JO62qm",
// "JO62QM48"; letters in either case), at height 0.
StationParse parseLocator(std::string_view locator);
// A station as ORBCTL_QTH gives it: a locator, or "LAT,LON[,HEIGHT_M]" in decimal degrees
// (north and east positive, latitude -90..90, longitude -180..180) and metres.
StationParse parseStation(std::string_view text);

// The station's position in the earth-fixed frame (WGS-84), in km.
Vector3 stationEcefKm(const Station& station);

// Where a satellite is seen from the station: geometric (no refraction) azimuth from north
// through east and elevation, the range, and its rate (positive when the distance grows;
// the earth's rotation is included).
struct LookAngles {
    double azimuthDeg = 0.0;    // 0 to 360
    double elevationDeg = 0.0;  // -90 to 90
    double rangeKm = 0.0;
    double rangeRateKmPerS = 0.0;
};

// Turns a TEME state at a Unix time into the earth-fixed frame (Greenwich mean sidereal
// time; polar motion neglected) and looks at it from the station.
LookAngles lookAngles(const Station& station, const TemeState& teme, double unixTimeS);

// A TEME vector turned into the earth-fixed frame at a Greenwich mean sidereal angle.
Vector3 temeToEcef(const Vector3& teme, double gmstRad);

// The station's earth-fixed position and local axes, worked out once for many look-ups.
struct StationFrame {
    explicit StationFrame(const Station& station);

    // Look angles of a TEME state at a Unix time.
    LookAngles look(const TemeState& teme, double unixTimeS) const;
    // The elevation in degrees of an earth-fixed position (km).
    double elevationDeg(const Vector3& satelliteEcefKm) const;

    Vector3 positionEcefKm;
    Vector3 eastUnit, northUnit, upUnit;  // the geodetic east, north and zenith directions
};

}  // namespace orbctl::orbit
