#pragma once

#include <optional>
#include <vector>

#include "orbit/doppler.h"
#include "orbit/rotator_route.h"
#include "orbit/sgp4.h"
#include "orbit/station.h"
#include "orbit/tle.h"

namespace orbctl::orbit {

// One pass over the station: from the elevation crossing the minimum upwards (AOS) to the
// crossing downwards (LOS), times as Unix seconds, to within a second.
struct Pass {
    double aosUnixTimeS = 0.0;
    double losUnixTimeS = 0.0;
    double maxElevationUnixTimeS = 0.0;
    double maxElevationDeg = 0.0;
    double aosAzimuthDeg = 0.0;
    double losAzimuthDeg = 0.0;
    // The satellite was already up at the start of the search: AOS is that start.
    bool inProgressAtStart = false;
    // The satellite was still up where the search gave up looking for LOS: LOS is that time.
    bool losBeyondSearch = false;
};

// What a pass search found.
enum class PassOutcome {
    Passes,      // the passes listed (none: the satellite never rises in the window)
    NeverSets,   // up for the whole window and beyond (e.g. geostationary in view)
    ModelError,  // the model failed (decayed, ...): passes before the failure are listed
};

struct PassSearch {
    PassOutcome outcome = PassOutcome::Passes;
    std::vector<Pass> passes;
    ModelError error = ModelError::None;
    double errorUnixTimeS = 0.0;
};

// Look angles at one time, or the model's error.
struct Look {
    ModelError error = ModelError::None;
    LookAngles angles;
};

// A satellite seen from a station: look angles, Doppler figures and passes at any time.
// Pure: it holds the model and the station and reads no clock.
class SatelliteView {
  public:
    // minElevationDeg: the elevation at which a pass begins and ends.
    SatelliteView(const TleSet& set, const Station& station, double minElevationDeg);

    const TleSet& set() const { return set_; }
    ModelError setupError() const { return model_.setupError(); }

    // Look angles at a Unix time.
    Look lookAt(double unixTimeS) const;
    // True when the satellite is at or above the minimum elevation (false on a model error).
    bool isUp(double unixTimeS) const;
    // The Doppler-shifted ground frequencies at a time for a frequency at the satellite;
    // nothing on a model error.
    std::optional<DopplerFrequencies> dopplerAt(double frequencyAtSatelliteHz,
                                                double unixTimeS) const;

    // The passes whose AOS lies in [startUnixTimeS, endUnixTimeS); a pass in progress at the
    // start counts, with the start as its AOS. LOS is searched up to a day past the end.
    PassSearch passesBetween(double startUnixTimeS, double endUnixTimeS) const;
    // The pass in progress at a time, or else the next one within a horizon (seconds).
    std::optional<Pass> nextPass(double fromUnixTimeS, double horizonS) const;
    // The look angles through a pass from AOS to LOS at steps of stepS seconds (LOS always
    // included); stops before the first time the model fails.
    std::vector<TrackPoint> track(const Pass& pass, double stepS) const;

  private:
    struct Sample;
    Sample sample(double unixTimeS) const;
    double margin(const Sample& s) const;
    double safeStepS(const Sample& s, bool up) const;
    double crossing(Sample a, Sample b) const;
    Sample extremum(Sample a, Sample b, Sample c, bool highest) const;

    TleSet set_;
    Station station_;
    StationFrame frame_;
    double minElevationDeg_;
    Sgp4Model model_;
    double epochUnixTimeS_;
    Vector3 stationUnitEcef_;
    // Bounds for skipping time where nothing can change: the widest central angle between
    // station and satellite at which the satellite can be up, the narrowest at which it may
    // be down, and the fastest the satellite's direction turns in the earth-fixed frame.
    double visibleAngleRad_ = 0.0;
    double surelyUpAngleRad_ = 0.0;
    double angularRateRadPerS_ = 0.0;
    double fineStepS_ = 0.0;
    double longestStepS_ = 0.0;
};

}  // namespace orbctl::orbit
