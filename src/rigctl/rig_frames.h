#pragma once

// What the network control port can tell the transceiver, as CAT frames: the modes, the
// bands and the frequency digits. Pure: no I/O.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "cat/transceiver.h"

namespace orbctl::rigctl {

// Five bytes as the link sends them: P1..P4, then the opcode.
using Frame = FrameBytes;

// The operating modes the transceiver takes by CAT.
using Mode = cat::Mode;

// One mode as Hamlib knows it; its CAT code is the transceiver's (cat::modeFacts).
struct ModeInfo {
    Mode mode;
    std::string_view hamlibName;  // "USB", "CWN", ...
    std::uint64_t hamlibBit;      // the mode's bit in Hamlib's mode masks
    int passbandHz;               // the transceiver's fixed filter for the mode
};

// The six modes, in the order \dump_state lists their filters.
std::span<const ModeInfo> modes();
const ModeInfo& modeInfo(Mode mode);
// The mode of a Hamlib mode name (exact, upper case); nothing for any other text.
std::optional<Mode> modeNamed(std::string_view hamlibName);
// Hamlib's mode mask of all six modes.
std::uint64_t allModesMask();

// Whether a client's frequency is one the transceiver tunes (cat/rig_bands).
bool inBand(std::int64_t hz);

// The transceiver's tuning step.
constexpr std::int64_t kTuningStepHz = cat::kTuningStepHz;

// The four frequency bytes of a frequency frame, as the panel and the scan send them: the
// hundreds of megahertz as one hexadecimal digit (0..F, so 1269.5 MHz begins with C), then
// seven packed decimal digits down to the tens of hertz, the units of hertz dropped
// (145.85 MHz: 14 58 50 00; 50.2 MHz: 05 02 00 00; 1269.5 MHz: C6 95 00 00). Nothing for a
// negative frequency or one of 1600 MHz or more.
std::optional<std::array<std::uint8_t, 4>> frequencyDigits(std::int64_t hz);

// The frequency in hertz that four frequency bytes carry; nothing when a half-byte below
// the first is no decimal digit.
std::optional<std::int64_t> frequencyOfDigits(std::span<const std::uint8_t, 4> bytes);

// The frames the control port sends, as cat/frames.h builds them. Filler bytes follow the
// program's own senders: the manual panel's 0x01 for the plain mode frame, the satellite
// set-up's 0x00 for the satellite frames, and 0x00 for PTT.
Frame catOnFrame();
Frame catOffFrame();
Frame frequencyFrame(std::int64_t hz);       // 0x01; hz must give frequencyDigits
Frame satRxFrequencyFrame(std::int64_t hz);  // 0x1E
Frame satTxFrequencyFrame(std::int64_t hz);  // 0x2E
Frame modeFrame(Mode mode);                  // 0x07
Frame satRxModeFrame(Mode mode);             // 0x17
Frame satTxModeFrame(Mode mode);             // 0x27
Frame satelliteModeFrame(bool on);           // 0x0E on, 0x8E off
Frame pttFrame(bool on);                     // 0x08 on, 0x88 off

}  // namespace orbctl::rigctl
