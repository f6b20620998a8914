#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cat/cat_link.h"
#include "cat/command_slots.h"
#include "schedule/satellite_settings.h"
#include "schedule/schedule_table.h"

namespace orbctl {

// The six digit-form characters of a frequency in MHz: the whole kHz count of the
// single-precision product frequency x 1000, three places above the MHz point (leading
// zeros below 100 MHz, the hundreds of MHz as one hexadecimal digit A..F from 1000 MHz);
// the fraction of a kHz is dropped. Nothing for a negative value, 1600 MHz and above, or
// not a number.
std::optional<std::string> frequencyDigits(float frequencyMhz);

// The frequency the plain set-up sends for a schedule frequency in MHz, in hertz: it writes
// the six frequencyDigits into slots 1..6 and "0" into slot 7, and reads the eight slots
// back with slot 8 as the manual frequency entry left it (nothing or "0", so the tens of
// hertz are always 0). Nothing, and the slots left alone, when frequencyDigits has none.
std::optional<std::int64_t> writeSetupDigits(CommandSlots& slots, float frequencyMhz);

// The frequencies a set-up sends, in hertz; nothing for a link whose frame is left out.
struct SetupFrequencies {
    std::optional<std::int64_t> txHz;
    std::optional<std::int64_t> rxHz;
};

// The five frames that set the transceiver up for an entry, in order: split on ("ON") or
// off ("OFF", "SIMPLEX"), TX mode, TX frequency, RX mode, RX frequency (filler 0x00). A
// frame whose token names no setting, or whose frequency is missing, is left out.
std::vector<FrameBytes> setupFrames(const ScheduleEntry& entry, const SetupFrequencies& hz);

// The set-up of an entry at its start minute: CAT on, the setupFrames of its schedule
// frequencies (written to the slots on the way), the settingsFrames of its satellite's
// settings when it has them (none: nullptr), CAT off.
void sendSatelliteSetup(CatLink& link, const ScheduleEntry& entry, CommandSlots& slots,
                        const SatelliteSettings* settings = nullptr);

}  // namespace orbctl
