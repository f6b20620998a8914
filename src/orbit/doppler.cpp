#include "orbit/doppler.h"

#include <cmath>

namespace orbctl::orbit {
namespace {

constexpr double kSpeedOfLightKmPerS = 299792.458;

}  // namespace

DopplerFrequencies dopplerFrequencies(double frequencyAtSatelliteHz, double rangeRateKmPerS) {
    // A receding satellite is heard lower; what it hears from the ground is lowered by the
    // same factor, so the uplink is raised by its inverse.
    const double factor = 1.0 - rangeRateKmPerS / kSpeedOfLightKmPerS;
    return {frequencyAtSatelliteHz * factor, frequencyAtSatelliteHz / factor};
}

double roundToTenHz(double frequencyHz) {
    return std::round(frequencyHz / 10.0) * 10.0;
}

}  // namespace orbctl::orbit
