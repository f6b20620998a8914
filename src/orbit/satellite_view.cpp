#include "orbit/satellite_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "orbit/orbit_time.h"

namespace orbctl::orbit {
namespace {

constexpr double kRadPerDeg = std::numbers::pi / 180.0;
constexpr double kEarthRotationRadPerS = 7.292115146706979e-5;
constexpr double kEarthMuKm3PerS2 = 398600.8;
// Crossings are refined to this (well inside the second promised).
constexpr double kCrossingToleranceS = 0.01;
// Far more steps than a crossing takes (the Illinois steps converge within a few dozen):
// a bound, so that no set, however odd, keeps the search going.
constexpr int kMostCrossingSteps = 200;
// The highest point is refined to this (near the zenith the elevation changes by about
// a degree a second).
constexpr double kExtremumToleranceS = 0.05;
constexpr int kMostExtremumSteps = 40;
// How far past the window's end LOS is searched for.
constexpr double kLosSearchS = 86400.0;
// Longest step between samples, and the range of the fine step near and inside passes
// (a fraction of the orbital period).
constexpr double kLongestStepS = 3600.0;
constexpr double kShortestFineStepS = 5.0;
constexpr double kLongestFineStepS = 60.0;
constexpr double kFineStepsPerPeriod = 150.0;
// Below this perigee height the step is at most a fraction of the period.
constexpr double kDecayingPerigeeHeightKm = 300.0;
constexpr double kDecayingStepsPerPeriod = 20.0;
// Margins on the geometric bounds: the ellipsoid's normal differs from the geocentric
// direction by under 0.2 degrees; the elements move the orbit over the days searched.
constexpr double kAngleMarginRad = 0.3 * kRadPerDeg;
constexpr double kRadiusMarginFraction = 0.01;
constexpr double kRadiusMarginKm = 50.0;
constexpr double kRateMargin = 1.05;
constexpr double kRateFloorRadPerS = 2e-6;
// The station's distance from the earth's centre lies between these (WGS-84 polar radius,
// equatorial radius plus the highest station allowed).
constexpr double kNearestStationRadiusKm = 6356.752 - 0.5;
constexpr double kFarthestStationRadiusKm = 6378.137 + 9.0;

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
    double elevationDeg = 0.0;
    double centralAngleRad = 0.0;  // between the station's and the satellite's directions
};

SatelliteView::SatelliteView(const TleSet& set, const Station& station, double minElevationDeg)
    : set_(set),
      station_(station),
      frame_(station),
      minElevationDeg_(minElevationDeg),
      model_(set.meanElements()),
      epochUnixTimeS_(set.epochUnixTimeS()) {
    stationUnitEcef_ = (1.0 / norm(frame_.positionEcefKm)) * frame_.positionEcefKm;
    if (model_.setupError() != ModelError::None) return;

    const double minElevationRad = minElevationDeg * kRadPerDeg;
    const double perigeeKm = model_.perigeeRadiusKm();
    const double apogeeKm = model_.apogeeRadiusKm();
    const double highestKm = apogeeKm * (1.0 + kRadiusMarginFraction) + kRadiusMarginKm;
    const double lowestKm = perigeeKm * (1.0 - kRadiusMarginFraction) - kRadiusMarginKm;
    visibleAngleRad_ = visibleCentralAngleRad(kNearestStationRadiusKm, highestKm, minElevationRad) +
                       kAngleMarginRad;
    surelyUpAngleRad_ =
        lowestKm > kFarthestStationRadiusKm
            ? visibleCentralAngleRad(kFarthestStationRadiusKm, lowestKm, minElevationRad) -
                  kAngleMarginRad
            : -1.0;

    // The direction's turning rate in the earth-fixed frame: |w_orbit - w_earth|, with the
    // orbit's rate between its apogee and perigee values and the inclination between the
    // two axes.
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
        std::max(relativeRate(std::max(lowestKm, 1.0)), relativeRate(highestKm)) * kRateMargin +
        kRateFloorRadPerS;
    fineStepS_ = std::clamp(model_.periodMinutes() * 60.0 / kFineStepsPerPeriod, kShortestFineStepS,
                            kLongestFineStepS);
    // A satellite about to decay fails the model only around perigee at first: look often
    // enough not to step over those minutes.
    longestStepS_ = kLongestStepS;
    if (perigeeKm - kFarthestStationRadiusKm < kDecayingPerigeeHeightKm) {
        longestStepS_ = model_.periodMinutes() * 60.0 / kDecayingStepsPerPeriod;
    }
}

SatelliteView::Sample SatelliteView::sample(double unixTimeS) const {
    Sample s;
    s.unixTimeS = unixTimeS;
    const Propagation p = model_.propagate((unixTimeS - epochUnixTimeS_) / 60.0);
    s.error = p.error;
    if (p.error != ModelError::None) return s;
    const double gmstRad = greenwichMeanSiderealRad(julianDateFromUnix(unixTimeS));
    const Vector3 satelliteKm = temeToEcef(p.teme.positionKm, gmstRad);
    s.elevationDeg = frame_.elevationDeg(satelliteKm);
    const double cosAngle = dot(satelliteKm, stationUnitEcef_) / norm(satelliteKm);
    s.centralAngleRad = std::acos(std::clamp(cosAngle, -1.0, 1.0));
    return s;
}

Look SatelliteView::lookAt(double unixTimeS) const {
    Look look;
    const Propagation p = model_.propagate((unixTimeS - epochUnixTimeS_) / 60.0);
    look.error = p.error;
    if (p.error == ModelError::None) look.angles = frame_.look(p.teme, unixTimeS);
    return look;
}

bool SatelliteView::isUp(double unixTimeS) const {
    const Sample s = sample(unixTimeS);
    return s.error == ModelError::None && margin(s) >= 0.0;
}

std::optional<DopplerFrequencies> SatelliteView::dopplerAt(double frequencyAtSatelliteHz,
                                                           double unixTimeS) const {
    const Look look = lookAt(unixTimeS);
    if (look.error != ModelError::None) return std::nullopt;
    return dopplerFrequencies(frequencyAtSatelliteHz, look.angles.rangeRateKmPerS);
}

double SatelliteView::margin(const Sample& s) const {
    return s.elevationDeg - minElevationDeg_;
}

// How far ahead the satellite surely stays on its side of the minimum elevation.
double SatelliteView::safeStepS(const Sample& s, bool up) const {
    double safeS = 0.0;
    if (!up && s.centralAngleRad > visibleAngleRad_) {
        safeS = (s.centralAngleRad - visibleAngleRad_) / angularRateRadPerS_;
    } else if (up && s.centralAngleRad < surelyUpAngleRad_) {
        safeS = (surelyUpAngleRad_ - s.centralAngleRad) / angularRateRadPerS_;
    }
    return std::clamp(safeS, fineStepS_, std::max(fineStepS_, longestStepS_));
}

// The time where the elevation crosses the minimum between two samples on either side of
// it (regula falsi, Illinois variant).
double SatelliteView::crossing(Sample a, Sample b) const {
    double fa = margin(a);
    double fb = margin(b);
    int side = 0;
    for (int step = 0;
         step < kMostCrossingSteps && std::fabs(b.unixTimeS - a.unixTimeS) > kCrossingToleranceS;
         ++step) {
        double t = (a.unixTimeS * fb - b.unixTimeS * fa) / (fb - fa);
        const double lo = std::min(a.unixTimeS, b.unixTimeS);
        const double hi = std::max(a.unixTimeS, b.unixTimeS);
        if (!(t > lo && t < hi)) t = 0.5 * (lo + hi);
        const Sample c = sample(t);
        if (c.error != ModelError::None) return t;
        const double fc = margin(c);
        if (std::fabs(fc) < 1e-7) return t;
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
    }
    return 0.5 * (a.unixTimeS + b.unixTimeS);
}

// The highest (or lowest) elevation between the outer two of three samples in time order
// whose middle one is the highest (lowest): parabolas through the best three, every other
// step a golden-section step into the longer side, so the bracket always shrinks (a pass
// near the zenith has a sharp top that parabolas alone approach slowly).
SatelliteView::Sample SatelliteView::extremum(Sample a, Sample b, Sample c, bool highest) const {
    constexpr double kGoldenFraction = 0.3819660112501051;
    auto value = [&](const Sample& s) { return highest ? margin(s) : -margin(s); };
    for (int step = 0; step < kMostExtremumSteps; ++step) {
        if (c.unixTimeS - a.unixTimeS < kExtremumToleranceS) break;
        const double ab = b.unixTimeS - a.unixTimeS, cb = b.unixTimeS - c.unixTimeS;
        double t = a.unixTimeS - 1.0;
        if (step % 2 == 0) {
            const double fab = value(b) - value(a), fcb = value(b) - value(c);
            const double denominator = ab * fcb - cb * fab;
            if (denominator != 0.0) {
                t = b.unixTimeS - 0.5 * (ab * ab * fcb - cb * cb * fab) / denominator;
            }
        }
        if (!(t > a.unixTimeS && t < c.unixTimeS)) {
            t = ab > -cb ? b.unixTimeS - kGoldenFraction * ab : b.unixTimeS - kGoldenFraction * cb;
        }
        // Never sample the middle point again.
        if (std::fabs(t - b.unixTimeS) < kExtremumToleranceS / 4.0) {
            t = b.unixTimeS + (ab > -cb ? -1.0 : 1.0) * kExtremumToleranceS / 4.0;
        }
        const Sample s = sample(t);
        if (s.error != ModelError::None) break;
        if (value(s) > value(b)) {
            (t < b.unixTimeS ? c : a) = b;
            b = s;
        } else {
            (t < b.unixTimeS ? a : c) = s;
        }
    }
    return b;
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

    // The pass being followed: its highest sample so far and the samples either side of it
    // (the AOS and LOS points count as samples at the minimum elevation).
    Pass pass;
    Sample left, best, right;
    bool haveBest = false, haveRight = false;
    auto atMinimum = [&](double unixTimeS) {
        Sample s;
        s.unixTimeS = unixTimeS;
        s.elevationDeg = minElevationDeg_;
        return s;
    };
    auto beginPass = [&](double aosS, bool inProgress) {
        pass = Pass{};
        pass.aosUnixTimeS = aosS;
        pass.inProgressAtStart = inProgress;
        left = atMinimum(aosS);
        haveBest = haveRight = false;
    };
    auto consider = [&](const Sample& s) {
        if (!haveBest || s.elevationDeg > best.elevationDeg) {
            if (haveBest) left = best;
            best = s;
            haveBest = true;
            haveRight = false;
        } else if (!haveRight) {
            right = s;
            haveRight = true;
        }
    };
    auto endPass = [&](const Sample& losSample) {
        pass.losUnixTimeS = losSample.unixTimeS;
        if (!haveRight) right = losSample;
        Sample top = best;
        if (left.unixTimeS < best.unixTimeS && best.unixTimeS < right.unixTimeS) {
            top = extremum(left, best, right, true);
        } else if (best.unixTimeS < right.unixTimeS) {
            // The highest sample is the first: the top lies between it and the next.
            const Sample middle = sample(0.5 * (best.unixTimeS + right.unixTimeS));
            if (middle.error == ModelError::None && middle.elevationDeg > best.elevationDeg) {
                top = extremum(best, middle, right, true);
            }
        }
        pass.maxElevationDeg = top.elevationDeg;
        pass.maxElevationUnixTimeS = top.unixTimeS;
        pass.aosAzimuthDeg = lookAt(pass.aosUnixTimeS).angles.azimuthDeg;
        pass.losAzimuthDeg = lookAt(pass.losUnixTimeS).angles.azimuthDeg;
        result.passes.push_back(pass);
    };

    bool up = margin(previous) >= 0.0;
    if (up) {
        beginPass(startUnixTimeS, true);
        consider(previous);
    }
    std::optional<Sample> beforePrevious;
    for (;;) {
        const double limit = up ? endUnixTimeS + kLosSearchS : endUnixTimeS;
        if (previous.unixTimeS >= limit) break;
        const double next = std::min(previous.unixTimeS + safeStepS(previous, up), limit);
        const Sample s = sample(next);
        if (s.error != ModelError::None) return fail(s);
        const bool nowUp = margin(s) >= 0.0;
        if (nowUp != up) {
            const double at = crossing(previous, s);
            if (up) {
                endPass(atMinimum(at));
            } else {
                if (at >= endUnixTimeS) break;
                beginPass(at, false);
                consider(s);
            }
            up = nowUp;
        } else {
            if (beforePrevious && s.unixTimeS - beforePrevious->unixTimeS <= 2.5 * fineStepS_) {
                // Three close samples with the middle one highest (lowest) may hide a brief
                // rise (dip) across the minimum between them: look at the extremum.
                const double a = margin(*beforePrevious), b = margin(previous), c = margin(s);
                const bool peak = !up && b > a && b > c;
                const bool dip = up && b < a && b < c;
                if (peak || dip) {
                    const Sample x = extremum(*beforePrevious, previous, s, peak);
                    if (x.error == ModelError::None && (margin(x) >= 0.0) != up) {
                        if (peak) {
                            const double aos = crossing(
                                previous.unixTimeS < x.unixTimeS ? previous : *beforePrevious, x);
                            if (aos < endUnixTimeS) {
                                beginPass(aos, false);
                                consider(x);
                                endPass(atMinimum(
                                    crossing(x, previous.unixTimeS > x.unixTimeS ? previous : s)));
                            }
                        } else {
                            endPass(atMinimum(crossing(
                                previous.unixTimeS < x.unixTimeS ? previous : *beforePrevious, x)));
                            beginPass(crossing(x, previous.unixTimeS > x.unixTimeS ? previous : s),
                                      false);
                            if (previous.unixTimeS > pass.aosUnixTimeS) consider(previous);
                        }
                    }
                }
            }
            if (up) consider(s);
        }
        beforePrevious = previous;
        previous = s;
    }
    if (up) {
        if (pass.inProgressAtStart && result.passes.empty()) {
            result.outcome = PassOutcome::NeverSets;
            return result;
        }
        pass.losBeyondSearch = true;
        endPass(previous);
    }
    return result;
}

std::optional<Pass> SatelliteView::nextPass(double fromUnixTimeS, double horizonS) const {
    const PassSearch search = passesBetween(fromUnixTimeS, fromUnixTimeS + horizonS);
    if (search.passes.empty()) return std::nullopt;
    return search.passes.front();
}

}  // namespace orbctl::orbit

namespace orbctl::orbit {

std::vector<TrackPoint> SatelliteView::track(const Pass& pass, double stepS) const {
    return sampleTrack(pass.aosUnixTimeS, pass.losUnixTimeS, stepS,
                       [this](double t) -> std::optional<TrackPoint> {
                           const Look look = lookAt(t);
                           if (look.error != ModelError::None) return std::nullopt;
                           return TrackPoint{t, look.angles.azimuthDeg, look.angles.elevationDeg};
                       });
}

}  // namespace orbctl::orbit
