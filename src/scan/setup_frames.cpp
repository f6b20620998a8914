#include "scan/setup_frames.h"

#include <cctype>
#include <cmath>

#include "cat/cat_codes.h"
#include "console/number_text.h"

namespace orbctl {
namespace {

// Slot 1 takes the hundreds of MHz as one hexadecimal digit, so 15 (1500 MHz) is the top.
constexpr long kKhzLimit = 1600000;

}  // namespace

std::optional<std::string> duplexOpcodeText(std::string_view duplex) {
    if (duplex == "ON") return cat::slotText(cat::kDuplexOnOpcode);
    if (duplex == "OFF" || duplex == "SIMPLEX") return cat::slotText(cat::kDuplexOffOpcode);
    return std::nullopt;
}

std::optional<std::string> modeSlotText(std::string_view mode) {
    std::optional<std::uint8_t> code = cat::modeCodeOf(mode);
    if (!code) return std::nullopt;
    return cat::slotText(*code);
}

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
    for (int i = 5; i >= 1; --i, rest /= 10) digits[i] = static_cast<char>('0' + rest % 10);
    return digits;
}

void sendDuplexFrame(CatLink& link, CommandSlots& slots, std::string_view duplex) {
    std::optional<std::string> opcode = duplexOpcodeText(duplex);
    if (!opcode) return;
    for (int i = 1; i <= 4; ++i) slots[i] = cat::slotText(cat::kSetupFiller, 1);
    slots[5] = *opcode;
    link.sendSlotFrame(slots);
}

void sendModeFrame(CatLink& link, CommandSlots& slots, std::string_view mode, std::uint8_t opcode) {
    std::optional<std::string> modeText = modeSlotText(mode);
    if (!modeText) return;
    slots[5] = cat::slotText(opcode);
    slots[1] = *modeText;
    for (int i = 2; i <= 4; ++i) slots[i] = cat::slotText(cat::kSetupFiller);
    link.sendSlotFrame(slots);
}

void sendFrequencyFrame(CatLink& link, CommandSlots& slots, float frequencyMhz, int opcode) {
    std::optional<std::string> digits = frequencyDigits(frequencyMhz);
    if (!digits) return;
    for (int j = 1; j <= 6; ++j) slots[j] = std::string(1, (*digits)[j - 1]);
    slots[7] = "0";
    link.sendDigitFrame(slots, opcode);
}

}  // namespace orbctl
