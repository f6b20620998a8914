#pragma once

#include <memory>
#include <string>

#include "console/terminal.h"

namespace orbctl {

// The controlling terminal (/dev/tty) through ncurses: presents the cell model in the
// top-left 80x25 with the PC colours and character set, decodes keys into PC key events,
// shows a notice while the terminal is smaller than 80x25, and redraws on resize.
// Every signal whose default ends the process (SIGTERM, SIGHUP, SIGINT, SIGQUIT ...) makes
// readKey throw TerminationRequest; SIGXFSZ is ignored; every way out restores the
// terminal.
class NcursesTerminal : public Terminal {
  public:
    // Takes over the controlling terminal. Throws std::runtime_error when there is none or
    // its description cannot address the cursor (TERM=dumb, an unknown TERM).
    static std::unique_ptr<NcursesTerminal> open();
    ~NcursesTerminal() override;

    void present(const Screen& screen, bool showCursor) override;
    std::optional<KeyEvent> readKey(int timeoutMs, std::span<DescriptorWatch> watches) override;
    bool keyWaiting() override;
    void discardTypedKeys() override;
    void beep() override;

    // Gives the terminal back: modes, cursor, colours. Safe to call twice.
    void restore() noexcept;

  private:
    NcursesTerminal();
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace orbctl
