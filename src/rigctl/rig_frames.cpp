#include "rigctl/rig_frames.h"

#include <stdexcept>

#include "cat/cat_codes.h"

namespace orbctl::rigctl {
namespace {

// Hamlib's mode bits (its rig.h mode list) and the filters of the transceiver.
constexpr ModeInfo kModes[] = {
    {Mode::Cw, "CW", cat::kModeCwWide, std::uint64_t{1} << 1, 2200},
    {Mode::Usb, "USB", cat::kModeUsb, std::uint64_t{1} << 2, 2200},
    {Mode::Lsb, "LSB", cat::kModeLsb, std::uint64_t{1} << 3, 2200},
    {Mode::Fm, "FM", cat::kModeFmWide, std::uint64_t{1} << 5, 12000},
    {Mode::FmNarrow, "FMN", cat::kModeFmNarrow, std::uint64_t{1} << 21, 8000},
    {Mode::CwNarrow, "CWN", cat::kModeCwNarrow, std::uint64_t{1} << 36, 600},
};

constexpr std::int64_t kMHz = 1'000'000;

constexpr Band kBands[] = {
    {50 * kMHz, 54 * kMHz, 30'000},     {144 * kMHz, 148 * kMHz, 60'000},
    {220 * kMHz, 225 * kMHz, 60'000},   {430 * kMHz, 450 * kMHz, 60'000},
    {1240 * kMHz, 1300 * kMHz, 45'000},
};

// The hundreds of megahertz go in one half-byte: 15 (1500 MHz) is the highest.
constexpr std::int64_t kDigitsLimitHz = 1600 * kMHz;

Frame frame(std::uint8_t p1, std::uint8_t filler, std::uint8_t opcode) {
    return {p1, filler, filler, filler, opcode};
}

Frame digitFrame(std::int64_t hz, std::uint8_t opcode) {
    auto digits = frequencyDigits(hz);
    if (!digits) throw std::invalid_argument("frequency outside the frame's digits");
    return {(*digits)[0], (*digits)[1], (*digits)[2], (*digits)[3], opcode};
}

}  // namespace

std::span<const ModeInfo> modes() {
    return kModes;
}

const ModeInfo& modeInfo(Mode mode) {
    for (const ModeInfo& info : kModes) {
        if (info.mode == mode) return info;
    }
    throw std::invalid_argument("unknown mode");
}

std::optional<Mode> modeNamed(std::string_view hamlibName) {
    for (const ModeInfo& info : kModes) {
        if (info.hamlibName == hamlibName) return info.mode;
    }
    return std::nullopt;
}

std::optional<Mode> modeOfCode(std::uint8_t code) {
    for (const ModeInfo& info : kModes) {
        if (info.catCode == code) return info.mode;
    }
    return std::nullopt;
}

std::uint64_t allModesMask() {
    std::uint64_t mask = 0;
    for (const ModeInfo& info : kModes) mask |= info.hamlibBit;
    return mask;
}

std::span<const Band> bands() {
    return kBands;
}

bool inBand(std::int64_t hz) {
    for (const Band& band : kBands) {
        if (hz >= band.lowHz && hz < band.highHz) return true;
    }
    return false;
}

std::optional<std::array<std::uint8_t, 4>> frequencyDigits(std::int64_t hz) {
    if (hz < 0 || hz >= kDigitsLimitHz) return std::nullopt;
    // Half-bytes, most significant first: seven decimal digits from the tens of megahertz
    // down to the tens of hertz, under the hundreds of megahertz as one hexadecimal digit.
    std::int64_t tens = hz / 10;
    std::array<int, 8> nibbles{};
    for (std::size_t i = 7; i >= 1; --i, tens /= 10) nibbles[i] = static_cast<int>(tens % 10);
    nibbles[0] = static_cast<int>(tens);
    std::array<std::uint8_t, 4> bytes{};
    for (std::size_t k = 0; k < 4; ++k) {
        bytes[k] = static_cast<std::uint8_t>(nibbles[2 * k] << 4 | nibbles[2 * k + 1]);
    }
    return bytes;
}

std::optional<std::int64_t> frequencyOfDigits(std::span<const std::uint8_t, 4> bytes) {
    std::int64_t tens = bytes[0] >> 4;
    for (std::size_t i = 1; i < 8; ++i) {
        const int nibble = i % 2 == 0 ? bytes[i / 2] >> 4 : bytes[i / 2] & 0x0F;
        if (nibble > 9) return std::nullopt;
        tens = tens * 10 + nibble;
    }
    return tens * 10;
}

Frame catOnFrame() {
    return frame(cat::kCatOnOpcode, cat::kCatOnOpcode, cat::kCatOnOpcode);
}

Frame catOffFrame() {
    return frame(cat::kCatOffOpcode, cat::kCatOffOpcode, cat::kCatOffOpcode);
}

Frame frequencyFrame(std::int64_t hz) {
    return digitFrame(hz, cat::kFrequencyOpcode);
}

Frame satRxFrequencyFrame(std::int64_t hz) {
    return digitFrame(hz, cat::kSatRxFrequencyOpcode);
}

Frame satTxFrequencyFrame(std::int64_t hz) {
    return digitFrame(hz, cat::kSatTxFrequencyOpcode);
}

Frame modeFrame(Mode mode) {
    return frame(modeInfo(mode).catCode, cat::kPanelFiller, cat::kModeOpcode);
}

Frame satRxModeFrame(Mode mode) {
    return frame(modeInfo(mode).catCode, cat::kSetupFiller, cat::kSatRxModeOpcode);
}

Frame satTxModeFrame(Mode mode) {
    return frame(modeInfo(mode).catCode, cat::kSetupFiller, cat::kSatTxModeOpcode);
}

Frame satelliteModeFrame(bool on) {
    return frame(cat::kSetupFiller, cat::kSetupFiller,
                 on ? cat::kDuplexOnOpcode : cat::kDuplexOffOpcode);
}

Frame pttFrame(bool on) {
    return frame(cat::kSetupFiller, cat::kSetupFiller, on ? cat::kPttOnOpcode : cat::kPttOffOpcode);
}

}  // namespace orbctl::rigctl
