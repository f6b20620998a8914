#pragma once

#include <string_view>
#include <vector>

#include "orbit/vector3.h"

namespace orbctl::orbit {

// The mean elements the model starts from, in the units the model works in. A TLE set gives
// them (see tle.h); the mean motion is the Kozai mean motion as published.
struct MeanElements {
    double epochDaysSince1950 = 0.0;  // days from 1949 December 31 00:00 UTC
    double bstarPerEarthRadii = 0.0;  // drag term B*, 1/earth radii
    double eccentricity = 0.0;
    double inclinationRad = 0.0;
    double raanRad = 0.0;  // right ascension of the ascending node
    double argPerigeeRad = 0.0;
    double meanAnomalyRad = 0.0;
    double meanMotionRadPerMin = 0.0;
};

// The model's error codes (1 to 6 as the published model numbers them).
enum class ModelError {
    None = 0,
    MeanEccentricity = 1,       // mean eccentricity out of range (or semi-major axis < 0.95)
    MeanMotion = 2,             // mean motion not positive
    PerturbedEccentricity = 3,  // eccentricity after lunar-solar periodics out of range
    SemiLatusRectum = 4,        // semi-latus rectum negative
    Decayed = 6,                // the satellite is below the earth's surface
    // Not one of the model's codes: the equations gave no finite state (elements far
    // outside what the model was made for). A NaN never leaves the model.
    NoFiniteState = 7,
};

// A short text for an error code, e.g. "decayed".
std::string_view modelErrorText(ModelError error);

// Position and velocity in the True Equator Mean Equinox frame of the model.
struct TemeState {
    Vector3 positionKm;
    Vector3 velocityKmPerS;
};

// One propagation: the state, or an error code (and then the state is not to be used).
struct Propagation {
    ModelError error = ModelError::None;
    TemeState teme;
};

// SGP4 for periods under 225 minutes, SDP4 (lunar-solar terms and the 12 h and 24 h
// geopotential resonances) above, with the WGS-72 constants the model was fitted with, in
// the form revised in 2006 ("Revisiting Spacetrack Report #3"). Propagation is a pure
// function of the time since epoch: the resonance integrator walks from the epoch in fixed
// half-day steps, and the model keeps each step it has walked, so a later propagation takes
// up the walk at the nearest kept step with the very same figures (a propagation years from
// the epoch costs what one days from it does). Not to be shared between threads.
class Sgp4Model {
  public:
    explicit Sgp4Model(const MeanElements& elements);

    // The error found while setting up (then every propagation returns it too).
    ModelError setupError() const { return setupError_; }
    // True when the deep-space (SDP4) branch is used.
    bool deepSpace() const { return deepSpace_; }
    // The period from the recovered mean motion, in minutes.
    double periodMinutes() const;
    // Perigee and apogee radii from the recovered mean elements at epoch, in km.
    double perigeeRadiusKm() const;
    double apogeeRadiusKm() const;

    // The state at a time measured from the epoch of the elements, in minutes.
    Propagation propagate(double minutesSinceEpoch) const;

  private:
    struct SecularState;
    struct LunarSolarBody {
        // Coefficients of the long-period terms in e, i, L, (g+h) and h for one body.
        double e2 = 0, e3 = 0, i2 = 0, i3 = 0, l2 = 0, l3 = 0, l4 = 0;
        double gh2 = 0, gh3 = 0, gh4 = 0, h2 = 0, h3 = 0;
        double meanAnomalyAtEpochRad = 0, meanMotionRadPerMin = 0, eccentricity = 0;
    };
    struct Periodics {
        double eccentricity = 0, inclinationRad = 0, meanLongitudeRad = 0, perigeeRad = 0,
               nodeRad = 0;
    };

    void setUpNearEarth(const MeanElements& elements);
    void setUpDeepSpace(const MeanElements& elements);
    Periodics lunarSolarPeriodics(double minutesSinceEpoch) const;
    // False when the time is beyond the walk's reach (not a finite time within centuries).
    bool integrateResonance(double minutesSinceEpoch, SecularState& state) const;

    ModelError setupError_ = ModelError::None;
    bool deepSpace_ = false;
    bool simplifiedDrag_ = false;

    // Epoch elements (recovered mean motion, un-Kozai'd).
    double eccentricity0_ = 0, inclination0Rad_ = 0, raan0Rad_ = 0, argPerigee0Rad_ = 0,
           meanAnomaly0Rad_ = 0, meanMotion0RadPerMin_ = 0, semiMajorAxis0Er_ = 0;
    double bstar_ = 0;
    double cosInclination0_ = 0, sinInclination0_ = 0;

    // Secular rates and drag coefficients.
    double meanAnomalyRate_ = 0, argPerigeeRate_ = 0, raanRate_ = 0;
    double c1_ = 0, c4_ = 0, c5_ = 0, d2_ = 0, d3_ = 0, d4_ = 0;
    double t2Coefficient_ = 0, t3Coefficient_ = 0, t4Coefficient_ = 0, t5Coefficient_ = 0;
    double argPerigeeDragCoefficient_ = 0, meanAnomalyDragCoefficient_ = 0,
           raanDragCoefficient_ = 0;
    double eta_ = 0, initialDragFactor_ = 0, sinMeanAnomaly0_ = 0;
    double longPeriodLCoefficient_ = 0, longPeriodAyCoefficient_ = 0;
    double threeCos2Minus1_ = 0, oneMinusCos2_ = 0, sevenCos2Minus1_ = 0;

    // Deep space: lunar-solar terms, secular rates from the sun and moon, resonance.
    LunarSolarBody sun_, moon_;
    double greenwichSiderealAtEpochRad_ = 0;
    double eccentricityRateDs_ = 0, inclinationRateDs_ = 0, meanAnomalyRateDs_ = 0,
           argPerigeeRateDs_ = 0, raanRateDs_ = 0;
    int resonance_ = 0;  // 0 none, 1 one day (synchronous), 2 half day
    double del1_ = 0, del2_ = 0, del3_ = 0;
    double d2201_ = 0, d2211_ = 0, d3210_ = 0, d3222_ = 0, d4410_ = 0, d4422_ = 0, d5220_ = 0,
           d5232_ = 0, d5421_ = 0, d5433_ = 0;
    double resonanceLongitude0Rad_ = 0, resonanceRateOffset_ = 0;
    // The resonance walk's state at each whole step from the epoch, forwards and backwards
    // in time (index 0 is the epoch): a cache that never changes a result.
    struct ResonanceStep {
        double longitudeRad = 0, meanMotionRadPerMin = 0;
    };
    mutable std::vector<ResonanceStep> forwardSteps_, backwardSteps_;
};

}  // namespace orbctl::orbit
