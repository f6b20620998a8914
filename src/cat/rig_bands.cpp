#include "cat/rig_bands.h"

#include <regex>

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

std::string flagOutOfBand(const std::string& line) {
    // The frequency as the monitor writes it: megahertz, kilohertz, tens of hertz.
    static const std::regex kFrequency(R"((\d{3,4})\.(\d{3})\.(\d{2}) MHz)");
    std::smatch match;
    if (!std::regex_search(line, match, kFrequency)) return line;
    const std::uint64_t hz = std::stoull(match[1]) * 1'000'000 + std::stoull(match[2]) * 1'000 +
                             std::stoull(match[3]) * 10;
    return inTransceiverBand(hz) ? line : line + "  (OUTSIDE THE FT736R BANDS)";
}

}  // namespace orbctl
