#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Every byte value the program sends to the FT736R: the opcodes (the fifth byte of a frame),
// the mode codes (P1 of the mode frames) and the filler bytes. Senders and the frame decoder
// of the monitor take their values from here; tests spell the bytes out on their own.
namespace orbctl {

// Five bytes as the link sends them: P1..P4, then the opcode.
using FrameBytes = std::array<std::uint8_t, 5>;

}  // namespace orbctl

namespace orbctl::cat {

// CAT on and CAT off repeat their opcode in all four parameter bytes.
inline constexpr std::uint8_t kCatOnOpcode = 0x00;
inline constexpr std::uint8_t kCatOffOpcode = 0x80;

inline constexpr std::uint8_t kFrequencyOpcode = 0x01;
inline constexpr std::uint8_t kModeOpcode = 0x07;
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

inline constexpr std::uint8_t kModeLsb = 0x00;
inline constexpr std::uint8_t kModeUsb = 0x01;
inline constexpr std::uint8_t kModeCwWide = 0x02;
inline constexpr std::uint8_t kModeCwNarrow = 0x82;
inline constexpr std::uint8_t kModeFmWide = 0x08;
inline constexpr std::uint8_t kModeFmNarrow = 0x88;

// The parameter bytes that carry nothing: the manual panel pads with 0x01, the satellite
// set-up with 0x00.
inline constexpr std::uint8_t kPanelFiller = 0x01;
inline constexpr std::uint8_t kSetupFiller = 0x00;

// A mode code with the word the schedule writes for it.
struct ModeWord {
    std::uint8_t code;
    std::string_view word;
};

inline constexpr ModeWord kModeWords[] = {
    {kModeLsb, "LSB"},      {kModeUsb, "USB"},   {kModeCwWide, "CW"},
    {kModeCwNarrow, "CWN"}, {kModeFmWide, "FM"}, {kModeFmNarrow, "FMN"},
};

// The mode code of a schedule word (exact case); nothing for any other text.
inline std::optional<std::uint8_t> modeCodeOf(std::string_view word) {
    for (const ModeWord& mode : kModeWords) {
        if (mode.word == word) return mode.code;
    }
    return std::nullopt;
}

// The schedule word of a mode code; nothing for a byte that is no mode.
inline std::optional<std::string_view> modeWordOf(std::uint8_t code) {
    for (const ModeWord& mode : kModeWords) {
        if (mode.code == code) return mode.word;
    }
    return std::nullopt;
}

// The decimal text of a byte for a command slot, zero-padded to minDigits ("08", "136").
inline std::string slotText(std::uint8_t value, std::size_t minDigits = 2) {
    std::string text = std::to_string(value);
    if (text.size() < minDigits) text.insert(0, minDigits - text.size(), '0');
    return text;
}

}  // namespace orbctl::cat
