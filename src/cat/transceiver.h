#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The FT736R as the program knows it, stated once: the opcodes (the fifth byte of a frame),
// the mode codes, the filler bytes, the bands and the tuning step. The typed frames
// (cat/frames.h) and the monitor's decoder take their values from here; tests spell the
// bytes out on their own.
namespace orbctl {

// Five bytes as the link sends them: P1..P4, then the opcode.
using FrameBytes = std::array<std::uint8_t, 5>;

// A band the FT736R works on: lowHz inclusive, highHz exclusive.
struct TransceiverBand {
    std::uint64_t lowHz;
    std::uint64_t highHz;
    int txPowerMw;  // its highest transmit power
};

// The FT736R's bands, lowest first: its 2 m and 70 cm bands and the optional 6 m, 1.25 m and
// 23 cm modules, each as wide as the widest version sold.
std::span<const TransceiverBand> transceiverBands();

// Whether the FT736R can work on a frequency in hertz (one of transceiverBands).
bool inTransceiverBand(std::uint64_t frequencyHz);

}  // namespace orbctl

namespace orbctl::cat {

// CAT on and CAT off repeat their opcode in all four parameter bytes.
inline constexpr std::uint8_t kCatOnOpcode = 0x00;
inline constexpr std::uint8_t kCatOffOpcode = 0x80;

inline constexpr std::uint8_t kFrequencyOpcode = 0x01;
inline constexpr std::uint8_t kModeOpcode = 0x07;
// Split (satellite duplex) on and off.
inline constexpr std::uint8_t kDuplexOnOpcode = 0x0E;
inline constexpr std::uint8_t kDuplexOffOpcode = 0x8E;
inline constexpr std::uint8_t kSatRxModeOpcode = 0x17;
inline constexpr std::uint8_t kSatRxFrequencyOpcode = 0x1E;
inline constexpr std::uint8_t kSatTxModeOpcode = 0x27;
inline constexpr std::uint8_t kSatTxFrequencyOpcode = 0x2E;
// Transmitter keying, sent only for network control clients (as Hamlib's backend for this
// transceiver sends it); the parameter bytes carry nothing.
inline constexpr std::uint8_t kPttOnOpcode = 0x08;
inline constexpr std::uint8_t kPttOffOpcode = 0x88;
// The CTCSS tone: P1 is the transceiver's code of the tone.
inline constexpr std::uint8_t kCtcssToneOpcode = 0xFA;
// The tone squelch: encoder only, encoder and decoder, or off.
inline constexpr std::uint8_t kToneEncoderOpcode = 0x4A;
inline constexpr std::uint8_t kToneEncoderDecoderOpcode = 0x0A;
inline constexpr std::uint8_t kToneOffOpcode = 0x8A;
// The repeater shift and its offset (P1..P4 the offset in tens of hertz, packed decimal).
inline constexpr std::uint8_t kShiftMinusOpcode = 0x09;
inline constexpr std::uint8_t kShiftPlusOpcode = 0x49;
inline constexpr std::uint8_t kShiftSimplexOpcode = 0x89;
inline constexpr std::uint8_t kRepeaterOffsetOpcode = 0xF9;

// The transceiver tunes in steps of 10 Hz: a frequency frame carries the tens of hertz as its
// last digit and has no place for the units.
inline constexpr std::int64_t kTuningStepHz = 10;
// The first half-byte of a frequency frame holds the hundreds of MHz as one hexadecimal digit
// (0..F, so 1269.5 MHz begins with C): 1600 MHz and above cannot be sent.
inline constexpr std::int64_t kFrequencyLimitHz = 1'600'000'000;

// The parameter bytes that carry nothing: the manual panel pads with 0x01, the satellite
// set-up (and every later sender) with 0x00.
enum class Filler : std::uint8_t { Setup = 0x00, Panel = 0x01 };

// The operating modes the transceiver takes by CAT.
enum class Mode { Lsb, Usb, Cw, CwNarrow, Fm, FmNarrow };

// One mode with its code (P1 of the mode frames), the word the schedule writes for it and the
// monitor's word for it.
struct ModeFacts {
    Mode mode;
    std::uint8_t code;
    std::string_view scheduleWord;  // "USB", "CWN", ...
    std::string_view panelName;     // "USB", "CW-N", ...
};

inline constexpr ModeFacts kModes[] = {
    {Mode::Lsb, 0x00, "LSB", "LSB"}, {Mode::Usb, 0x01, "USB", "USB"},
    {Mode::Cw, 0x02, "CW", "CW-W"},  {Mode::CwNarrow, 0x82, "CWN", "CW-N"},
    {Mode::Fm, 0x08, "FM", "FM-W"},  {Mode::FmNarrow, 0x88, "FMN", "FM-N"},
};

// The facts of a mode.
constexpr const ModeFacts& modeFacts(Mode mode) {
    for (const ModeFacts& facts : kModes) {
        if (facts.mode == mode) return facts;
    }
    return kModes[0];  // every Mode has its row
}
// The mode a schedule word names (exact case); nothing for any other text.
std::optional<Mode> modeOfWord(std::string_view word);
// The mode a mode code stands for; nothing for a byte that is no mode.
std::optional<Mode> modeOfCode(std::uint8_t code);

}  // namespace orbctl::cat
