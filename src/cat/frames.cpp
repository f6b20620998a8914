/*
 * Builds each outgoing five-byte frame from the opcodes and mode codes in cat/transceiver.h. Every
 * fixed-layout frame goes through filled, which puts a value in P1, one filler in P2..P4 and the
 * opcode last; plain zeroes all four parameters. The register picks the opcode through modeOpcode
 * and frequencyOpcode. The frequency and offset frames encode their digits with frequencyBytes and
 * give nothing when it cannot.
 */
#include "cat/frames.h"

#include "cat/frequency_bytes.h"

namespace orbctl::cat {
namespace {

// P1 carries the value, so it is set apart from the three filler bytes.
FrameBytes filled(std::uint8_t p1, std::uint8_t filler, std::uint8_t opcode) {
    return {p1, filler, filler, filler, opcode};
}

FrameBytes filled(std::uint8_t p1, Filler filler, std::uint8_t opcode) {
    return filled(p1, static_cast<std::uint8_t>(filler), opcode);
}

FrameBytes plain(std::uint8_t opcode) {
    return filled(0x00, 0x00, opcode);
}

bool allBytes(const FrameBytes& frame, std::uint8_t value) {
    for (std::uint8_t byte : frame) {
        if (byte != value) return false;
    }
    return true;
}

std::uint8_t modeOpcode(Vfo vfo) {
    switch (vfo) {
        case Vfo::SatRx:
            return kSatRxModeOpcode;
        case Vfo::SatTx:
            return kSatTxModeOpcode;
        case Vfo::Main:
            break;
    }
    return kModeOpcode;
}

std::uint8_t frequencyOpcode(Vfo vfo) {
    switch (vfo) {
        case Vfo::SatRx:
            return kSatRxFrequencyOpcode;
        case Vfo::SatTx:
            return kSatTxFrequencyOpcode;
        case Vfo::Main:
            break;
    }
    return kFrequencyOpcode;
}

}  // namespace

// All five bytes are 0x00 here, which is exactly what isCatOn tests for.
FrameBytes catOnFrame() {
    return filled(kCatOnOpcode, kCatOnOpcode, kCatOnOpcode);
}

FrameBytes catOffFrame() {
    return filled(kCatOffOpcode, kCatOffOpcode, kCatOffOpcode);
}

bool isCatOn(const FrameBytes& frame) {
    return allBytes(frame, kCatOnOpcode);
}

bool isCatOff(const FrameBytes& frame) {
    return allBytes(frame, kCatOffOpcode);
}

// Example: SatTx, FmNarrow and Filler::Setup give 88 00 00 00 27.
FrameBytes modeFrame(Vfo vfo, Mode mode, Filler filler) {
    return filled(modeFacts(mode).code, filler, modeOpcode(vfo));
}

std::optional<FrameBytes> frequencyFrame(Vfo vfo, std::int64_t hz) {
    // The units are dropped by integer division: 145 850 007 Hz becomes 14 585 000 tens, packed as
    // 14 58 50 00.
    if (hz < 0 || hz >= kFrequencyLimitHz) return std::nullopt;
    const auto bytes = frequencyBytes(hz / kTuningStepHz);
    if (!bytes) return std::nullopt;
    return FrameBytes{(*bytes)[0], (*bytes)[1], (*bytes)[2], (*bytes)[3], frequencyOpcode(vfo)};
}

// Unlike the mode frame, P1 is filler too, since the split switch carries no value.
FrameBytes splitFrame(bool on, Filler filler) {
    const auto fill = static_cast<std::uint8_t>(filler);
    return filled(fill, fill, on ? kDuplexOnOpcode : kDuplexOffOpcode);
}

FrameBytes pttFrame(bool on) {
    return plain(on ? kPttOnOpcode : kPttOffOpcode);
}

// The code goes into P1 as given; ctcssCodeOf yields the codes the transceiver takes.
FrameBytes ctcssToneFrame(std::uint8_t toneCode) {
    return filled(toneCode, 0x00, kCtcssToneOpcode);
}

FrameBytes toneModeFrame(ToneMode mode) {
    switch (mode) {
        case ToneMode::Encoder:
            return plain(kToneEncoderOpcode);
        case ToneMode::EncoderDecoder:
            return plain(kToneEncoderDecoderOpcode);
        case ToneMode::Off:
            break;
    }
    return plain(kToneOffOpcode);
}

FrameBytes repeaterShiftFrame(RepeaterShift shift) {
    switch (shift) {
        case RepeaterShift::Minus:
            return plain(kShiftMinusOpcode);
        case RepeaterShift::Plus:
            return plain(kShiftPlusOpcode);
        case RepeaterShift::Simplex:
            break;
    }
    return plain(kShiftSimplexOpcode);
}

std::optional<FrameBytes> repeaterOffsetFrame(std::int64_t hz) {
    // Eight decimal digits of tens of hertz: the first half-byte stays a decimal digit here.
    constexpr std::int64_t kOffsetLimitHz = 1'000'000'000;
    // The limit is 100 000 000 tens, whose first half-byte would be ten. 600 kHz is 60 000 tens
    // and gives 00 06 00 00.
    if (hz < 0 || hz >= kOffsetLimitHz) return std::nullopt;
    const auto bytes = frequencyBytes(hz / kTuningStepHz);
    if (!bytes) return std::nullopt;
    return FrameBytes{(*bytes)[0], (*bytes)[1], (*bytes)[2], (*bytes)[3], kRepeaterOffsetOpcode};
}

}  // namespace orbctl::cat
