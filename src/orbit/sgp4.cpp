/*
 * Propagates a satellite's mean orbital elements to a position in km and a velocity in km/s in the
 * TEME frame at any number of minutes from the element epoch, forwards or backwards. The
 * constructor runs setUpNearEarth, then setUpDeepSpace for periods of 225 minutes or more, then
 * one trial propagate(0.0) whose error becomes setupError_; from then on propagate returns that
 * error at once. Each propagate applies secular gravity and drag, then, for deep-space orbits,
 * lunar-solar secular rates, the resonance integration and the lunar-solar periodics. It then
 * applies the long-period terms, solves Kepler's equation and adds the short-period terms. The
 * resonance integrator keeps its whole steps in forwardSteps_ and backwardSteps_, so these change
 * across calls even though propagate is const.
 */
#include "orbit/sgp4.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "orbit/orbit_time.h"

namespace orbctl::orbit {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kTwoThirds = 2.0 / 3.0;

// The WGS-72 figures the model was fitted with (not WGS-84, which the station uses).
namespace wgs72 {
constexpr double kEarthRadiusKm = 6378.135;
constexpr double kMuKm3PerS2 = 398600.8;
constexpr double kJ2 = 0.001082616;
constexpr double kJ3 = -0.00000253881;
constexpr double kJ4 = -0.00000165597;
}  // namespace wgs72

// sqrt(mu) in earth radii^1.5 per minute.
const double kKe = 60.0 / std::sqrt(wgs72::kEarthRadiusKm * wgs72::kEarthRadiusKm *
                                    wgs72::kEarthRadiusKm / wgs72::kMuKm3PerS2);
// Used by the drag coefficient c3 and by both long-period coefficients, in setUpNearEarth and
// again in propagate for deep-space orbits.
constexpr double kJ3OverJ2 = wgs72::kJ3 / wgs72::kJ2;
// Velocity unit of the model (earth radii per minute, times ke) in km/s.
const double kVelocityKmPerS = wgs72::kEarthRadiusKm * kKe / 60.0;

// Density function parameters: q0 = 120 km and s0 = 78 km above the surface.
constexpr double kS0Er = 78.0 / wgs72::kEarthRadiusKm + 1.0;
// The default (q0 - s)^4 in earth radii, with 120 - 78 = 42 km. setUpNearEarth replaces it with a
// lower-s value for perigee heights under 156 km.
const double kQ0MinusS0Pow4 = std::pow((120.0 - 78.0) / wgs72::kEarthRadiusKm, 4.0);

// Periods from this length on take the deep-space branch.
constexpr double kDeepSpacePeriodMinutes = 225.0;
// Below this perigee height in km the drag terms are simplified.
constexpr double kSimplifiedDragPerigeeKm = 220.0;
// Guard for the 1/(1 + cos i) factor at i = 180 degrees.
constexpr double kRetrogradeGuard = 1.5e-12;

// Lunar-solar constants of the deep-space theory.
constexpr double kSunMeanMotionRadPerMin = 1.19459e-5;
constexpr double kMoonMeanMotionRadPerMin = 1.5835218e-4;
constexpr double kSunEccentricity = 0.01675;
constexpr double kMoonEccentricity = 0.05490;
constexpr double kSunCoefficient = 2.9864797e-6;
constexpr double kMoonCoefficient = 4.7968065e-7;
constexpr double kSinEclipticObliquity = 0.39785416;
constexpr double kCosEclipticObliquity = 0.91744867;
constexpr double kCosSunPerigee = 0.1945905;
constexpr double kSinSunPerigee = -0.98088458;
// Inclinations within this of 0 or 180 degrees drop the 1/sin i node terms.
constexpr double kSmallInclinationRad = 5.2359877e-2;
// Below this inclination the periodics are applied to the node the Lyddane way.
constexpr double kLyddaneInclinationRad = 0.2;

// Resonance constants: earth rotation in rad/min and the integrator's step in minutes.
constexpr double kEarthRotationRadPerMin = 4.37526908801129966e-3;
// The integrator moves the resonant longitude and mean motion in whole steps of this length. A
// second-order Taylor expansion covers what is left, which is always under one step.
constexpr double kResonanceStepMinutes = 720.0;
constexpr double kResonanceHalfStepSquared = 259200.0;  // step^2 / 2
// The farthest the resonance walk goes from the epoch (two centuries, as far as a TLE's
// epoch can be from any time the program is asked about), and the steps it keeps.
constexpr double kFarthestResonanceMinutes = 200.0 * 366.0 * 1440.0;
// The farthest allowed time needs 105,408,000 / 720 = 146,400 steps, which is below this cap, so
// every step of an allowed walk can be kept.
constexpr std::size_t kMostKeptResonanceSteps = 160000;
// Amplitudes and phase angles of the resonance terms. kQ and kFasx feed the one-day case, and
// kRoot and kG feed the half-day case.
constexpr double kQ22 = 1.7891679e-6, kQ31 = 2.1460748e-6, kQ33 = 2.2123015e-7;
constexpr double kRoot22 = 1.7891679e-6, kRoot32 = 3.7393792e-7, kRoot44 = 7.3636953e-9,
                 kRoot52 = 1.1428639e-7, kRoot54 = 2.1765803e-9;
constexpr double kFasx2 = 0.13130908, kFasx4 = 2.8843198, kFasx6 = 0.37448087;
constexpr double kG22 = 5.7686396, kG32 = 0.95240898, kG44 = 1.8014998, kG52 = 1.0508330,
                 kG54 = 4.4108898;

}  // namespace

// Each enumerator maps to a fixed text. The return after the switch covers a value outside the
// enumerators, such as an integer cast to ModelError.
std::string_view modelErrorText(ModelError error) {
    switch (error) {
        case ModelError::None:
            return "no error";
        case ModelError::MeanEccentricity:
            return "mean eccentricity out of range";
        case ModelError::MeanMotion:
            return "mean motion not positive";
        case ModelError::PerturbedEccentricity:
            return "perturbed eccentricity out of range";
        case ModelError::SemiLatusRectum:
            return "semi-latus rectum negative";
        case ModelError::Decayed:
            return "decayed";
        case ModelError::NoFiniteState:
            return "no finite state";
    }
    return "unknown error";
}

// The mean elements after the secular and resonance terms at one time.
struct Sgp4Model::SecularState {
    // propagate fills this from the epoch elements and their secular rates. For resonant orbits
    // integrateResonance then overwrites the mean anomaly and the mean motion.
    double eccentricity = 0, inclinationRad = 0, raanRad = 0, argPerigeeRad = 0, meanAnomalyRad = 0,
           meanMotionRadPerMin = 0;
};

// The order is required: setUpDeepSpace reads the recovered mean motion, the J2/J4 secular rates
// and the sidereal angle that setUpNearEarth stores. propagate(0.0) runs while setupError_ is
// still None, so it exercises the whole model at the epoch, and any error it meets becomes the
// permanent setup error.
Sgp4Model::Sgp4Model(const MeanElements& elements) {
    setUpNearEarth(elements);
    if (setupError_ == ModelError::None && deepSpace_) setUpDeepSpace(elements);
    if (setupError_ == ModelError::None) setupError_ = propagate(0.0).error;
}

// Uses the recovered Brouwer mean motion, not the value given in the elements. For example, n0 =
// 0.0628 rad/min gives about 100 minutes.
double Sgp4Model::periodMinutes() const {
    return kTwoPi / meanMotion0RadPerMin_;
}

// Distance from the earth's centre, not height: subtract the WGS-72 radius of 6378.135 km for
// height. The semi-major axis is in earth radii, hence the multiplication.
double Sgp4Model::perigeeRadiusKm() const {
    return semiMajorAxis0Er_ * (1.0 - eccentricity0_) * wgs72::kEarthRadiusKm;
}

double Sgp4Model::apogeeRadiusKm() const {
    return semiMajorAxis0Er_ * (1.0 + eccentricity0_) * wgs72::kEarthRadiusKm;
}

// Stores the epoch elements and recovers the mean motion and semi-major axis. It then derives
// every coefficient propagate uses, namely the drag terms c1, c4, c5 and d2 to d4 and the J2/J4
// secular rates. It also decides whether the orbit takes the deep-space branch and whether the
// drag terms are simplified.
void Sgp4Model::setUpNearEarth(const MeanElements& el) {
    eccentricity0_ = el.eccentricity;
    inclination0Rad_ = el.inclinationRad;
    raan0Rad_ = el.raanRad;
    argPerigee0Rad_ = el.argPerigeeRad;
    meanAnomaly0Rad_ = el.meanAnomalyRad;
    bstar_ = el.bstarPerEarthRadii;

    // Recover the Brouwer mean motion and semi-major axis from the Kozai mean motion.
    const double e0 = el.eccentricity;
    const double beta0Sq = 1.0 - e0 * e0;
    const double beta0 = std::sqrt(beta0Sq);
    const double cosI = std::cos(el.inclinationRad);
    const double cos2I = cosI * cosI;
    // Kepler's third law in model units: because ke is sqrt(mu) in earth radii^1.5 per minute, (ke
    // / n)^(2/3) is the semi-major axis in earth radii.
    const double a1 = std::pow(kKe / el.meanMotionRadPerMin, kTwoThirds);
    const double k2Term = 0.75 * wgs72::kJ2 * (3.0 * cos2I - 1.0) / (beta0 * beta0Sq);
    // Two passes: delta is first found from a1, then from the corrected a0Kozai. Dividing the
    // given mean motion by 1 + delta gives n0.
    double delta = k2Term / (a1 * a1);
    const double a0Kozai =
        a1 * (1.0 - delta * delta - delta * (1.0 / 3.0 + 134.0 * delta * delta / 81.0));
    delta = k2Term / (a0Kozai * a0Kozai);
    const double n0 = el.meanMotionRadPerMin / (1.0 + delta);
    meanMotion0RadPerMin_ = n0;
    const double a0 = std::pow(kKe / n0, kTwoThirds);
    semiMajorAxis0Er_ = a0;
    const double sinI = std::sin(el.inclinationRad);
    cosInclination0_ = cosI;
    sinInclination0_ = sinI;
    const double p0 = a0 * beta0Sq;
    const double oneMinus5Cos2 = 1.0 - 5.0 * cos2I;
    // Equals 3cos^2 i - 1, because -(1 - 5c^2) - 2c^2 = 3c^2 - 1. For a polar orbit this is -1.
    threeCos2Minus1_ = -oneMinus5Cos2 - cos2I - cos2I;
    const double perigeeEr = a0 * (1.0 - e0);

    // The sidereal angle at the epoch. The resonance set-up and integrateResonance advance it from
    // here at the earth's rotation rate.
    greenwichSiderealAtEpochRad_ = greenwichMeanSiderealRad(el.epochDaysSince1950 + 2433281.5);

    if (beta0Sq < 0.0 && n0 < 0.0) return;

    // Perigee under 220 km of height, that is perigeeEr below about 1.0345 earth radii, drops the
    // d2 to d4 and t3 to t5 terms. Deep-space orbits set this flag later as well.
    simplifiedDrag_ = perigeeEr < kSimplifiedDragPerigeeKm / wgs72::kEarthRadiusKm + 1.0;

    // The density function's s and (q0 - s)^4, lowered for low perigees.
    double s = kS0Er;
    double qMinusSPow4 = kQ0MinusS0Pow4;
    const double perigeeHeightKm = (perigeeEr - 1.0) * wgs72::kEarthRadiusKm;
    // Low perigees lower s to the perigee height minus 78 km. For example, a 130 km perigee gives
    // s = 52 km and (120 - 52) = 68 km in the fourth power. Below 98 km, s is held at 20 km.
    if (perigeeHeightKm < 156.0) {
        double sKm = perigeeHeightKm - 78.0;
        if (perigeeHeightKm < 98.0) sKm = 20.0;
        qMinusSPow4 = std::pow((120.0 - sKm) / wgs72::kEarthRadiusKm, 4.0);
        s = sKm / wgs72::kEarthRadiusKm + 1.0;
    }

    const double p0InvSq = 1.0 / (p0 * p0);
    // Both a0 and s are in earth radii measured from the centre, since s carries the +1.
    const double xi = 1.0 / (a0 - s);
    eta_ = a0 * e0 * xi;
    const double etaSq = eta_ * eta_;
    const double eEta = e0 * eta_;
    // The absolute value keeps the later pow(psiSq, 3.5) real even when eta reaches 1 or more.
    const double psiSq = std::fabs(1.0 - etaSq);
    const double coef = qMinusSPow4 * std::pow(xi, 4.0);
    const double coef1 = coef / std::pow(psiSq, 3.5);
    const double c2 =
        coef1 * n0 *
        (a0 * (1.0 + 1.5 * etaSq + eEta * (4.0 + etaSq)) +
         0.375 * wgs72::kJ2 * xi / psiSq * threeCos2Minus1_ * (8.0 + 3.0 * etaSq * (8.0 + etaSq)));
    // Every drag term scales with bstar: c1 directly, c4 and c5 through bstar_ * c4_ and bstar_ *
    // c5_ in propagate, and d2 to d4 through c1. A zero bstar therefore removes drag entirely.
    c1_ = bstar_ * c2;
    double c3 = 0.0;
    // c3 divides by e0, so near-circular orbits with e0 of 1e-4 or less leave it at zero, and with
    // it the perigee drag term.
    if (e0 > 1.0e-4) c3 = -2.0 * coef * xi * kJ3OverJ2 * n0 * sinI / e0;
    // This is sin^2 i, reused by c4 and by the short-period terms.
    oneMinusCos2_ = 1.0 - cos2I;
    c4_ = 2.0 * n0 * coef1 * a0 * beta0Sq *
          (eta_ * (2.0 + 0.5 * etaSq) + e0 * (0.5 + 2.0 * etaSq) -
           wgs72::kJ2 * xi / (a0 * psiSq) *
               (-3.0 * threeCos2Minus1_ * (1.0 - 2.0 * eEta + etaSq * (1.5 - 0.5 * eEta)) +
                0.75 * oneMinusCos2_ * (2.0 * etaSq - eEta * (1.0 + etaSq)) *
                    std::cos(2.0 * el.argPerigeeRad)));
    c5_ = 2.0 * coef1 * a0 * beta0Sq * (1.0 + 2.75 * (etaSq + eEta) + eEta * etaSq);

    // Secular rates of mean anomaly, argument of perigee and node from J2 and J4.
    const double cos4I = cos2I * cos2I;
    // The secular rates are in rad/min. The J2 term is first order, j2SqTerm is second order in
    // J2, and j4Term carries J4.
    const double j2Term = 1.5 * wgs72::kJ2 * p0InvSq * n0;
    const double j2SqTerm = 0.5 * j2Term * wgs72::kJ2 * p0InvSq;
    const double j4Term = -0.46875 * wgs72::kJ4 * p0InvSq * p0InvSq * n0;
    meanAnomalyRate_ = n0 + 0.5 * j2Term * beta0 * threeCos2Minus1_ +
                       0.0625 * j2SqTerm * beta0 * (13.0 - 78.0 * cos2I + 137.0 * cos4I);
    argPerigeeRate_ = -0.5 * j2Term * oneMinus5Cos2 +
                      0.0625 * j2SqTerm * (7.0 - 114.0 * cos2I + 395.0 * cos4I) +
                      j4Term * (3.0 - 36.0 * cos2I + 49.0 * cos4I);
    const double raanRateJ2 = -j2Term * cosI;
    raanRate_ = raanRateJ2 +
                (0.5 * j2SqTerm * (4.0 - 19.0 * cos2I) + 2.0 * j4Term * (3.0 - 7.0 * cos2I)) * cosI;
    argPerigeeDragCoefficient_ = bstar_ * c3 * std::cos(el.argPerigeeRad);
    meanAnomalyDragCoefficient_ = 0.0;
    // This divides by e0 * eta, so for e0 of 1e-4 or less the mean-anomaly drag term stays zero.
    if (e0 > 1.0e-4) meanAnomalyDragCoefficient_ = -kTwoThirds * coef * bstar_ / eEta;
    raanDragCoefficient_ = 3.5 * beta0Sq * raanRateJ2 * c1_;
    t2Coefficient_ = 1.5 * c1_;
    // At i = 180 degrees, 1 + cos i is 0. The guard puts 1.5e-12 in its place, so the coefficient
    // becomes large but stays finite.
    const double onePlusCos =
        std::fabs(cosI + 1.0) > kRetrogradeGuard ? 1.0 + cosI : kRetrogradeGuard;
    longPeriodLCoefficient_ = -0.25 * kJ3OverJ2 * sinI * (3.0 + 5.0 * cosI) / onePlusCos;
    longPeriodAyCoefficient_ = -0.5 * kJ3OverJ2 * sinI;
    // propagate subtracts this epoch value, so the mean-anomaly drag correction is exactly zero at
    // t = 0.
    initialDragFactor_ = std::pow(1.0 + eta_ * std::cos(el.meanAnomalyRad), 3.0);
    sinMeanAnomaly0_ = std::sin(el.meanAnomalyRad);
    sevenCos2Minus1_ = 7.0 * cos2I - 1.0;

    // For example, n0 below 2π/225, which is about 0.02793 rad/min, takes this branch. Deep-space
    // orbits always use the simplified drag.
    if (kTwoPi / n0 >= kDeepSpacePeriodMinutes) {
        deepSpace_ = true;
        simplifiedDrag_ = true;
    }

    // The d and t3 to t5 coefficients are set only for full drag. propagate reads them only in the
    // same case.
    if (!simplifiedDrag_) {
        const double c1Sq = c1_ * c1_;
        d2_ = 4.0 * a0 * xi * c1Sq;
        const double temp = d2_ * xi * c1_ / 3.0;
        d3_ = (17.0 * a0 + s) * temp;
        d4_ = 0.5 * temp * a0 * xi * (221.0 * a0 + 31.0 * s) * c1_;
        t3Coefficient_ = d2_ + 2.0 * c1Sq;
        t4Coefficient_ = 0.25 * (3.0 * d3_ + c1_ * (12.0 * d2_ + 10.0 * c1Sq));
        t5Coefficient_ = 0.2 * (3.0 * d4_ + 12.0 * c1_ * d3_ + 6.0 * d2_ * d2_ +
                                15.0 * c1Sq * (2.0 * d2_ + c1Sq));
    }
}

// Must run after setUpNearEarth, whose epoch elements, n0, sine and cosine of inclination, secular
// rates and sidereal angle it reads. It fills the lunar-solar periodic amplitudes, the deep-space
// secular rates and, for resonant orbits, the resonance coefficients and their starting longitude.
void Sgp4Model::setUpDeepSpace(const MeanElements& el) {
    const double e0 = eccentricity0_;
    const double n0 = meanMotion0RadPerMin_;
    const double e0Sq = e0 * e0;
    const double beta0Sq = 1.0 - e0Sq;
    const double beta0 = std::sqrt(beta0Sq);
    const double sinNode = std::sin(raan0Rad_);
    const double cosNode = std::cos(raan0Rad_);
    const double sinPerigee = std::sin(argPerigee0Rad_);
    const double cosPerigee = std::cos(argPerigee0Rad_);
    const double sinI = sinInclination0_;
    const double cosI = cosInclination0_;

    // The moon's node, inclination and perigee at the epoch (days from 1900 January 0.5).
    const double day = el.epochDaysSince1950 + 18261.5;
    // The moon's node moves back linearly with the days and is reduced by fmod. It can therefore
    // come out negative, which the sine and cosine below accept.
    const double moonNodeRad = std::fmod(4.5236020 - 9.2422029e-4 * day, kTwoPi);
    const double sinMoonNode = std::sin(moonNodeRad);
    const double cosMoonNode = std::cos(moonNodeRad);
    // The cosine of the moon's inclination to the equator varies with its node, and sinMoonH is
    // the sine of the node of the moon's orbit on the equator.
    const double cosMoonI = 0.91375164 - 0.03568096 * cosMoonNode;
    const double sinMoonI = std::sqrt(1.0 - cosMoonI * cosMoonI);
    const double sinMoonH = 0.089683511 * sinMoonNode / sinMoonI;
    const double cosMoonH = std::sqrt(1.0 - sinMoonH * sinMoonH);
    const double moonGamma = 5.8351514 + 0.0019443680 * day;
    double moonPerigee = kSinEclipticObliquity * sinMoonNode / sinMoonI;
    const double moonY = cosMoonH * cosMoonNode + kCosEclipticObliquity * sinMoonH * sinMoonNode;
    moonPerigee = std::atan2(moonPerigee, moonY);
    moonPerigee = moonGamma + moonPerigee - moonNodeRad;
    const double cosMoonG = std::cos(moonPerigee);
    const double sinMoonG = std::sin(moonPerigee);

    // One body's geometry terms; the sun first, then the moon.
    struct BodyTerms {
        double s1, s2, s3, s4, s5, s6, s7;
        double z1, z2, z3, z11, z12, z13, z21, z22, z23, z31, z32, z33;
    };
    // Projects one body's orbit orientation onto the satellite's node, inclination and perigee.
    // This gives the z terms, which are the geometry, and the s terms, which are the strength
    // scaled by coefficient / n0.
    auto bodyTerms = [&](double cosG, double sinG, double cosBodyI, double sinBodyI, double cosH,
                         double sinH, double coefficient) {
        const double a1 = cosG * cosH + sinG * cosBodyI * sinH;
        const double a3 = -sinG * cosH + cosG * cosBodyI * sinH;
        const double a7 = -cosG * sinH + sinG * cosBodyI * cosH;
        const double a8 = sinG * sinBodyI;
        const double a9 = sinG * sinH + cosG * cosBodyI * cosH;
        const double a10 = cosG * sinBodyI;
        const double a2 = cosI * a7 + sinI * a8;
        const double a4 = cosI * a9 + sinI * a10;
        const double a5 = -sinI * a7 + cosI * a8;
        const double a6 = -sinI * a9 + cosI * a10;
        const double x1 = a1 * cosPerigee + a2 * sinPerigee;
        const double x2 = a3 * cosPerigee + a4 * sinPerigee;
        const double x3 = -a1 * sinPerigee + a2 * cosPerigee;
        const double x4 = -a3 * sinPerigee + a4 * cosPerigee;
        const double x5 = a5 * sinPerigee;
        const double x6 = a6 * sinPerigee;
        const double x7 = a5 * cosPerigee;
        const double x8 = a6 * cosPerigee;
        BodyTerms b{};
        b.z31 = 12.0 * x1 * x1 - 3.0 * x3 * x3;
        b.z32 = 24.0 * x1 * x2 - 6.0 * x3 * x4;
        b.z33 = 12.0 * x2 * x2 - 3.0 * x4 * x4;
        b.z1 = 3.0 * (a1 * a1 + a2 * a2) + b.z31 * e0Sq;
        b.z2 = 6.0 * (a1 * a3 + a2 * a4) + b.z32 * e0Sq;
        b.z3 = 3.0 * (a3 * a3 + a4 * a4) + b.z33 * e0Sq;
        b.z11 = -6.0 * a1 * a5 + e0Sq * (-24.0 * x1 * x7 - 6.0 * x3 * x5);
        b.z12 = -6.0 * (a1 * a6 + a3 * a5) +
                e0Sq * (-24.0 * (x2 * x7 + x1 * x8) - 6.0 * (x3 * x6 + x4 * x5));
        b.z13 = -6.0 * a3 * a6 + e0Sq * (-24.0 * x2 * x8 - 6.0 * x4 * x6);
        b.z21 = 6.0 * a2 * a5 + e0Sq * (24.0 * x1 * x5 - 6.0 * x3 * x7);
        b.z22 = 6.0 * (a4 * a5 + a2 * a6) +
                e0Sq * (24.0 * (x2 * x5 + x1 * x6) - 6.0 * (x4 * x7 + x3 * x8));
        b.z23 = 6.0 * a4 * a6 + e0Sq * (24.0 * x2 * x6 - 6.0 * x4 * x8);
        // The z1 to z3 values are doubled and given the beta^2 term only after z11 to z23 have
        // used the first-pass values. Both the periodic and the secular terms below read these
        // final values.
        b.z1 = b.z1 + b.z1 + beta0Sq * b.z31;
        b.z2 = b.z2 + b.z2 + beta0Sq * b.z32;
        b.z3 = b.z3 + b.z3 + beta0Sq * b.z33;
        b.s3 = coefficient / n0;
        b.s2 = -0.5 * b.s3 / beta0;
        b.s4 = b.s3 * beta0;
        b.s1 = -15.0 * e0 * b.s4;
        b.s5 = x1 * x3 + x2 * x4;
        b.s6 = x2 * x3 + x1 * x4;
        b.s7 = x2 * x4 - x1 * x3;
        return b;
    };
    const BodyTerms sun = bodyTerms(kCosSunPerigee, kSinSunPerigee, kCosEclipticObliquity,
                                    kSinEclipticObliquity, cosNode, sinNode, kSunCoefficient);
    // The last two arguments are cos and sin of (node - moon's H), by the angle-difference
    // identities. The moon's terms are therefore taken relative to the satellite's node.
    const BodyTerms moon =
        bodyTerms(cosMoonG, sinMoonG, cosMoonI, sinMoonI, cosMoonH * cosNode + sinMoonH * sinNode,
                  sinNode * cosMoonH - cosNode * sinMoonH, kMoonCoefficient);

    // Turns one body's geometry into the amplitudes of the f2, f3 and sin f terms that
    // lunarSolarPeriodics sums at each time.
    auto periodicCoefficients = [&](const BodyTerms& b, double bodyEccentricity,
                                    LunarSolarBody& out) {
        out.e2 = 2.0 * b.s1 * b.s6;
        out.e3 = 2.0 * b.s1 * b.s7;
        out.i2 = 2.0 * b.s2 * b.z12;
        out.i3 = 2.0 * b.s2 * (b.z13 - b.z11);
        out.l2 = -2.0 * b.s3 * b.z2;
        out.l3 = -2.0 * b.s3 * (b.z3 - b.z1);
        out.l4 = -2.0 * b.s3 * (-21.0 - 9.0 * e0Sq) * bodyEccentricity;
        out.gh2 = 2.0 * b.s4 * b.z32;
        out.gh3 = 2.0 * b.s4 * (b.z33 - b.z31);
        out.gh4 = -18.0 * b.s4 * bodyEccentricity;
        out.h2 = -2.0 * b.s2 * b.z22;
        out.h3 = -2.0 * b.s2 * (b.z23 - b.z21);
        out.eccentricity = bodyEccentricity;
    };
    periodicCoefficients(sun, kSunEccentricity, sun_);
    periodicCoefficients(moon, kMoonEccentricity, moon_);
    // Each body's mean anomaly at the epoch. lunarSolarPeriodics advances it linearly with the
    // mean motion set beside it.
    sun_.meanAnomalyAtEpochRad = std::fmod(6.2565837 + 0.017201977 * day, kTwoPi);
    sun_.meanMotionRadPerMin = kSunMeanMotionRadPerMin;
    moon_.meanAnomalyAtEpochRad = std::fmod(4.7199672 + 0.22997150 * day - moonGamma, kTwoPi);
    moon_.meanMotionRadPerMin = kMoonMeanMotionRadPerMin;

    // Secular rates from the sun and the moon.
    const bool nearEquatorial =
        inclination0Rad_ < kSmallInclinationRad || inclination0Rad_ > kPi - kSmallInclinationRad;
    const double sunE = sun.s1 * kSunMeanMotionRadPerMin * sun.s5;
    const double sunI = sun.s2 * kSunMeanMotionRadPerMin * (sun.z11 + sun.z13);
    const double sunL = -kSunMeanMotionRadPerMin * sun.s3 * (sun.z1 + sun.z3 - 14.0 - 6.0 * e0Sq);
    const double sunGh = sun.s4 * kSunMeanMotionRadPerMin * (sun.z31 + sun.z33 - 6.0);
    double sunH = -kSunMeanMotionRadPerMin * sun.s2 * (sun.z21 + sun.z23);
    if (nearEquatorial) sunH = 0.0;
    // The sun's node term is divided by sin i here. The moon's term is divided in the block below,
    // and neither is divided when sin i is exactly zero.
    if (sinI != 0.0) sunH = sunH / sinI;
    const double sunG = sunGh - cosI * sunH;
    // The deep-space secular rates are the sums of the sun's and the moon's contributions.
    // propagate adds them times t to the mean elements.
    eccentricityRateDs_ = sunE + moon.s1 * kMoonMeanMotionRadPerMin * moon.s5;
    inclinationRateDs_ = sunI + moon.s2 * kMoonMeanMotionRadPerMin * (moon.z11 + moon.z13);
    meanAnomalyRateDs_ =
        sunL - kMoonMeanMotionRadPerMin * moon.s3 * (moon.z1 + moon.z3 - 14.0 - 6.0 * e0Sq);
    const double moonGh = moon.s4 * kMoonMeanMotionRadPerMin * (moon.z31 + moon.z33 - 6.0);
    double moonH = -kMoonMeanMotionRadPerMin * moon.s2 * (moon.z21 + moon.z23);
    if (nearEquatorial) moonH = 0.0;
    argPerigeeRateDs_ = sunG + moonGh;
    raanRateDs_ = sunH;
    if (sinI != 0.0) {
        argPerigeeRateDs_ = argPerigeeRateDs_ - cosI / sinI * moonH;
        raanRateDs_ = raanRateDs_ + moonH / sinI;
    }

    // Geopotential resonance for one-day and half-day orbits.
    if (n0 < 0.0052359877 && n0 > 0.0034906585) resonance_ = 1;
    // A half-day resonance needs periods between about 680 and 760 minutes and an eccentricity of
    // at least 0.5. This test runs second, so it wins where both could match.
    if (n0 >= 8.26e-3 && n0 <= 9.24e-3 && e0 >= 0.5) resonance_ = 2;
    // Orbits with no resonance never call integrateResonance.
    if (resonance_ == 0) return;

    const double theta = std::fmod(greenwichSiderealAtEpochRad_, kTwoPi);
    const double aOverN = std::pow(n0 / kKe, kTwoThirds);
    const double raanRateTotal = raanRate_;
    const double argPerigeeRateTotal = argPerigeeRate_;
    if (resonance_ == 2) {
        const double cos2I = cosI * cosI;
        const double e = e0;
        const double eSq = e0Sq;
        const double eCube = e * eSq;
        // Eccentricity functions are fitted piecewise in e, with the break points at 0.65, 0.715
        // and 0.7.
        const double g201 = -0.306 - (e - 0.64) * 0.440;
        double g211, g310, g322, g410, g422, g520, g521, g532, g533;
        if (e <= 0.65) {
            g211 = 3.616 - 13.2470 * e + 16.2900 * eSq;
            g310 = -19.302 + 117.3900 * e - 228.4190 * eSq + 156.5910 * eCube;
            g322 = -18.9068 + 109.7927 * e - 214.6334 * eSq + 146.5816 * eCube;
            g410 = -41.122 + 242.6940 * e - 471.0940 * eSq + 313.9530 * eCube;
            g422 = -146.407 + 841.8800 * e - 1629.014 * eSq + 1083.4350 * eCube;
            g520 = -532.114 + 3017.977 * e - 5740.032 * eSq + 3708.2760 * eCube;
        } else {
            g211 = -72.099 + 331.819 * e - 508.738 * eSq + 266.724 * eCube;
            g310 = -346.844 + 1582.851 * e - 2415.925 * eSq + 1246.113 * eCube;
            g322 = -342.585 + 1554.908 * e - 2366.899 * eSq + 1215.972 * eCube;
            g410 = -1052.797 + 4758.686 * e - 7193.992 * eSq + 3651.957 * eCube;
            g422 = -3581.690 + 16178.110 * e - 24462.770 * eSq + 12422.520 * eCube;
            if (e > 0.715) {
                g520 = -5149.66 + 29936.92 * e - 54087.36 * eSq + 31324.56 * eCube;
            } else {
                g520 = 1464.74 - 4664.75 * e + 3763.64 * eSq;
            }
        }
        if (e < 0.7) {
            g533 = -919.22770 + 4988.6100 * e - 9064.7700 * eSq + 5542.21 * eCube;
            g521 = -822.71072 + 4568.6173 * e - 8491.4146 * eSq + 5337.524 * eCube;
            g532 = -853.66600 + 4690.2500 * e - 8624.7700 * eSq + 5341.4 * eCube;
        } else {
            g533 = -37995.780 + 161616.52 * e - 229838.20 * eSq + 109377.94 * eCube;
            g521 = -51752.104 + 218913.95 * e - 309468.16 * eSq + 146349.42 * eCube;
            g532 = -40023.880 + 170470.89 * e - 242699.48 * eSq + 115605.82 * eCube;
        }
        const double sin2I = sinI * sinI;
        const double f220 = 0.75 * (1.0 + 2.0 * cosI + cos2I);
        const double f221 = 1.5 * sin2I;
        const double f321 = 1.875 * sinI * (1.0 - 2.0 * cosI - 3.0 * cos2I);
        const double f322 = -1.875 * sinI * (1.0 + 2.0 * cosI - 3.0 * cos2I);
        const double f441 = 35.0 * sin2I * f220;
        const double f442 = 39.3750 * sin2I * sin2I;
        const double f522 = 9.84375 * sinI *
                            (sin2I * (1.0 - 2.0 * cosI - 5.0 * cos2I) +
                             0.33333333 * (-2.0 + 4.0 * cosI + 6.0 * cos2I));
        const double f523 = sinI * (4.92187512 * sin2I * (-2.0 - 4.0 * cosI + 10.0 * cos2I) +
                                    6.56250012 * (1.0 + 2.0 * cosI - 3.0 * cos2I));
        const double f542 =
            29.53125 * sinI * (2.0 - 8.0 * cosI + cos2I * (-12.0 + 8.0 * cosI + 10.0 * cos2I));
        const double f543 =
            29.53125 * sinI * (-2.0 - 8.0 * cosI + cos2I * (12.0 + 8.0 * cosI - 10.0 * cos2I));
        // Each higher degree of the geopotential multiplies the scale by one more power of aOverN,
        // and the 44 and 54 terms are doubled.
        double factor = 3.0 * n0 * n0 * aOverN * aOverN;
        double scaled = factor * kRoot22;
        d2201_ = scaled * f220 * g201;
        d2211_ = scaled * f221 * g211;
        factor = factor * aOverN;
        scaled = factor * kRoot32;
        d3210_ = scaled * f321 * g310;
        d3222_ = scaled * f322 * g322;
        factor = factor * aOverN;
        scaled = 2.0 * factor * kRoot44;
        d4410_ = scaled * f441 * g410;
        d4422_ = scaled * f442 * g422;
        factor = factor * aOverN;
        scaled = factor * kRoot52;
        d5220_ = scaled * f522 * g520;
        d5232_ = scaled * f523 * g532;
        scaled = 2.0 * factor * kRoot54;
        d5421_ = scaled * f542 * g521;
        d5433_ = scaled * f543 * g533;
        // The half-day resonant longitude is M + 2Ω - 2θ at the epoch. integrateResonance converts
        // it back with the same combination.
        resonanceLongitude0Rad_ =
            std::fmod(meanAnomaly0Rad_ + raan0Rad_ + raan0Rad_ - theta - theta, kTwoPi);
        // Holds every rate in the longitude's derivative except the integrated mean motion, so
        // that longitudeRate = meanMotion + resonanceRateOffset_.
        resonanceRateOffset_ = meanAnomalyRate_ + meanAnomalyRateDs_ +
                               2.0 * (raanRateTotal + raanRateDs_ - kEarthRotationRadPerMin) - n0;
    } else {
        // The one-day resonance uses the longitude M + Ω + ω - θ and the three terms del1 to del3.
        const double g200 = 1.0 + e0Sq * (-2.5 + 0.8125 * e0Sq);
        const double g310 = 1.0 + 2.0 * e0Sq;
        const double g300 = 1.0 + e0Sq * (-6.0 + 6.60937 * e0Sq);
        const double f220 = 0.75 * (1.0 + cosI) * (1.0 + cosI);
        const double f311 = 0.9375 * sinI * sinI * (1.0 + 3.0 * cosI) - 0.75 * (1.0 + cosI);
        double f330 = 1.0 + cosI;
        f330 = 1.875 * f330 * f330 * f330;
        const double base = 3.0 * n0 * n0 * aOverN * aOverN;
        del2_ = 2.0 * base * f220 * g200 * kQ22;
        del3_ = 3.0 * base * f330 * g300 * kQ33 * aOverN;
        del1_ = base * f311 * g310 * kQ31 * aOverN;
        resonanceLongitude0Rad_ =
            std::fmod(meanAnomaly0Rad_ + raan0Rad_ + argPerigee0Rad_ - theta, kTwoPi);
        resonanceRateOffset_ = meanAnomalyRate_ + (argPerigeeRateTotal + raanRateTotal) -
                               kEarthRotationRadPerMin + meanAnomalyRateDs_ + argPerigeeRateDs_ +
                               raanRateDs_ - n0;
    }
}

// Sums the sun's and the moon's periodic terms at a time. Each body's true anomaly is taken to
// first order as M + 2e sin M. propagate adds the sums to the elements directly.
Sgp4Model::Periodics Sgp4Model::lunarSolarPeriodics(double minutesSinceEpoch) const {
    Periodics sum;
    for (const LunarSolarBody* body : {&sun_, &moon_}) {
        const double meanAnomaly =
            body->meanAnomalyAtEpochRad + body->meanMotionRadPerMin * minutesSinceEpoch;
        const double trueAnomaly = meanAnomaly + 2.0 * body->eccentricity * std::sin(meanAnomaly);
        const double sinF = std::sin(trueAnomaly);
        const double f2 = 0.5 * sinF * sinF - 0.25;
        const double f3 = -0.5 * sinF * std::cos(trueAnomaly);
        sum.eccentricity += body->e2 * f2 + body->e3 * f3;
        sum.inclinationRad += body->i2 * f2 + body->i3 * f3;
        sum.meanLongitudeRad += body->l2 * f2 + body->l3 * f3 + body->l4 * sinF;
        sum.perigeeRad += body->gh2 * f2 + body->gh3 * f3 + body->gh4 * sinF;
        sum.nodeRad += body->h2 * f2 + body->h3 * f3;
    }
    return sum;
}

// Returns false for |t| beyond the farthest walk. The negated comparison also rejects a NaN t.
// Otherwise it sets the resonant mean anomaly and mean motion in state.
bool Sgp4Model::integrateResonance(double t, SecularState& state) const {
    if (!(std::fabs(t) <= kFarthestResonanceMinutes)) return false;
    const double theta =
        std::fmod(greenwichSiderealAtEpochRad_ + t * kEarthRotationRadPerMin, kTwoPi);
    const double n0 = meanMotion0RadPerMin_;
    // The sign of t picks the direction and the list of kept steps. t = 0 uses the backward list,
    // which then holds only the epoch entry.
    const double step = t > 0.0 ? kResonanceStepMinutes : -kResonanceStepMinutes;
    // The walk from the epoch passes every whole step up to |t| / step - 1 at least: take it
    // up at the farthest of those already kept.
    std::vector<ResonanceStep>& kept = t > 0.0 ? forwardSteps_ : backwardSteps_;
    if (kept.empty()) kept.push_back({resonanceLongitude0Rad_, n0});
    const auto surelyPassed = static_cast<std::size_t>(std::fabs(t) / kResonanceStepMinutes);
    // For example, t = 2000 min: 2000 / 720 = 2, so the walk starts at kept step 1, at 720
    // minutes. It steps to 1440, where |2000 - 1440| = 560 is under a step, and stops there.
    std::size_t index = std::min(kept.size() - 1, surelyPassed > 0 ? surelyPassed - 1 : 0);
    double longitude = kept[index].longitudeRad;
    double meanMotion = kept[index].meanMotionRadPerMin;
    double atMinutes = static_cast<double>(index) * step;
    double rateOfMeanMotion = 0.0, longitudeRate = 0.0, secondRate = 0.0;
    // Each pass evaluates the rates at the current step. The loop then stops if t is within one
    // step, and otherwise takes one second-order step.
    for (;;) {
        if (resonance_ != 2) {
            rateOfMeanMotion = del1_ * std::sin(longitude - kFasx2) +
                               del2_ * std::sin(2.0 * (longitude - kFasx4)) +
                               del3_ * std::sin(3.0 * (longitude - kFasx6));
            longitudeRate = meanMotion + resonanceRateOffset_;
            secondRate = del1_ * std::cos(longitude - kFasx2) +
                         2.0 * del2_ * std::cos(2.0 * (longitude - kFasx4)) +
                         3.0 * del3_ * std::cos(3.0 * (longitude - kFasx6));
        } else {
            // The argument of perigee is moved from the epoch to the step's time at
            // argPerigeeRate_.
            const double perigee = argPerigee0Rad_ + argPerigeeRate_ * atMinutes;
            const double twoPerigee = perigee + perigee;
            const double twoLongitude = longitude + longitude;
            rateOfMeanMotion = d2201_ * std::sin(twoPerigee + longitude - kG22) +
                               d2211_ * std::sin(longitude - kG22) +
                               d3210_ * std::sin(perigee + longitude - kG32) +
                               d3222_ * std::sin(-perigee + longitude - kG32) +
                               d4410_ * std::sin(twoPerigee + twoLongitude - kG44) +
                               d4422_ * std::sin(twoLongitude - kG44) +
                               d5220_ * std::sin(perigee + longitude - kG52) +
                               d5232_ * std::sin(-perigee + longitude - kG52) +
                               d5421_ * std::sin(perigee + twoLongitude - kG54) +
                               d5433_ * std::sin(-perigee + twoLongitude - kG54);
            longitudeRate = meanMotion + resonanceRateOffset_;
            secondRate = d2201_ * std::cos(twoPerigee + longitude - kG22) +
                         d2211_ * std::cos(longitude - kG22) +
                         d3210_ * std::cos(perigee + longitude - kG32) +
                         d3222_ * std::cos(-perigee + longitude - kG32) +
                         d5220_ * std::cos(perigee + longitude - kG52) +
                         d5232_ * std::cos(-perigee + longitude - kG52) +
                         2.0 * (d4410_ * std::cos(twoPerigee + twoLongitude - kG44) +
                                d4422_ * std::cos(twoLongitude - kG44) +
                                d5421_ * std::cos(perigee + twoLongitude - kG54) +
                                d5433_ * std::cos(-perigee + twoLongitude - kG54));
        }
        // Chain rule: the derivative of the rate of mean motion with respect to time is its
        // derivative with respect to longitude times the longitude rate.
        secondRate = secondRate * longitudeRate;
        if (std::fabs(t - atMinutes) < kResonanceStepMinutes) break;
        // A second-order Taylor step of 720 minutes. The longitude uses the mean-motion rate as
        // its second derivative.
        longitude = longitude + longitudeRate * step + rateOfMeanMotion * kResonanceHalfStepSquared;
        meanMotion = meanMotion + rateOfMeanMotion * step + secondRate * kResonanceHalfStepSquared;
        atMinutes = atMinutes + step;
        ++index;
        // Appends only the step just past the end of the list. The kept entries thus stay
        // contiguous, so entry k is always the state k steps from the epoch.
        if (index == kept.size() && kept.size() < kMostKeptResonanceSteps) {
            kept.push_back({longitude, meanMotion});
        }
    }
    // The remainder is under one step and signed like t. The same rates as the last step carry it
    // through a second-order expansion.
    const double rest = t - atMinutes;
    const double resonantMeanMotion =
        meanMotion + rateOfMeanMotion * rest + secondRate * rest * rest * 0.5;
    const double resonantLongitude =
        longitude + longitudeRate * rest + rateOfMeanMotion * rest * rest * 0.5;
    // Converts the resonant longitude back to a mean anomaly with the node and perigee already in
    // state and the sidereal angle at t.
    if (resonance_ != 1) {
        state.meanAnomalyRad = resonantLongitude - 2.0 * state.raanRad + 2.0 * theta;
    } else {
        state.meanAnomalyRad = resonantLongitude - state.raanRad - state.argPerigeeRad + theta;
    }
    state.meanMotionRadPerMin = n0 + (resonantMeanMotion - n0);
    return true;
}

// t is in minutes from the epoch. On any error result.error is set, and the position and velocity
// keep their defaults, except that Decayed still returns the computed state.
Propagation Sgp4Model::propagate(double t) const {
    Propagation result;
    if (setupError_ != ModelError::None) {
        result.error = setupError_;
        return result;
    }

    // Secular gravity and drag.
    const double meanAnomalyDf = meanAnomaly0Rad_ + meanAnomalyRate_ * t;
    const double argPerigeeDf = argPerigee0Rad_ + argPerigeeRate_ * t;
    const double raanDf = raan0Rad_ + raanRate_ * t;
    SecularState s;
    s.argPerigeeRad = argPerigeeDf;
    s.meanAnomalyRad = meanAnomalyDf;
    const double t2 = t * t;
    s.raanRad = raanDf + raanDragCoefficient_ * t2;
    // tempA shrinks the semi-major axis, tempE lowers the eccentricity and tempL advances the mean
    // anomaly, all through drag. Simplified drag keeps only their leading terms.
    double tempA = 1.0 - c1_ * t;
    double tempE = bstar_ * c4_ * t;
    double tempL = t2Coefficient_ * t2;
    if (!simplifiedDrag_) {
        // The perigee and mean-anomaly drag corrections are applied with opposite signs, so the
        // mean anomaly and the perigee shift against each other.
        const double deltaPerigee = argPerigeeDragCoefficient_ * t;
        const double deltaMeanAnomaly =
            meanAnomalyDragCoefficient_ *
            (std::pow(1.0 + eta_ * std::cos(meanAnomalyDf), 3.0) - initialDragFactor_);
        const double delta = deltaPerigee + deltaMeanAnomaly;
        s.meanAnomalyRad = meanAnomalyDf + delta;
        s.argPerigeeRad = argPerigeeDf - delta;
        const double t3 = t2 * t;
        const double t4 = t3 * t;
        tempA = tempA - d2_ * t2 - d3_ * t3 - d4_ * t4;
        tempE = tempE + bstar_ * c5_ * (std::sin(s.meanAnomalyRad) - sinMeanAnomaly0_);
        tempL = tempL + t3Coefficient_ * t3 + t4 * (t4Coefficient_ + t * t5Coefficient_);
    }
    s.meanMotionRadPerMin = meanMotion0RadPerMin_;
    s.eccentricity = eccentricity0_;
    s.inclinationRad = inclination0Rad_;
    if (deepSpace_) {
        s.eccentricity += eccentricityRateDs_ * t;
        s.inclinationRad += inclinationRateDs_ * t;
        s.argPerigeeRad += argPerigeeRateDs_ * t;
        s.raanRad += raanRateDs_ * t;
        s.meanAnomalyRad += meanAnomalyRateDs_ * t;
        // A resonant orbit whose time is outside the walk's reach is reported as NoFiniteState.
        if (resonance_ != 0 && !integrateResonance(t, s)) {
            result.error = ModelError::NoFiniteState;
            return result;
        }
    }
    if (s.meanMotionRadPerMin <= 0.0) {
        result.error = ModelError::MeanMotion;
        return result;
    }
    // The mean motion, possibly changed by resonance, sets the semi-major axis, which drag then
    // scales by tempA squared. n is recomputed from that decayed axis.
    const double a = std::pow(kKe / s.meanMotionRadPerMin, kTwoThirds) * tempA * tempA;
    const double n = kKe / std::pow(a, 1.5);
    double e = s.eccentricity - tempE;
    // The eccentricity must lie in [-0.001, 1) and the semi-major axis must be at least 0.95 earth
    // radii, or the model reports MeanEccentricity.
    if (e >= 1.0 || e < -0.001 || a < 0.95) {
        result.error = ModelError::MeanEccentricity;
        return result;
    }
    // Small and slightly negative eccentricities that passed the check are raised to 1e-6.
    if (e < 1.0e-6) e = 1.0e-6;
    double meanAnomaly = s.meanAnomalyRad + meanMotion0RadPerMin_ * tempL;
    double meanLongitude = meanAnomaly + s.argPerigeeRad + s.raanRad;
    // fmod keeps the sign of its argument, so these angles lie in (-2π, 2π), not in [0, 2π).
    double node = std::fmod(s.raanRad, kTwoPi);
    double perigee = std::fmod(s.argPerigeeRad, kTwoPi);
    meanLongitude = std::fmod(meanLongitude, kTwoPi);
    meanAnomaly = std::fmod(meanLongitude - perigee - node, kTwoPi);

    // Lunar-solar periodics.
    double inclination = s.inclinationRad;
    double sinI = sinInclination0_;
    double cosI = cosInclination0_;
    if (deepSpace_) {
        const Periodics p = lunarSolarPeriodics(t);
        inclination += p.inclinationRad;
        e += p.eccentricity;
        sinI = std::sin(inclination);
        cosI = std::cos(inclination);
        // From 0.2 rad of inclination upwards the periodics go straight onto the node, the perigee
        // and the mean anomaly.
        if (inclination >= kLyddaneInclinationRad) {
            const double nodeTerm = p.nodeRad / sinI;
            perigee += p.perigeeRad - cosI * nodeTerm;
            node += nodeTerm;
            meanAnomaly += p.meanLongitudeRad;
        } else {
            // Near the equator the node is ill-defined: apply the periodics to the
            // components of the orbit normal instead (Lyddane).
            const double sinNode = std::sin(node);
            const double cosNode = std::cos(node);
            double alpha = sinI * sinNode;
            double beta = sinI * cosNode;
            alpha += p.nodeRad * cosNode + p.inclinationRad * cosI * sinNode;
            beta += -p.nodeRad * sinNode + p.inclinationRad * cosI * cosNode;
            node = std::fmod(node, kTwoPi);
            double longitude = meanAnomaly + perigee + cosI * node;
            longitude += p.meanLongitudeRad + p.perigeeRad - p.inclinationRad * node * sinI;
            const double oldNode = node;
            node = std::atan2(alpha, beta);
            // atan2 returns within [-π, π]. This shifts the new node by 2π when needed, so it
            // stays within π of the old node.
            if (std::fabs(oldNode - node) > kPi) node += node < oldNode ? kTwoPi : -kTwoPi;
            meanAnomaly += p.meanLongitudeRad;
            perigee = longitude - meanAnomaly - cosI * node;
        }
        // A periodic can push the inclination below zero. It is then made positive with the node
        // turned by π and the perigee by -π, which describes the same orbit.
        if (inclination < 0.0) {
            inclination = -inclination;
            node += kPi;
            perigee -= kPi;
        }
        // The periodics can push the eccentricity out of [0, 1], which stops the propagation with
        // PerturbedEccentricity.
        if (e < 0.0 || e > 1.0) {
            result.error = ModelError::PerturbedEccentricity;
            return result;
        }
    }

    // Long-period periodics.
    double lCoefficient = longPeriodLCoefficient_;
    double ayCoefficient = longPeriodAyCoefficient_;
    double threeCos2Minus1 = threeCos2Minus1_;
    double oneMinusCos2 = oneMinusCos2_;
    double sevenCos2Minus1 = sevenCos2Minus1_;
    if (deepSpace_) {
        sinI = std::sin(inclination);
        cosI = std::cos(inclination);
        ayCoefficient = -0.5 * kJ3OverJ2 * sinI;
        const double onePlusCos =
            std::fabs(cosI + 1.0) > kRetrogradeGuard ? 1.0 + cosI : kRetrogradeGuard;
        lCoefficient = -0.25 * kJ3OverJ2 * sinI * (3.0 + 5.0 * cosI) / onePlusCos;
        const double cos2I = cosI * cosI;
        threeCos2Minus1 = 3.0 * cos2I - 1.0;
        oneMinusCos2 = 1.0 - cos2I;
        sevenCos2Minus1 = 7.0 * cos2I - 1.0;
    }
    // The eccentricity vector is split into components along the node line and across it. The J3
    // long-period term is added to the second component.
    const double axn = e * std::cos(perigee);
    double temp = 1.0 / (a * (1.0 - e * e));
    const double ayn = e * std::sin(perigee) + temp * ayCoefficient;
    const double longitude = meanAnomaly + perigee + node + temp * lCoefficient * axn;

    // Kepler's equation for E + omega.
    const double u = std::fmod(longitude - node, kTwoPi);
    double eo1 = u;
    double sinEo1 = 0.0, cosEo1 = 0.0;
    double correction = 9999.9;
    for (int iteration = 1; std::fabs(correction) >= 1.0e-12 && iteration <= 10; ++iteration) {
        sinEo1 = std::sin(eo1);
        cosEo1 = std::cos(eo1);
        correction = 1.0 - cosEo1 * axn - sinEo1 * ayn;
        correction = (u - ayn * cosEo1 + axn * sinEo1 - eo1) / correction;
        if (std::fabs(correction) >= 0.95) correction = correction > 0.0 ? 0.95 : -0.95;
        eo1 += correction;
    }

    // Short-period periodics.
    const double eCosE = axn * cosEo1 + ayn * sinEo1;
    const double eSinE = axn * sinEo1 - ayn * cosEo1;
    const double eLSq = axn * axn + ayn * ayn;
    const double pL = a * (1.0 - eLSq);
    // A negative semi-latus rectum leaves no real orbit, and the model stops with SemiLatusRectum.
    if (pL < 0.0) {
        result.error = ModelError::SemiLatusRectum;
        return result;
    }
    const double rL = a * (1.0 - eCosE);
    const double rDotL = std::sqrt(a) * eSinE / rL;
    const double rvDotL = std::sqrt(pL) / rL;
    const double betaL = std::sqrt(1.0 - eLSq);
    temp = eSinE / (1.0 + betaL);
    const double sinU = a / rL * (sinEo1 - ayn - axn * temp);
    const double cosU = a / rL * (cosEo1 - axn + ayn * temp);
    double su = std::atan2(sinU, cosU);
    const double sin2U = (cosU + cosU) * sinU;
    const double cos2U = 1.0 - 2.0 * sinU * sinU;
    temp = 1.0 / pL;
    const double temp1 = 0.5 * wgs72::kJ2 * temp;
    const double temp2 = temp1 * temp;

    // The radius in earth radii, with the J2 short-period correction. Below, the argument of
    // latitude, node, inclination and both velocity components receive their short-period terms.
    const double radiusEr =
        rL * (1.0 - 1.5 * temp2 * betaL * threeCos2Minus1) + 0.5 * temp1 * oneMinusCos2 * cos2U;
    su = su - 0.25 * temp2 * sevenCos2Minus1 * sin2U;
    const double xNode = node + 1.5 * temp2 * cosI * sin2U;
    const double xInc = inclination + 1.5 * temp2 * cosI * sinI * cos2U;
    const double radialRate = rDotL - n * temp1 * oneMinusCos2 * sin2U / kKe;
    const double transverseRate =
        rvDotL + n * temp1 * (oneMinusCos2 * cos2U + 1.5 * threeCos2Minus1) / kKe;

    // Orientation vectors.
    const double sinSu = std::sin(su), cosSu = std::cos(su);
    const double sinNode = std::sin(xNode), cosNode = std::cos(xNode);
    const double sinInc = std::sin(xInc), cosInc = std::cos(xInc);
    const double xmx = -sinNode * cosInc;
    const double xmy = cosNode * cosInc;
    // uVec is the unit vector towards the satellite and vVec the unit transverse vector in the
    // orbit plane. The velocity combines the radial rate along uVec and the transverse rate along
    // vVec.
    const Vector3 uVec{xmx * sinSu + cosNode * cosSu, xmy * sinSu + sinNode * cosSu,
                       sinInc * sinSu};
    const Vector3 vVec{xmx * cosSu - cosNode * sinSu, xmy * cosSu - sinNode * sinSu,
                       sinInc * cosSu};
    result.teme.positionKm = (radiusEr * wgs72::kEarthRadiusKm) * uVec;
    result.teme.velocityKmPerS = kVelocityKmPerS * (radialRate * uVec + transverseRate * vVec);
    // A radius under one earth radius is flagged as Decayed, but the position and velocity are
    // still returned.
    if (radiusEr < 1.0) result.error = ModelError::Decayed;
    const Vector3& r = result.teme.positionKm;
    const Vector3& v = result.teme.velocityKmPerS;
    // Any non-finite component discards the whole state and reports NoFiniteState, replacing a
    // Decayed flag.
    if (!std::isfinite(r.x + r.y + r.z + v.x + v.y + v.z)) {
        result = Propagation{};
        result.error = ModelError::NoFiniteState;
    }
    return result;
}

}  // namespace orbctl::orbit
