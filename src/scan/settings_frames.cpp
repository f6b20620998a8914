/*
 * Turns a satellite's tone settings into CAT frames. toneFrames looks the tone up as a CTCSS code
 * and, when there is one and the mode is not Off, gives the tone-frequency frame and then the
 * tone-mode frame. settingsFrames puts a simplex repeater-shift frame first and appends toneFrames
 * of either the arming tone or the regular tone.
 */
#include "scan/settings_frames.h"

#include "cat/ctcss_tones.h"
#include "cat/frames.h"

namespace orbctl {
namespace {

cat::ToneMode toneUnitMode(ToneMode mode) {
    switch (mode) {
        case ToneMode::Encode:
            return cat::ToneMode::Encoder;
        case ToneMode::Squelch:
            return cat::ToneMode::EncoderDecoder;
        case ToneMode::Off:
            break;
    }
    return cat::ToneMode::Off;
}

}  // namespace

std::vector<FrameBytes> toneFrames(std::optional<int> toneTenthsHz, ToneMode mode) {
    const std::optional<std::uint8_t> code =
        toneTenthsHz ? cat::ctcssCodeOf(*toneTenthsHz) : std::nullopt;
    // A tone with no CTCSS code behaves like no tone: one tone-off frame, so any tone left on the
    // unit is switched off.
    if (!code || mode == ToneMode::Off) return {cat::toneModeFrame(cat::ToneMode::Off)};
    return {cat::ctcssToneFrame(*code), cat::toneModeFrame(toneUnitMode(mode))};
}

std::vector<FrameBytes> settingsFrames(const SatelliteSettings& settings, bool arming) {
    std::vector<FrameBytes> frames{cat::repeaterShiftFrame(cat::RepeaterShift::Simplex)};
    // Arming without an arming tone falls back to the regular tone and its own mode.
    const std::vector<FrameBytes> tone =
        arming && settings.armingToneTenthsHz
            ? toneFrames(settings.armingToneTenthsHz, ToneMode::Encode)
            : toneFrames(settings.toneTenthsHz, settings.toneMode);
    frames.insert(frames.end(), tone.begin(), tone.end());
    return frames;
}

}  // namespace orbctl
