#include "scan/setup_frames.h"

#include <cctype>
#include <cmath>

#include "cat/frames.h"
#include "console/number_text.h"
#include "scan/settings_frames.h"

namespace orbctl {
namespace {

// Slot 1 takes the hundreds of MHz as one hexadecimal digit, so 15 (1500 MHz) is the top.
constexpr long kKhzLimit = cat::kFrequencyLimitHz / 1000;

std::optional<bool> splitOf(const std::string& duplex) {
    if (duplex == "ON") return true;
    if (duplex == "OFF" || duplex == "SIMPLEX") return false;
    return std::nullopt;
}

void addMode(std::vector<FrameBytes>& frames, cat::Vfo vfo, const std::string& word) {
    if (const auto mode = cat::modeOfWord(word)) {
        frames.push_back(cat::modeFrame(vfo, *mode, cat::Filler::Setup));
    }
}

void addFrequency(std::vector<FrameBytes>& frames, cat::Vfo vfo, std::optional<std::int64_t> hz) {
    if (!hz) return;
    if (const auto frame = cat::frequencyFrame(vfo, *hz)) frames.push_back(*frame);
}

}  // namespace

std::optional<std::string> frequencyDigits(float frequencyMhz) {
    // The cast rounds the product to single precision even where the compiler would keep
    // it wider: 145.9 must give 145900, never 145899.99...
    const float p = static_cast<float>(frequencyMhz * 1000.0f);
    if (!(p >= 0.0f) || p >= static_cast<float>(kKhzLimit)) return std::nullopt;
    long khz = 0;
    if (p >= 1000000.0f) {
        // Seven significant digits would round the fraction of a kHz into the last digit
        // here instead of dropping it, so the whole part is taken directly.
        khz = static_cast<long>(std::floor(p));
    } else if (p >= 1.0f) {
        // Below 1,000,000 the number text is a blank, the whole digits and perhaps a
        // fraction after a point, which is dropped.
        const std::string text = numberText(p);
        for (std::size_t i = 1;
             i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            khz = khz * 10 + (text[i] - '0');
        }
    }
    std::string digits(6, '0');
    digits[0] = "0123456789ABCDEF"[khz / 100000];
    long rest = khz % 100000;
    for (std::size_t i = 5; i >= 1; --i, rest /= 10) {
        digits[i] = static_cast<char>('0' + rest % 10);
    }
    return digits;
}

std::optional<std::int64_t> writeSetupDigits(CommandSlots& slots, float frequencyMhz) {
    const std::optional<std::string> digits = frequencyDigits(frequencyMhz);
    if (!digits) return std::nullopt;
    for (std::size_t j = 1; j <= 6; ++j) slots[j] = std::string(1, (*digits)[j - 1]);
    slots[7] = "0";
    return digitSlotsHz(slots);
}

std::vector<FrameBytes> setupFrames(const ScheduleEntry& entry, const SetupFrequencies& hz) {
    std::vector<FrameBytes> frames;
    if (const auto split = splitOf(entry.duplex)) {
        frames.push_back(cat::splitFrame(*split, cat::Filler::Setup));
    }
    addMode(frames, cat::Vfo::SatTx, entry.satTxMode);
    addFrequency(frames, cat::Vfo::SatTx, hz.txHz);
    addMode(frames, cat::Vfo::SatRx, entry.satRxMode);
    addFrequency(frames, cat::Vfo::SatRx, hz.rxHz);
    return frames;
}

void sendSatelliteSetup(CatLink& link, const ScheduleEntry& entry, CommandSlots& slots,
                        const SatelliteSettings* settings) {
    SetupFrequencies hz;
    hz.txHz = writeSetupDigits(slots, entry.satTxFreq);
    hz.rxHz = writeSetupDigits(slots, entry.satRxFreq);
    link.catOn();
    for (const FrameBytes& frame : setupFrames(entry, hz)) link.send(frame);
    if (settings != nullptr) {
        for (const FrameBytes& frame : settingsFrames(*settings, false)) link.send(frame);
    }
    link.catOff();
}

}  // namespace orbctl
