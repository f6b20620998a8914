#include "cat/transceiver.h"

namespace orbctl {
namespace {

// The widest of the regional versions (the 2 m band is 144-146 MHz in Europe and 144-148 MHz
// in the Americas, 70 cm 430-440 or 430-450 MHz); 6 m, 1.25 m and 23 cm need their optional
// modules.
constexpr TransceiverBand kBands[] = {
    {50'000'000, 54'000'000, 30'000},       {144'000'000, 148'000'000, 60'000},
    {220'000'000, 225'000'000, 60'000},     {430'000'000, 450'000'000, 60'000},
    {1'240'000'000, 1'300'000'000, 45'000},
};

}  // namespace

std::span<const TransceiverBand> transceiverBands() {
    return kBands;
}

bool inTransceiverBand(std::uint64_t frequencyHz) {
    for (const TransceiverBand& band : kBands) {
        if (frequencyHz >= band.lowHz && frequencyHz < band.highHz) return true;
    }
    return false;
}

}  // namespace orbctl

namespace orbctl::cat {

std::optional<Mode> modeOfWord(std::string_view word) {
    for (const ModeFacts& facts : kModes) {
        if (facts.scheduleWord == word) return facts.mode;
    }
    return std::nullopt;
}

std::optional<Mode> modeOfCode(std::uint8_t code) {
    for (const ModeFacts& facts : kModes) {
        if (facts.code == code) return facts.mode;
    }
    return std::nullopt;
}

}  // namespace orbctl::cat
