#pragma once

namespace orbctl::orbit {

// Times in the orbit code are seconds since 1970-01-01 00:00 UTC as POSIX counts them (no
// leap seconds), named unixTimeS; UT1 is taken to be UTC (the difference stays under a
// second, well inside what the model predicts).

// The Julian date of a Unix time.
double julianDateFromUnix(double unixTimeS);
// Days since 1949 December 31 00:00 UTC (the model's epoch count) of a Unix time.
double daysSince1950FromUnix(double unixTimeS);
// The Unix time of a year (four digits) and a day of that year counted from 1.0 at its
// first midnight, as a TLE epoch gives it.
double unixTimeFromYearDay(int year, double dayOfYear);

// Greenwich mean sidereal time in radians (0 to 2 pi) at a Julian date of UT1, by the
// IAU 1982 expression the orbit model uses for its TEME frame.
double greenwichMeanSiderealRad(double julianDateUt1);

}  // namespace orbctl::orbit
