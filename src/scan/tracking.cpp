/*
 * Holds the clock-free rules of a tracked pass: reading "AOS" start times, turning schedule MHz
 * into hertz and onto the 10 Hz step, the operator's transponder shift, the status and settings
 * rows, and DopplerUpdater. DopplerUpdater keeps the last values sent and the time of the last
 * send. setupSent or restartAt seed these, update advances them only when it sends, and
 * nextUpdateS and earliestS read them to plan the next look.
 */
#include "scan/tracking.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cat/ctcss_tones.h"
#include "cat/transceiver.h"
#include "console/keys.h"
#include "orbit/text.h"

namespace orbctl {
namespace {

constexpr double kFineLimitHz = static_cast<double>(cat::kFrequencyLimitHz);
constexpr double kStepHz = static_cast<double>(cat::kTuningStepHz);
constexpr std::size_t kStatusWidth = 79;
constexpr std::size_t kNameWidth = 11;

// std::round sends ties away from zero: 435 798 765 Hz is 43 579 876.5 steps, which rounds to 43
// 579 877, giving 435 798 770.
double roundToStep(double frequencyHz) {
    return std::round(frequencyHz / kStepHz) * kStepHz;
}

// The time from now until a value moving at a rate leaves the 10 Hz step of the value last
// sent (half a step either side of it); infinite when it does not move.
double timeToNextStepS(double wantedHz, double sentHz, double rateHzPerS) {
    // An infinite time lets std::min in nextUpdateS take the other link or maxWaitS instead.
    if (rateHzPerS == 0.0 || !std::isfinite(rateHzPerS)) return INFINITY;
    // Example: sent 435 798 760, wanted 435 798 762, rate +2 Hz/s. The edge is 435 798 765,
    // reached in (765 − 762) / 2 = 1.5 s; a value already past the edge gives 0.
    const double edgeHz = sentHz + (rateHzPerS > 0.0 ? 1.0 : -1.0) * kStepHz / 2.0;
    return std::max(0.0, (edgeHz - wantedHz) / rateHzPerS);
}

}  // namespace

bool isAosStartTime(std::string_view startTime) {
    startTime = orbit::trimBlanks(startTime);
    if (startTime.size() != 3) return false;
    return isKeyLetter(startTime.substr(0, 1), 'A') && isKeyLetter(startTime.substr(1, 1), 'O') &&
           isKeyLetter(startTime.substr(2, 1), 'S');
}

double scheduleFrequencyHz(float frequencyMhz) {
    char text[32];
    // to_chars on a float writes the shortest decimal that reads back as that float, leaving one
    // byte for the terminator. On failure the float is widened as it is, carrying its binary
    // error.
    const auto [end, error] = std::to_chars(text, text + sizeof text - 1, frequencyMhz);
    if (error != std::errc()) return static_cast<double>(frequencyMhz) * 1e6;
    *end = '\0';
    return std::strtod(text, nullptr) * 1e6;
}

std::optional<std::int64_t> stepFrequencyHz(double frequencyHz) {
    // The negated comparison also rejects NaN, and the check keeps llround's input within range.
    if (!(frequencyHz >= 0.0) || frequencyHz >= kFineLimitHz) return std::nullopt;
    const std::int64_t hz = std::llround(frequencyHz / kStepHz) * cat::kTuningStepHz;
    // Checked again because a value less than half a step below the limit can round up onto it.
    if (hz >= cat::kFrequencyLimitHz) return std::nullopt;
    return hz;
}

// Only the exact uppercase pairs LSB/USB and USB/LSB invert; FM, CW or matching sidebands move
// both links the same way.
TransponderTuning::TransponderTuning(std::string_view uplinkMode, std::string_view downlinkMode)
    : inverting_((uplinkMode == "LSB" && downlinkMode == "USB") ||
                 (uplinkMode == "USB" && downlinkMode == "LSB")) {}

std::optional<int> TransponderTuning::downlinkStepHz(std::string_view key) {
    // Extended keys arrive as a NUL followed by the scan code, so any other length or first
    // character asks for no step.
    if (key.size() != 2 || key[0] != '\0') return std::nullopt;
    switch (static_cast<std::uint8_t>(key[1])) {
        case scan::kLeft:
            return -10;
        case scan::kRight:
            return 10;
        case scan::kCtrlLeft:
            return -100;
        case scan::kCtrlRight:
            return 100;
        case scan::kUp:
            return 1000;
        case scan::kDown:
            return -1000;
        default:
            return std::nullopt;
    }
}

void TransponderTuning::step(int downlinkStepHz) {
    downlinkShiftHz_ += downlinkStepHz;
    // On an inverting transponder a +100 Hz step gives downlink +100 and uplink −100.
    uplinkShiftHz_ += inverting_ ? -downlinkStepHz : downlinkStepHz;
}

DopplerUpdater::DopplerUpdater(double maxUpdatesPerSecond)
    : minIntervalS_(1.0 / maxUpdatesPerSecond) {}

void DopplerUpdater::setupSent(const LinkFrequencies& sent, double unixTimeS) {
    // Rounded the same way update rounds, so a wanted value already on the set-up's step sends no
    // repeat frame.
    sent_ = {roundToStep(sent.downlinkHz), roundToStep(sent.uplinkHz)};
    lastUpdateS_ = unixTimeS;
}

LinkUpdate DopplerUpdater::update(const LinkFrequencies& wanted, double unixTimeS) {
    LinkUpdate update;
    // Too early: sent_ is left as it is, so the change is still found on a later call.
    if (unixTimeS < earliestS()) return update;
    const LinkFrequencies rounded{roundToStep(wanted.downlinkHz), roundToStep(wanted.uplinkHz)};
    if (rounded.downlinkHz != sent_.downlinkHz) update.downlinkHz = rounded.downlinkHz;
    if (rounded.uplinkHz != sent_.uplinkHz) update.uplinkHz = rounded.uplinkHz;
    // With nothing sent the last-update time also stays, so the next change may go out as soon as
    // it appears.
    if (update.empty()) return update;
    sent_ = rounded;
    lastUpdateS_ = unixTimeS;
    return update;
}

double DopplerUpdater::nextUpdateS(const LinkFrequencies& wanted, const LinkFrequencies& rateHzPerS,
                                   double unixTimeS, double maxWaitS) const {
    const double waitS =
        std::min({timeToNextStepS(wanted.downlinkHz, sent_.downlinkHz, rateHzPerS.downlinkHz),
                  timeToNextStepS(wanted.uplinkHz, sent_.uplinkHz, rateHzPerS.uplinkHz), maxWaitS});
    // Example: earliest 10.25 s, now 10.0 s, a step crossing in 0.1 s: the result is 10.25.
    return std::max(unixTimeS + waitS, earliestS());
}

std::string megahertzText(double frequencyHz) {
    char text[32];
    // Five decimals of MHz reach the 10 Hz digit: 435 798 760 Hz shows as "435.79876".
    std::snprintf(text, sizeof text, "%.5f", roundToStep(frequencyHz) / 1e6);
    return text;
}

std::string trackingStatusText(std::string_view satellite, double azimuthDeg, double elevationDeg,
                               const LinkFrequencies& sent, const ElementAgeNote& age) {
    std::string name(satellite.substr(0, kNameWidth));
    name.resize(kNameWidth, ' ');
    char angles[40];
    // An azimuth that rounds to 360.0 shows as 0.0.
    double azimuth = std::round(azimuthDeg * 10.0) / 10.0;
    // For example, 359.96 rounds to 360.0 and shows as 0.0; the elevation is printed without this
    // change.
    if (azimuth >= 360.0) azimuth -= 360.0;
    std::snprintf(angles, sizeof angles, " AZ %5.1f  EL %5.1f", azimuth, elevationDeg);
    std::string text = name + angles + "  DOWN " + megahertzText(sent.downlinkHz) + " MHz  UP " +
                       megahertzText(sent.uplinkHz) + " MHz";
    if (age.age == orbit::ElementAge::TooOld) {
        text += "  TOO OLD";
    } else if (age.age == orbit::ElementAge::Drifting) {
        // Sets this old are drifting for at most 180 days: three digits at most.
        text += "  OLD " + std::to_string(std::min(999L, std::lround(age.days))) + "D";
    }
    // resize both pads a short row and cuts a long one to the 79 columns.
    text.resize(kStatusWidth, ' ');
    return text;
}

std::string trackingSettingsText(const SatelliteSettings& settings) {
    std::vector<std::string> parts;
    if (settings.toneTenthsHz) {
        // Indexed by the tone mode's numeric value, so the order of these words must follow the
        // enum.
        constexpr const char* kModeWords[] = {"", " SQL", " OFF"};
        parts.push_back("TONE " + cat::ctcssText(*settings.toneTenthsHz) +
                        kModeWords[static_cast<int>(settings.toneMode)]);
    }
    if (settings.armingToneTenthsHz) {
        parts.push_back("ARM " + cat::ctcssText(*settings.armingToneTenthsHz) + "/" +
                        std::to_string(settings.armingSeconds) + "S");
    }
    parts.push_back("RX " + signedHz(settings.rxOffsetHz) + " TX " + signedHz(settings.txOffsetHz) +
                    " HZ");
    // Indexed by the DopplerLinks value; the Both case is skipped just below.
    constexpr const char* kLinkWords[] = {"", "DOPPLER UP", "DOPPLER DOWN", "NO DOPPLER"};
    if (settings.doppler != DopplerLinks::Both) {
        parts.push_back(kLinkWords[static_cast<int>(settings.doppler)]);
    }
    parts.push_back("K KEEP TUNING  Z ZERO");
    if (settings.armingToneTenthsHz) parts.push_back("A ARM");
    std::string text;
    // Parts are joined by two blanks, with none before the first.
    for (const std::string& part : parts) text += (text.empty() ? "" : "  ") + part;
    // A row longer than 79 characters loses its last parts, which are the key hints.
    text.resize(kStatusWidth, ' ');
    return text;
}

}  // namespace orbctl
