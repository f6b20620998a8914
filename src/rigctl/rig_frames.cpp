/*
 * Maps Hamlib's mode names and bits onto the transceiver's modes through one table, and builds
 * each control-port frame by handing cat/frames.h the fixed VFO and filler byte for it. Every
 * lookup scans that table, so one row sets a mode's name, bit and filter together. Frequency
 * frames throw invalid_argument when cat::frequencyFrame refuses the hertz, so a frequency must
 * pass frequencyDigits first.
 */
#include "rigctl/rig_frames.h"

#include <stdexcept>

#include "cat/frames.h"
#include "cat/frequency_bytes.h"

namespace orbctl::rigctl {
namespace {

// Hamlib's mode names and mode bits (its rig.h mode list) and the filters of the transceiver.
constexpr ModeInfo kModes[] = {
    {Mode::Cw, "CW", std::uint64_t{1} << 1, 2200},
    {Mode::Usb, "USB", std::uint64_t{1} << 2, 2200},
    {Mode::Lsb, "LSB", std::uint64_t{1} << 3, 2200},
    {Mode::Fm, "FM", std::uint64_t{1} << 5, 12000},
    {Mode::FmNarrow, "FMN", std::uint64_t{1} << 21, 8000},
    {Mode::CwNarrow, "CWN", std::uint64_t{1} << 36, 600},
};

// Turns the optional from cat::frequencyFrame into an exception, so the public frequency builders
// return a whole frame or throw.
Frame digitFrame(std::int64_t hz, cat::Vfo vfo) {
    auto frame = cat::frequencyFrame(vfo, hz);
    if (!frame) throw std::invalid_argument("frequency outside the frame's digits");
    return *frame;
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

// The comparison is exact, so "usb" or "USB " gives nothing.
std::optional<Mode> modeNamed(std::string_view hamlibName) {
    for (const ModeInfo& info : kModes) {
        if (info.hamlibName == hamlibName) return info.mode;
    }
    return std::nullopt;
}

std::uint64_t allModesMask() {
    std::uint64_t mask = 0;
    // With the table's bits 1, 2, 3, 5, 21 and 36, the mask has exactly those six bits set.
    for (const ModeInfo& info : kModes) mask |= info.hamlibBit;
    return mask;
}

bool inBand(std::int64_t hz) {
    // The negative check comes first because the cast would turn -1 into the largest unsigned
    // value.
    return hz >= 0 && inTransceiverBand(static_cast<std::uint64_t>(hz));
}

std::optional<std::array<std::uint8_t, 4>> frequencyDigits(std::int64_t hz) {
    if (hz < 0) return std::nullopt;
    // Integer division truncates: 145 850 007 Hz gives 14 585 000 tens, the same bytes as 145.85
    // MHz.
    return frequencyBytes(hz / kTuningStepHz);  // the units of hertz dropped
}

std::optional<std::int64_t> frequencyOfDigits(std::span<const std::uint8_t, 4> bytes) {
    auto tens = tensOfHzIn(bytes);
    if (!tens) return std::nullopt;
    return *tens * kTuningStepHz;
}

Frame catOnFrame() {
    return cat::catOnFrame();
}

Frame catOffFrame() {
    return cat::catOffFrame();
}

Frame frequencyFrame(std::int64_t hz) {
    return digitFrame(hz, cat::Vfo::Main);
}

Frame satRxFrequencyFrame(std::int64_t hz) {
    return digitFrame(hz, cat::Vfo::SatRx);
}

Frame satTxFrequencyFrame(std::int64_t hz) {
    return digitFrame(hz, cat::Vfo::SatTx);
}

Frame modeFrame(Mode mode) {
    return cat::modeFrame(cat::Vfo::Main, mode, cat::Filler::Panel);
}

Frame satRxModeFrame(Mode mode) {
    return cat::modeFrame(cat::Vfo::SatRx, mode, cat::Filler::Setup);
}

Frame satTxModeFrame(Mode mode) {
    return cat::modeFrame(cat::Vfo::SatTx, mode, cat::Filler::Setup);
}

Frame satelliteModeFrame(bool on) {
    return cat::splitFrame(on, cat::Filler::Setup);
}

Frame pttFrame(bool on) {
    return cat::pttFrame(on);
}

}  // namespace orbctl::rigctl
