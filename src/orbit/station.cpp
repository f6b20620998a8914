/*
 * Reads a ground station from text, either as a Maidenhead locator or as latitude, longitude and
 * optional height, and finds its WGS-84 earth-fixed position. It also finds the local east, north
 * and zenith axes and turns TEME satellite states into look angles from the station. StationFrame
 * works out the position and axes once. Its look() rotates the satellite's position and velocity
 * by Greenwich mean sidereal time into the earth-fixed frame, then projects the
 * station-to-satellite vector onto those axes. lookAngles() builds a new frame on every call.
 */
#include "orbit/station.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>
#include <vector>

#include "orbit/orbit_time.h"
#include "orbit/text.h"

namespace orbctl::orbit {
namespace {

constexpr double kRadPerDeg = std::numbers::pi / 180.0;

// The WGS-84 ellipsoid for the station (the orbit model keeps its own WGS-72 figures).
namespace wgs84 {
constexpr double kEquatorialRadiusKm = 6378.137;
constexpr double kFlattening = 1.0 / 298.257223563;
// First eccentricity squared of the ellipsoid, e² = f(2 − f).
constexpr double kEccentricitySq = kFlattening * (2.0 - kFlattening);
// The earth's rotation rate in rad/s.
constexpr double kEarthRotationRadPerS = 7.292115146706979e-5;
}  // namespace wgs84

// Station heights the program accepts, in metres.
constexpr double kLowestHeightM = -500.0;
constexpr double kHighestHeightM = 9000.0;

// The whole text after trimming and one optional leading '+' must be a fixed-notation decimal.
// Exponent forms such as "1e3", trailing characters and empty text give nullopt.
std::optional<double> number(std::string_view text) {
    text = trimBlanks(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0.0;
    auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    // from_chars reads "nan" and "inf" in any format: neither is a place.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

StationParse failure(std::string problem) {
    return {std::nullopt, std::move(problem)};
}

// Rotation about z by the sidereal angle: TEME to earth-fixed.
Vector3 rotateToEarthFixed(const Vector3& v, double gmstRad) {
    // Turns the vector by −gmst about z, so the axes follow the earth's rotation. At gmst = 0 the
    // vector is returned unchanged.
    const double c = std::cos(gmstRad);
    const double s = std::sin(gmstRad);
    return {c * v.x + s * v.y, -s * v.x + c * v.y, v.z};
}

}  // namespace

StationParse parseLocator(std::string_view locator) {
    locator = trimBlanks(locator);
    if (locator.size() != 4 && locator.size() != 6 && locator.size() != 8) {
        return failure("a locator has 4, 6 or 8 characters");
    }
    // Pairs of (longitude, latitude) characters: field A-R (20 x 10 degrees), square 0-9
    // (2 x 1), subsquare A-X (5 x 2.5 minutes), extended square 0-9 (30 x 15 seconds).
    struct Level {
        char first;
        int count;
        double lonSizeDeg;
        double latSizeDeg;
    };
    // One row per character pair, indexed by k. The 4, 6 and 8 character lengths allowed above
    // keep k at 3 or below. The A-X subsquare is 2/24° (5′) of longitude by 1/24° (2.5′) of
    // latitude.
    constexpr Level kLevels[] = {{'A', 18, 20.0, 10.0},
                                 {'0', 10, 2.0, 1.0},
                                 {'A', 24, 2.0 / 24.0, 1.0 / 24.0},
                                 {'0', 10, 2.0 / 240.0, 1.0 / 240.0}};
    // The walk starts at the south-west corner and adds each pair's index times its cell size; the
    // centre is half the last cell beyond that. For "JO62", J=9 gives lon −180+9·20 = 0 and O=14
    // gives lat −90+14·10 = 50. Then 6 and 2 give lon 12 and lat 52, and the centre is (52.5, 13).
    double lonDeg = -180.0;
    double latDeg = -90.0;
    double lonSizeDeg = 0.0, latSizeDeg = 0.0;
    for (std::size_t k = 0; k * 2 < locator.size(); ++k) {
        const Level& level = kLevels[k];
        const int lon = std::toupper(static_cast<unsigned char>(locator[2 * k])) - level.first;
        const int lat = std::toupper(static_cast<unsigned char>(locator[2 * k + 1])) - level.first;
        if (lon < 0 || lon >= level.count || lat < 0 || lat >= level.count) {
            return failure("not a Maidenhead locator (like JO62QM)");
        }
        lonDeg += lon * level.lonSizeDeg;
        latDeg += lat * level.latSizeDeg;
        lonSizeDeg = level.lonSizeDeg;
        latSizeDeg = level.latSizeDeg;
    }
    return {Station{latDeg + latSizeDeg / 2.0, lonDeg + lonSizeDeg / 2.0, 0.0}, ""};
}

StationParse parseStation(std::string_view text) {
    text = trimBlanks(text);
    if (text.find(',') == std::string_view::npos) return parseLocator(text);
    std::vector<std::string_view> parts;
    // Empty pieces are kept, so "52,13," gives an empty height, which then fails. Text that
    // reaches here holds a comma, so there are at least two parts and parts[1] exists.
    while (true) {
        const std::size_t comma = text.find(',');
        parts.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    if (parts.size() > 3) return failure("expected LAT,LON[,HEIGHT_M]");
    const auto lat = number(parts[0]);
    const auto lon = number(parts[1]);
    if (!lat || *lat < -90.0 || *lat > 90.0) {
        return failure("latitude must be decimal degrees from -90 to 90");
    }
    if (!lon || *lon < -180.0 || *lon > 180.0) {
        return failure("longitude must be decimal degrees from -180 to 180");
    }
    Station station{*lat, *lon, 0.0};
    // With only two parts the height stays 0.
    if (parts.size() == 3) {
        const auto height = number(parts[2]);
        if (!height || *height < kLowestHeightM || *height > kHighestHeightM) {
            return failure("height must be metres from -500 to 9000");
        }
        station.heightM = *height;
    }
    return {station, ""};
}

Vector3 stationEcefKm(const Station& station) {
    const double lat = station.latitudeDeg * kRadPerDeg;
    const double lon = station.longitudeDeg * kRadPerDeg;
    const double heightKm = station.heightM / 1000.0;
    const double sinLat = std::sin(lat);
    // Prime-vertical radius of curvature N = a/√(1 − e² sin² lat), equal to a at the equator. The
    // z term uses N(1 − e²) because the ellipsoid is flattened at the poles.
    const double primeVerticalKm =
        wgs84::kEquatorialRadiusKm / std::sqrt(1.0 - wgs84::kEccentricitySq * sinLat * sinLat);
    return {(primeVerticalKm + heightKm) * std::cos(lat) * std::cos(lon),
            (primeVerticalKm + heightKm) * std::cos(lat) * std::sin(lon),
            (primeVerticalKm * (1.0 - wgs84::kEccentricitySq) + heightKm) * sinLat};
}

Vector3 temeToEcef(const Vector3& teme, double gmstRad) {
    return rotateToEarthFixed(teme, gmstRad);
}

StationFrame::StationFrame(const Station& station) : positionEcefKm(stationEcefKm(station)) {
    const double lat = station.latitudeDeg * kRadPerDeg;
    const double lon = station.longitudeDeg * kRadPerDeg;
    const double sinLat = std::sin(lat), cosLat = std::cos(lat);
    const double sinLon = std::sin(lon), cosLon = std::cos(lon);
    // Unit vectors of the local horizon at the geodetic latitude and longitude. Up is the
    // ellipsoid normal, not the direction from the earth's centre.
    eastUnit = {-sinLon, cosLon, 0.0};
    northUnit = {-sinLat * cosLon, -sinLat * sinLon, cosLat};
    upUnit = {cosLat * cosLon, cosLat * sinLon, sinLat};
}

double StationFrame::elevationDeg(const Vector3& satelliteEcefKm) const {
    const Vector3 rangeKm = satelliteEcefKm - positionEcefKm;
    // The clamp keeps rounding from pushing the sine just past ±1, which would make asin return
    // NaN.
    return std::asin(std::clamp(dot(rangeKm, upUnit) / norm(rangeKm), -1.0, 1.0)) / kRadPerDeg;
}

LookAngles StationFrame::look(const TemeState& teme, double unixTimeS) const {
    const double gmstRad = greenwichMeanSiderealRad(julianDateFromUnix(unixTimeS));
    const Vector3 satelliteEcefKm = rotateToEarthFixed(teme.positionKm, gmstRad);
    // Velocity relative to the rotating earth: v_fixed = R v_teme - omega x r_fixed.
    const Vector3 earthRotationRadPerS{0.0, 0.0, wgs84::kEarthRotationRadPerS};
    // The station is fixed in this frame, so the satellite's velocity relative to the rotating
    // earth is also its velocity relative to the station.
    const Vector3 velocityEcefKmPerS = rotateToEarthFixed(teme.velocityKmPerS, gmstRad) -
                                       cross(earthRotationRadPerS, satelliteEcefKm);
    const Vector3 rangeEcefKm = satelliteEcefKm - positionEcefKm;
    const double eastKm = dot(rangeEcefKm, eastUnit);
    const double northKm = dot(rangeEcefKm, northUnit);
    const double upKm = dot(rangeEcefKm, upUnit);

    LookAngles look;
    look.rangeKm = norm(rangeEcefKm);
    // atan2(east, north) runs from −180 to 180, clockwise from north. A value of −90 becomes 270,
    // due west.
    double azimuthDeg = std::atan2(eastKm, northKm) / kRadPerDeg;
    if (azimuthDeg < 0.0) azimuthDeg += 360.0;
    look.azimuthDeg = azimuthDeg;
    look.elevationDeg = std::atan2(upKm, std::hypot(eastKm, northKm)) / kRadPerDeg;
    // The relative velocity projected onto the line of sight. It is positive when the satellite
    // moves away.
    look.rangeRateKmPerS = dot(rangeEcefKm, velocityEcefKmPerS) / look.rangeKm;
    return look;
}

LookAngles lookAngles(const Station& station, const TemeState& teme, double unixTimeS) {
    // Works out the station's position and axes again on each call. StationFrame keeps them for
    // many look-ups.
    return StationFrame(station).look(teme, unixTimeS);
}

}  // namespace orbctl::orbit
