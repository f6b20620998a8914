#include "rigctl/rig_frames.h"

#include <stdexcept>

#include "cat/cat_codes.h"
#include "cat/frequency_bytes.h"
#include "cat/rig_bands.h"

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

bool inBand(std::int64_t hz) {
    return hz >= 0 && inTransceiverBand(static_cast<std::uint64_t>(hz));
}

std::optional<std::array<std::uint8_t, 4>> frequencyDigits(std::int64_t hz) {
    if (hz < 0) return std::nullopt;
    return frequencyBytes(hz / kTuningStepHz);  // the units of hertz dropped
}

std::optional<std::int64_t> frequencyOfDigits(std::span<const std::uint8_t, 4> bytes) {
    auto tens = tensOfHzIn(bytes);
    if (!tens) return std::nullopt;
    return *tens * kTuningStepHz;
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
