// Placeholder until the terminal adapter lands.
#include "platform/ncurses_terminal.h"

#include <stdexcept>

namespace orbctl {

struct NcursesTerminal::State {};

NcursesTerminal::NcursesTerminal() = default;
NcursesTerminal::~NcursesTerminal() = default;
std::unique_ptr<NcursesTerminal> NcursesTerminal::open() {
    throw std::runtime_error("the terminal adapter is not built yet");
}
void NcursesTerminal::present(const Screen&, bool) {}
std::optional<KeyEvent> NcursesTerminal::readKey(int) { return std::nullopt; }
void NcursesTerminal::discardTypedKeys() {}
void NcursesTerminal::beep() {}
void NcursesTerminal::restore() noexcept {}

}  // namespace orbctl
