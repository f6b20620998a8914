#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cat/cat_link.h"

namespace orbctl {

// The opcode slot text for a DUPLEX token ("ON" "14", "OFF" and "SIMPLEX" "142"); nothing
// for any other text, which no duplex frame can carry.
std::optional<std::string> duplexOpcodeText(std::string_view duplex);

// The mode byte slot text for a mode token (USB LSB FM FMN CW CWN, exact case); nothing for
// any other text.
std::optional<std::string> modeSlotText(std::string_view mode);

// The six digit-form characters of a frequency in MHz: the whole kHz count of the
// single-precision product frequency x 1000, three places above the MHz point (leading
// zeros below 100 MHz, the hundreds of MHz as one hexadecimal digit A..F from 1000 MHz);
// the fraction of a kHz is dropped. Nothing for a negative value, 1600 MHz and above, or
// not a number.
std::optional<std::string> frequencyDigits(float frequencyMhz);

// Sends 00 00 00 00 and the duplex opcode (slots 1..5, decimal form); sends nothing and
// leaves the slots alone for a token that names no duplex setting.
void sendDuplexFrame(CatLink& link, CommandSlots& slots, std::string_view duplex);

// Sends the mode byte, 00 00 00 and the opcode (slots 1..5, decimal form); sends nothing and
// leaves the slots alone for a token that names no mode.
void sendModeFrame(CatLink& link, CommandSlots& slots, std::string_view mode, std::uint8_t opcode);

// Sends the frequency (slots 1..6 its digits, slot 7 "0", slot 8 as it was) and the opcode;
// sends nothing and leaves the slots alone when frequencyDigits has no digits for it.
void sendFrequencyFrame(CatLink& link, CommandSlots& slots, float frequencyMhz, int opcode);

}  // namespace orbctl
