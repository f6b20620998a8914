#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orbit/tle.h"
#include "schedule/satellite_settings.h"

// The pure rules of following a satellite through a pass: which entries fire at AOS, the
// frequency frames at the transceiver's 10 Hz step, when a Doppler update goes out, keyboard
// tuning of the transponder and the status row. No clock, no orbit model: times and
// frequencies come in as numbers.
namespace orbctl {

// True when a START TIME text asks for the satellite's next AOS: "AOS" in any letter case,
// blanks around it allowed.
bool isAosStartTime(std::string_view startTime);

// The frequency in hertz that a schedule frequency in MHz stands for: the shortest decimal
// that reads back as the same single-precision number, so 145.9 gives 145 900 000 Hz and not
// the 145 899 993.9 Hz the number holds.
double scheduleFrequencyHz(float frequencyMhz);

// A frequency in hertz rounded to the transceiver's 10 Hz step, as a tracked pass sends it
// (435 798 764.9 Hz gives 435 798 760). Nothing for a negative value, 1600 MHz and above, or
// not a number: no frequency frame carries those.
std::optional<std::int64_t> stepFrequencyHz(double frequencyHz);

// The frequencies of the two links on the ground, in hertz.
struct LinkFrequencies {
    double downlinkHz = 0.0;  // the SAT RX frequency
    double uplinkHz = 0.0;    // the SAT TX frequency
    bool operator==(const LinkFrequencies&) const = default;
};

// The operator's shift of the transponder, at the satellite: the downlink moves by the keys'
// steps; the uplink follows in the opposite direction on an inverting transponder (one link
// LSB, the other USB), in the same direction otherwise.
class TransponderTuning {
  public:
    TransponderTuning(std::string_view uplinkMode, std::string_view downlinkMode);

    // The downlink step in hertz a key asks for (Left/Right 10, Ctrl+Left/Right 100, Up/Down
    // 1000); nothing for any other key. The key as the console reads it: character 0 and the
    // scan code.
    static std::optional<int> downlinkStepHz(std::string_view key);

    bool inverting() const { return inverting_; }
    // Moves the shift by a downlink step.
    void step(int downlinkStepHz);
    int downlinkShiftHz() const { return downlinkShiftHz_; }
    int uplinkShiftHz() const { return uplinkShiftHz_; }

  private:
    bool inverting_;
    int downlinkShiftHz_ = 0;
    int uplinkShiftHz_ = 0;
};

// Which links an update sends: the 10 Hz values to send on each, nothing for a link that
// stays.
struct LinkUpdate {
    std::optional<double> downlinkHz;
    std::optional<double> uplinkHz;
    bool empty() const { return !downlinkHz && !uplinkHz; }
};

// When the frequency frames of a pass go out. A link is sent again when its value at the
// 10 Hz step differs from the last frame sent on it (so never two identical frames in a row),
// and updates are at least 1 / rate seconds apart.
class DopplerUpdater {
  public:
    explicit DopplerUpdater(double maxUpdatesPerSecond);

    // Records the frames of the set-up (values in hertz, rounded here to 10 Hz) as sent at a
    // time.
    void setupSent(const LinkFrequencies& sent, double unixTimeS);
    // The update due at a time for the wanted ground frequencies, recorded as sent; empty
    // before the rate allows one or when no link changed.
    LinkUpdate update(const LinkFrequencies& wanted, double unixTimeS);
    // The moment worth looking again: when the wanted frequencies, changing at the given rates
    // (Hz per second), first reach another 10 Hz step, but not before the rate allows an
    // update and not later than maxWaitS from now.
    double nextUpdateS(const LinkFrequencies& wanted, const LinkFrequencies& rateHzPerS,
                       double unixTimeS, double maxWaitS) const;
    // The clock has been set to another time: updates may go out from that time on, as if
    // the last one had gone out an interval before it.
    void restartAt(double unixTimeS) { lastUpdateS_ = unixTimeS - minIntervalS_; }
    // The earliest time the next update may go out.
    double earliestS() const { return lastUpdateS_ + minIntervalS_; }
    const LinkFrequencies& lastSent() const { return sent_; }

  private:
    double minIntervalS_;
    double lastUpdateS_ = 0.0;
    LinkFrequencies sent_;
};

// How old a tracked satellite's elements are (days from their epoch) and what that costs.
struct ElementAgeNote {
    orbit::ElementAge age = orbit::ElementAge::Fresh;
    double days = 0.0;
};

// The status row while tracking: satellite, azimuth, elevation, and the downlink and uplink
// frequencies sent, to 10 Hz; 79 characters, blank-padded, the name cut to fit
// ("AO-91       AZ 123.4  EL  45.6  DOWN 435.79876 MHz  UP 145.90124 MHz"). Stale elements
// are said at the end: "  OLD 41D" when predictions may be off by minutes, "  TOO OLD"
// when they are too old to plan by.
std::string trackingStatusText(std::string_view satellite, double azimuthDeg, double elevationDeg,
                               const LinkFrequencies& sent, const ElementAgeNote& age = {});

// The settings row while tracking: the satellite's tone, arming tone and offsets, its
// Doppler links when not both, and the keys that keep the tuning (K), clear the offsets (Z)
// and, with an arming tone, send it again (A); 79 characters, blank-padded
// ("TONE 67.0  ARM 74.4/2S  RX +1200 TX -850 HZ  K KEEP TUNING  Z ZERO  A ARM").
std::string trackingSettingsText(const SatelliteSettings& settings);

// A frequency in MHz to 10 Hz ("435.79876").
std::string megahertzText(double frequencyHz);

}  // namespace orbctl
