#pragma once

#include <optional>
#include <vector>

#include "cat/transceiver.h"
#include "schedule/satellite_settings.h"

namespace orbctl {

// The tone frames for a tone (tenths of a hertz) and what the tone unit is to do with it:
// the tone frequency and the tone mode, or tone off when there is no tone or its mode is off.
std::vector<FrameBytes> toneFrames(std::optional<int> toneTenthsHz, ToneMode mode);

// What an entry's set-up adds before its CAT off when the satellite has settings: simplex
// (so that a repeater shift left over from terrestrial work does not move the uplink), then
// the tone frames; with `arming`, those of the arming tone (encoded) when one is set.
std::vector<FrameBytes> settingsFrames(const SatelliteSettings& settings, bool arming);

}  // namespace orbctl
