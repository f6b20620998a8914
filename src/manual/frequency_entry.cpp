#include "manual/frequency_entry.h"

#include <optional>
#include <string>

#include "cat/frames.h"
#include "console/run_error.h"
#include "manual/frequency_display.h"

namespace orbctl {
namespace {

const std::string kEnter(1, '\r');
const std::string kBackspace(1, '\b');
const std::string kBlank = " ";

constexpr int kFrequencyRow = 4;
constexpr int kLabelColumn = 50;
constexpr int kDisplayColumn = 60;
// Slots 1..6 can be typed; 7 and 8 (hundreds and tens of hertz) are always filled with "0".
constexpr int kTypedDigits = 6;
constexpr int kLastDigitSlot = 8;

bool isAccepted(const std::string& key) {
    return key == kEnter || key == kBackspace ||
           (key.size() == 1 && key[0] >= '0' && key[0] <= '9');
}

}  // namespace

void frequencyEntry(Console& console, CatLink& link, CommandSlots& slots) {
    console.setColor(2, 0);
    console.moveCursor(kFrequencyRow, kDisplayColumn);
    console.printText(std::string(10, ' '));
    int p = 1;
    for (;;) {
        if (p == 0) p = 1;
        // Every key lands in slot p, even one that is refused: the next key overwrites it.
        for (;;) {
            slots[p] = console.waitKey();
            if (isAccepted(slots[p])) break;
        }
        if (slots[p] == kBackspace) {
            --p;
            slots[p] = kBlank;
        }
        if (slots[p] == kEnter) break;
        console.moveCursor(kFrequencyRow, kDisplayColumn);
        console.printText(std::string(8, ' '));
        console.moveCursor(kFrequencyRow, kDisplayColumn);
        console.printText(frequencyTypingText(slots, p));
        if (slots[p] != kBlank) ++p;
        // The sixth digit ends the entry without waiting for Enter.
        if (p > kTypedDigits) break;
    }
    int typed = p - 1;
    for (int slot = typed + 1; slot <= kLastDigitSlot; ++slot) slots[slot] = "0";

    console.setColor(4, 15);
    console.moveCursor(kFrequencyRow, kLabelColumn);
    console.printText("Frequency");
    console.setColor(2, 0);
    console.moveCursor(kFrequencyRow, kDisplayColumn);
    console.printText(std::string(12, ' '));
    console.moveCursor(kFrequencyRow, kDisplayColumn);
    console.printText(frequencyFinalText(slots));
    sendFrequency(link, slots);
}

void sendFrequency(CatLink& link, const CommandSlots& slots) {
    const std::optional<std::int64_t> hz = digitSlotsHz(slots);
    const std::optional<FrameBytes> frame =
        hz ? cat::frequencyFrame(cat::Vfo::Main, *hz) : std::nullopt;
    // Six decimal digits and two zeros are always a frame; anything else is a fault here.
    if (!frame) throw RunError(ErrorCode::IllegalFunctionCall);
    link.send(*frame);
}

}  // namespace orbctl
