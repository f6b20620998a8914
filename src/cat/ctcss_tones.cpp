/*
 * Builds the table of CTCSS tones and their codes at compile time from one list, which runs in
 * code order. Looks codes and tones up in that table by linear scan. Also gives the distinct tones
 * sorted, for choosing and suggesting a tone, and converts between tone text and whole tenths of a
 * hertz. Five tones appear in both runs of the list: 67.0, 71.9, 77.0, 82.5 and 88.5 Hz.
 */
#include "cat/ctcss_tones.h"

#include <algorithm>
#include <array>

namespace orbctl::cat {
namespace {

// In the order of their codes, 0x3E first and each next code one lower: the tone unit's
// 33 standard tones from 67.0 Hz up, then a second run of the low tones that adds 74.4, 79.7,
// 85.4 and 91.5 Hz.
constexpr int kTonesByCode[] = {
    670,  719,  770,  825,  885,  948,  1000, 1035, 1072, 1109, 1148, 1188, 1230, 1273,
    1318, 1365, 1413, 1462, 1514, 1567, 1622, 1679, 1738, 1799, 1862, 1928, 2035, 2107,
    2181, 2257, 2336, 2418, 2503, 670,  719,  744,  770,  797,  825,  854,  885,  915,
};
constexpr std::uint8_t kFirstCode = 0x3E;
constexpr std::size_t kToneCount = std::size(kTonesByCode);

constexpr std::array<CtcssTone, kToneCount> makeTable() {
    std::array<CtcssTone, kToneCount> table{};
    for (std::size_t i = 0; i < kToneCount; ++i) {
        // Entry i gets code 0x3E - i, so the 42 entries run from 0x3E down to 0x15.
        table[i] = {kTonesByCode[i], static_cast<std::uint8_t>(kFirstCode - i)};
    }
    return table;
}

constexpr std::array<CtcssTone, kToneCount> kTable = makeTable();

}  // namespace

std::span<const CtcssTone> ctcssToneTable() {
    return kTable;
}

std::vector<int> ctcssTonesTenthsHz() {
    // Sorting and removing duplicates turn the 42 entries into 37 ascending tones, which
    // lower_bound in nearestCtcssTones needs.
    std::vector<int> tones(std::begin(kTonesByCode), std::end(kTonesByCode));
    std::sort(tones.begin(), tones.end());
    tones.erase(std::unique(tones.begin(), tones.end()), tones.end());
    return tones;
}

std::optional<std::uint8_t> ctcssCodeOf(int tenthsHz) {
    // First match wins: 67.0 Hz, at both 0x3E and 0x1D, gives 0x3E.
    for (const CtcssTone& tone : kTable) {
        if (tone.tenthsHz == tenthsHz) return tone.code;
    }
    return std::nullopt;
}

std::optional<int> ctcssTenthsOf(std::uint8_t code) {
    for (const CtcssTone& tone : kTable) {
        if (tone.code == code) return tone.tenthsHz;
    }
    return std::nullopt;
}

std::vector<int> nearestCtcssTones(int tenthsHz) {
    const std::vector<int> tones = ctcssTonesTenthsHz();
    // 70.0 Hz (700) gives {670, 719}; an exact tone such as 719 gives itself and the tone below;
    // 67.0 Hz gives only {670}, and anything above 250.3 Hz only {2503}.
    const auto above = std::lower_bound(tones.begin(), tones.end(), tenthsHz);
    std::vector<int> nearest;
    if (above != tones.begin()) nearest.push_back(*(above - 1));
    if (above != tones.end()) nearest.push_back(*above);
    return nearest;
}

std::string ctcssText(int tenthsHz) {
    // 885 gives "88.5".
    return std::to_string(tenthsHz / 10) + "." + std::to_string(tenthsHz % 10);
}

std::optional<int> parseCtcssTenths(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view tenth = point == std::string_view::npos ? "" : text.substr(point + 1);
    auto allDigits = [](std::string_view digits) {
        return std::all_of(digits.begin(), digits.end(),
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    // The whole part takes one to three digits: "67" gives 670, while ".5" and "1000" give
    // nothing.
    if (whole.empty() || whole.size() > 3 || !allDigits(whole)) return std::nullopt;
    if (point != std::string_view::npos && (tenth.empty() || !allDigits(tenth))) {
        return std::nullopt;
    }
    // "67.00" is 67.0 Hz; "67.05" is between the tenths every tone is given in.
    if (tenth.size() > 1 && tenth.find_first_not_of('0', 1) != std::string_view::npos) {
        return std::nullopt;
    }
    int tenths = 0;
    for (char c : whole) tenths = tenths * 10 + (c - '0');
    tenths *= 10;
    // Only the first decimal digit counts, since the check above allows nothing but zeros after
    // it.
    if (!tenth.empty()) tenths += tenth[0] - '0';
    return tenths;
}

}  // namespace orbctl::cat
