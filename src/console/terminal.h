#pragma once

#include <optional>

#include "console/keys.h"
#include "console/screen.h"

namespace orbctl {

// The platform's text screen and keyboard. The real adapter draws with ncurses on the
// controlling terminal; tests use a fake that records what was presented and replays keys.
class Terminal {
  public:
    virtual ~Terminal() = default;

    // Shows the cell model; the hardware cursor sits at the model's cursor when showCursor.
    virtual void present(const Screen& screen, bool showCursor) = 0;
    // The next key event, waiting at most timeoutMs milliseconds (negative: without limit).
    // Returns nothing when no key came in time. Throws TerminationRequest after SIGTERM or
    // SIGHUP.
    virtual std::optional<KeyEvent> readKey(int timeoutMs) = 0;
    // Discards every key typed so far.
    virtual void discardTypedKeys() = 0;
    virtual void beep() = 0;
};

}  // namespace orbctl
