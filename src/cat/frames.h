#pragma once

#include <cstdint>
#include <optional>

#include "cat/transceiver.h"

// Every frame the program sends, one function per kind, built from the transceiver's table
// (cat/transceiver.h) and typed values: a mode, a frequency in hertz, a tone code. Senders
// never assemble bytes themselves. Pure: no I/O.
namespace orbctl::cat {

// The three frequency and mode registers: the main dial, and the satellite mode's receive
// (downlink) and transmit (uplink) sides.
enum class Vfo { Main, SatRx, SatTx };

// The tone squelch settings.
enum class ToneMode { Encoder, EncoderDecoder, Off };

// The repeater shift of the transmit frequency.
enum class RepeaterShift { Minus, Plus, Simplex };

FrameBytes catOnFrame();
FrameBytes catOffFrame();
bool isCatOn(const FrameBytes& frame);
bool isCatOff(const FrameBytes& frame);

// The mode of a register: the mode code, three filler bytes, the register's mode opcode.
FrameBytes modeFrame(Vfo vfo, Mode mode, Filler filler);

// The frequency of a register in hertz: four bytes of packed decimal from the hundreds of MHz
// (one hexadecimal digit) down to the tens of hertz (the units dropped), then the register's
// frequency opcode. 145.85 MHz gives 14 58 50 00; 1269.5 MHz gives C6 95 00 00. Nothing for a
// negative frequency or one of 1600 MHz or more, which the frame cannot carry; the bands are
// the sender's to check.
std::optional<FrameBytes> frequencyFrame(Vfo vfo, std::int64_t hz);

// Split (the satellite mode's duplex) on or off: four filler bytes and 0x0E or 0x8E.
FrameBytes splitFrame(bool on, Filler filler);

// Transmitter keyed or not: 00 00 00 00 and 0x08 or 0x88.
FrameBytes pttFrame(bool on);

// The CTCSS tone by the transceiver's code of it (see cat/ctcss_tones.h): the code, 00 00 00,
// then 0xFA.
FrameBytes ctcssToneFrame(std::uint8_t toneCode);

// The tone squelch: 00 00 00 00 and 0x4A (encoder), 0x0A (encoder and decoder) or 0x8A (off).
FrameBytes toneModeFrame(ToneMode mode);

// The repeater shift: 00 00 00 00 and 0x09 (minus), 0x49 (plus) or 0x89 (simplex).
FrameBytes repeaterShiftFrame(RepeaterShift shift);

// The repeater offset in hertz: eight digits of packed decimal in tens of hertz (the units
// dropped), then 0xF9; 600 kHz gives 00 06 00 00 F9. Nothing for a negative offset or one of
// 1000 MHz or more.
std::optional<FrameBytes> repeaterOffsetFrame(std::int64_t hz);

}  // namespace orbctl::cat
