#pragma once

namespace orbctl::orbit {

// The frequencies on the ground for one frequency at the satellite, for a range rate
// (positive when the satellite moves away). The satellite receives the uplink and sends the
// downlink at exactly the frequency it was given.
struct DopplerFrequencies {
    double downlinkHz = 0.0;  // heard on the ground when the satellite sends at the frequency
    double uplinkHz = 0.0;    // to send so that the satellite hears the frequency
};

// Doppler figures for a frequency at the satellite (first order in range rate / c, which
// at 10 Hz resolution differs from the exact form by well under a hertz).
DopplerFrequencies dopplerFrequencies(double frequencyAtSatelliteHz, double rangeRateKmPerS);

// A frequency rounded to the nearest multiple of 10 Hz (the transceiver's step).
double roundToTenHz(double frequencyHz);

}  // namespace orbctl::orbit
