// Placeholder until the line editor lands: reads characters up to Enter and fills the
// first target only.
#include "console/console.h"
#include "console/number_text.h"

namespace orbctl {

void Console::inputFields(std::string_view prompt, std::initializer_list<InputTarget> targets) {
    screen_.printRaw(prompt);
    screen_.printRaw("? ");
    std::string reply;
    for (;;) {
        std::string key = waitKey();
        if (key == "\r") break;
        if (key[0] >= 32) {
            reply += key;
            screen_.putChar(static_cast<std::uint8_t>(key[0]));
        }
    }
    screen_.lineBreak();
    for (const InputTarget& target : targets) {
        if (auto* text = std::get_if<std::string*>(&target)) **text = reply;
        if (auto* number = std::get_if<float*>(&target)) **number = parseNumber(reply);
        break;
    }
}

}  // namespace orbctl
