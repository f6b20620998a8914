#include "orbit/satellite_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orbctl::orbit {
namespace {

constexpr double kRadPerDeg = std::numbers::pi / 180.0;
constexpr double kEarthRotationRadPerS = 7.292115146706979e-5;
constexpr double kEarthMuKm3PerS2 = 398600.8;
// Crossings are refined to this (well inside the one second promised).
constexpr double kCrossingToleranceS = 0.01;
// The highest point is refined to this.
constexpr double kExtremumToleranceS = 0.2;
// How far past the window's end LOS is searched for.
constexpr double kLosSearchS = 86400.0;
// Longest and shortest steps between samples.
constexpr double kLongestStepS = 3600.0;
constexpr double kShortestFineStepS = 5.0;
constexpr double kLongestFineStepS = 60.0;
// Margins on the geometric bounds: the ellipsoid's normal differs from the geocentric
// direction by under 0.2 degrees; the elements drift over the days searched.
constexpr double kAngleMarginRad = 1.0 * kRadPerDeg;
constexpr double kRadiusMargin = 1.05;
constexpr double kRateMargin = 1.1;
constexpr double kRateFloorRadPerS = 2e-6;
constexpr double kWgs84EquatorialRadiusKm = 6378.137;
constexpr double kWgs84PolarRadiusKm = 6356.752;

// The largest central angle at which a satellite at radius r is at elevation e or more,
// seen from a point at radius rho on a sphere.
double visibleCentralAngleRad(double rhoKm, double rKm, double elevationRad) {
    const double c = rhoKm / rKm * std::cos(elevationRad);
    return std::acos(std::clamp(c, -1.0, 1.0)) - elevationRad;
}

}  // namespace

struct SatelliteView::Sample {
    double unixTimeS = 0.0;
    ModelError error = ModelError::None;
    LookAngles look;
    double centralAngleRad = 0.0;
};

SatelliteView::SatelliteView(const TleSet& set, const Station& station, double minElevationDeg)
    : set_(set),
      station_(station),
      minElevationDeg_(minElevationDeg),
      model_(set.meanElements()),
      epochUnixTimeS_(set.epochUnixTimeS()) {
    const Vector3 stationKm = stationEcefKm(station);
    stationUnitEcef_ = (1.0 / norm(stationKm)) * stationKm;
    if (model_.setupError() != ModelError::None) return;

    const double minElevationRad = minElevationDeg * kRadPerDeg;
    const double perigeeKm = model_.perigeeRadiusKm();
    const double apogeeKm = model_.apogeeRadiusKm();
    visibleAngleRad_ =
        visibleCentralAngleRad(kWgs84PolarRadiusKm, apogeeKm * kRadiusMargin, minElevationRad) +
        kAngleMarginRad;
    surelyUpAngleRad_ = perigeeKm / kRadiusMargin > kWgs84EquatorialRadiusKm
                            ? visibleCentralAngleRad(kWgs84EquatorialRadiusKm,
                                                     perigeeKm / kRadiusMargin, minElevationRad) -
                                  kAngleMarginRad
                            : -1.0;

    // The direction's turning rate in the earth-fixed frame: |w_orbit - w_earth| with the
    // orbit's rate between apogee and perigee and the angle between the two axes the
    // inclination.
    const double semiLatusKm = 2.0 * perigeeKm * apogeeKm / (perigeeKm + apogeeKm);
    const double angularMomentumKm2PerS = std::sqrt(kEarthMuKm3PerS2 * semiLatusKm);
    const double cosI = std::cos(set.inclinationDeg * kRadPerDeg);
    auto relativeRate = [&](double radiusKm) {
        const double w = angularMomentumKm2PerS / (radiusKm * radiusKm);
        const double sq = w * w + kEarthRotationRadPerS * kEarthRotationRadPerS -
                          2.0 * w * kEarthRotationRadPerS * cosI;
        return std::sqrt(std::max(sq, 0.0));
    };
    angularRateRadPerS_ =
        std::max(relativeRate(perigeeKm / kRadiusMargin), relativeRate(apogeeKm * kRadiusMargin)) *
            kRateMargin +
        kRateFloorRadPerS;
    fineStepS_ =
        std::clamp(model_.periodMinutes() * 60.0 / 200.0, kShortestFineStepS, kLongestFineStepS);
}

SatelliteView::Sample SatelliteView::sample(double unixTimeS) const {
    Sample s;
    s.unixTimeS = unixTimeS;
    const Propagation p = model_.propagate((unixTimeS - epochUnixTimeS_) / 60.0);
    s.error = p.error;
    if (p.error != ModelError::None) return s;
    s.look = lookAngles(station_, p.teme, unixTimeS);
    const Vector3 satelliteKm = temeToEcefKm(p.teme.positionKm, unixTimeS);
    const double cosAngle = dot(satelliteKm, stationUnitEcef_) / norm(satelliteKm);
    s.centralAngleRad = std::acos(std::clamp(cosAngle, -1.0, 1.0));
    return s;
}

Look SatelliteView::lookAt(double unixTimeS) const {
    const Sample s = sample(unixTimeS);
    return {s.error, s.look};
}

bool SatelliteView::isUp(double unixTimeS) const {
    const Sample s = sample(unixTimeS);
    return s.error == ModelError::None && margin(s) >= 0.0;
}

std::optional<DopplerFrequencies> SatelliteView::dopplerAt(double frequencyAtSatelliteHz,
                                                           double unixTimeS) const {
    const Sample s = sample(unixTimeS);
    if (s.error != ModelError::None) return std::nullopt;
    return dopplerFrequencies(frequencyAtSatelliteHz, s.look.rangeRateKmPerS);
}

double SatelliteView::margin(const Sample& s) const {
    return s.look.elevationDeg - minElevationDeg_;
}

// How far ahead the satellite surely stays on its side of the minimum elevation.
double SatelliteView::safeStepS(const Sample& s, bool up) const {
    double safeS = 0.0;
    if (!up && s.centralAngleRad > visibleAngleRad_) {
        safeS = (s.centralAngleRad - visibleAngleRad_) / angularRateRadPerS_;
    } else if (up && s.centralAngleRad < surelyUpAngleRad_) {
        safeS = (surelyUpAngleRad_ - s.centralAngleRad) / angularRateRadPerS_;
    }
    return std::clamp(safeS, fineStepS_, kLongestStepS);
}

// The time where the elevation crosses the minimum between two samples on either side
// (regula falsi, Illinois variant).
double SatelliteView::crossing(Sample a, Sample b) const {
    double fa = margin(a);
    double fb = margin(b);
    int side = 0;
    while (std::fabs(b.unixTimeS - a.unixTimeS) > kCrossingToleranceS) {
        double t = (a.unixTimeS * fb - b.unixTimeS * fa) / (fb - fa);
        const double lo = std::min(a.unixTimeS, b.unixTimeS);
        const double hi = std::max(a.unixTimeS, b.unixTimeS);
        if (!(t > lo && t < hi)) t = 0.5 * (lo + hi);
        const Sample c = sample(t);
        if (c.error != ModelError::None) return t;
        const double fc = margin(c);
        if (fc == 0.0) return t;
        if ((fc < 0.0) == (fa < 0.0)) {
            a = c;
            fa = fc;
            if (side == -1) fb /= 2.0;
            side = -1;
        } else {
            b = c;
            fb = fc;
            if (side == 1) fa /= 2.0;
            side = 1;
        }
        if (std::fabs(fc) < 1e-6) return t;
    }
    return 0.5 * (a.unixTimeS + b.unixTimeS);
}

// The highest (or lowest) elevation between two times, by golden-section search.
SatelliteView::Sample SatelliteView::extremum(double from, double to, bool highest) const {
    const double invPhi = (std::sqrt(5.0) - 1.0) / 2.0;
    auto better = [&](const Sample& x, const Sample& y) {
        return highest ? margin(x) > margin(y) : margin(x) < margin(y);
    };
    Sample c = sample(to - invPhi * (to - from));
    Sample d = sample(from + invPhi * (to - from));
    while (to - from > kExtremumToleranceS) {
        if (c.error != ModelError::None || d.error != ModelError::None) break;
        if (better(c, d)) {
            to = d.unixTimeS;
            d = c;
            c = sample(to - invPhi * (to - from));
        } else {
            from = c.unixTimeS;
            c = d;
            d = sample(from + invPhi * (to - from));
        }
    }
    return better(c, d) ? c : d;
}

void SatelliteView::finishPass(Pass& pass, double bestLeftS, double bestRightS) const {
    const double from = std::max(pass.aosUnixTimeS, bestLeftS);
    const double to = std::min(pass.losUnixTimeS, bestRightS);
    if (to > from) {
        const Sample top = extremum(from, to, true);
        if (top.error == ModelError::None && top.look.elevationDeg > pass.maxElevationDeg) {
            pass.maxElevationDeg = top.look.elevationDeg;
            pass.maxElevationUnixTimeS = top.unixTimeS;
        }
    }
    pass.aosAzimuthDeg = lookAt(pass.aosUnixTimeS).angles.azimuthDeg;
    pass.losAzimuthDeg = lookAt(pass.losUnixTimeS).angles.azimuthDeg;
}

PassSearch SatelliteView::passesBetween(double startUnixTimeS, double endUnixTimeS) const {
    PassSearch result;
    auto fail = [&](const Sample& s) {
        result.outcome = PassOutcome::ModelError;
        result.error = s.error;
        result.errorUnixTimeS = s.unixTimeS;
        return result;
    };
    Sample previous = sample(startUnixTimeS);
    if (previous.error != ModelError::None) return fail(previous);

    bool up = margin(previous) >= 0.0;
    Pass pass;
    // The best sample of the pass so far and the times of the samples around it.
    double bestLeftS = startUnixTimeS, bestRightS = startUnixTimeS;
    bool bestIsLatest = false;
    auto beginPass = [&](double aosS, bool inProgress) {
        pass = Pass{};
        pass.aosUnixTimeS = aosS;
        pass.inProgressAtStart = inProgress;
        pass.maxElevationDeg = -90.0;
        bestIsLatest = false;
    };
    auto consider = [&](const Sample& s, double leftS) {
        if (s.look.elevationDeg > pass.maxElevationDeg) {
            pass.maxElevationDeg = s.look.elevationDeg;
            pass.maxElevationUnixTimeS = s.unixTimeS;
            bestLeftS = leftS;
            bestRightS = s.unixTimeS;
            bestIsLatest = true;
        } else if (bestIsLatest) {
            bestRightS = s.unixTimeS;
            bestIsLatest = false;
        }
    };
    auto endPass = [&](double losS) {
        pass.losUnixTimeS = losS;
        if (bestIsLatest) bestRightS = losS;
        finishPass(pass, bestLeftS, bestRightS);
        result.passes.push_back(pass);
    };
    if (up) {
        beginPass(startUnixTimeS, true);
        consider(previous, startUnixTimeS);
    }

    std::optional<Sample> beforePrevious;
    double t = startUnixTimeS;
    for (;;) {
        const double limit = up ? endUnixTimeS + kLosSearchS : endUnixTimeS;
        if (t >= limit) break;
        const double next = std::min(t + safeStepS(previous, up), limit);
        const Sample s = sample(next);
        if (s.error != ModelError::None) return fail(s);
        const bool nowUp = margin(s) >= 0.0;
        bool split = false;
        if (nowUp != up) {
            const double at = up ? crossing(s, previous) : crossing(previous, s);
            if (!up) {
                if (at >= endUnixTimeS) break;
                beginPass(at, false);
                consider(s, at);
            } else {
                endPass(at);
            }
            up = nowUp;
        } else if (beforePrevious && s.unixTimeS - beforePrevious->unixTimeS <= 2.5 * fineStepS_) {
            // Three close samples with the middle one highest (or lowest) may hide a brief
            // crossing pair between them: look at the extremum.
            const double a = margin(*beforePrevious), b = margin(previous), c = margin(s);
            const bool peak = !up && b > a && b > c;
            const bool dip = up && b < a && b < c;
            if (peak || dip) {
                const Sample x = extremum(beforePrevious->unixTimeS, s.unixTimeS, peak);
                if (x.error == ModelError::None && (margin(x) >= 0.0) != up) {
                    if (peak) {
                        const double aos = crossing(*beforePrevious, x);
                        if (aos < endUnixTimeS) {
                            beginPass(aos, false);
                            consider(x, aos);
                            endPass(crossing(s, x));
                        }
                    } else {
                        endPass(crossing(x, *beforePrevious));
                        beginPass(crossing(x, s), false);
                        split = true;
                    }
                }
            }
            if (up) consider(s, split ? pass.aosUnixTimeS : previous.unixTimeS);
        } else if (up) {
            consider(s, previous.unixTimeS);
        }
        beforePrevious = previous;
        previous = s;
        t = next;
    }
    if (up) {
        if (pass.inProgressAtStart && result.passes.empty()) {
            result.outcome = PassOutcome::NeverSets;
            return result;
        }
        pass.losBeyondSearch = true;
        endPass(t);
    }
    return result;
}

std::optional<Pass> SatelliteView::nextPass(double fromUnixTimeS, double horizonS) const {
    const PassSearch search = passesBetween(fromUnixTimeS, fromUnixTimeS + horizonS);
    if (search.passes.empty()) return std::nullopt;
    return search.passes.front();
}

}  // namespace orbctl::orbit
