#include "orbit/orbit_time.h"

#include <cmath>
#include <numbers>

namespace orbctl::orbit {
namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kJulianDateOfUnixEpoch = 2440587.5;
// Julian date of 1949 December 31 00:00, day 0 of the model's epoch count.
constexpr double kJulianDateOf1950Day0 = 2433281.5;
constexpr double kJulianDateJ2000 = 2451545.0;
constexpr double kDaysPerJulianCentury = 36525.0;

// Days from 1970-01-01 to January 1 of a year of the Gregorian calendar.
long daysFromUnixEpochToYear(int year) {
    // Count days from 0000-03-01 to avoid the leap day inside the year.
    auto daysFromCivil = [](long y, long m, long d) {
        y -= m <= 2 ? 1 : 0;
        const long era = (y >= 0 ? y : y - 399) / 400;
        const long yearOfEra = y - era * 400;
        const long dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
        return era * 146097 + dayOfEra - 719468;
    };
    return daysFromCivil(year, 1, 1);
}

}  // namespace

double julianDateFromUnix(double unixTimeS) {
    return kJulianDateOfUnixEpoch + unixTimeS / kSecondsPerDay;
}

double daysSince1950FromUnix(double unixTimeS) {
    return (kJulianDateOfUnixEpoch - kJulianDateOf1950Day0) + unixTimeS / kSecondsPerDay;
}

double unixTimeFromYearDay(int year, double dayOfYear) {
    const double days = static_cast<double>(daysFromUnixEpochToYear(year)) + (dayOfYear - 1.0);
    return days * kSecondsPerDay;
}

double greenwichMeanSiderealRad(double julianDateUt1) {
    const double centuriesUt1 = (julianDateUt1 - kJulianDateJ2000) / kDaysPerJulianCentury;
    // The expression gives sidereal seconds; 240 seconds of time are one degree.
    const double siderealS = -6.2e-6 * centuriesUt1 * centuriesUt1 * centuriesUt1 +
                             0.093104 * centuriesUt1 * centuriesUt1 +
                             (876600.0 * 3600.0 + 8640184.812866) * centuriesUt1 + 67310.54841;
    const double twoPi = 2.0 * std::numbers::pi;
    double angleRad = std::fmod(siderealS * (std::numbers::pi / 180.0) / 240.0, twoPi);
    if (angleRad < 0.0) angleRad += twoPi;
    return angleRad;
}

}  // namespace orbctl::orbit
