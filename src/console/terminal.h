#pragma once

#include <optional>
#include <span>

#include "console/keys.h"
#include "console/screen.h"

namespace orbctl {

// A file descriptor that another part of the program (a network listener, say) has the
// key wait watch, and what the wait found on it.
struct DescriptorWatch {
    int fd = -1;
    bool read = false;   // wake when it can be read (data, a connection, its end)
    bool write = false;  // wake when it can be written
    // Set by the wait when it woke for this descriptor: what was asked, or an error or
    // hang-up, which the owner finds out by its next read or write.
    bool ready = false;
};

// The platform's text screen and keyboard. The real adapter draws with ncurses on the
// controlling terminal; tests use a fake that records what was presented and replays keys.
class Terminal {
  public:
    virtual ~Terminal() = default;

    // Shows the cell model; the hardware cursor sits at the model's cursor when showCursor.
    virtual void present(const Screen& screen, bool showCursor) = 0;
    // The one wait of the program: the next key event, waiting at most timeoutMs
    // milliseconds (negative: without limit) and only until one of the watched descriptors
    // is ready, which it marks. A resize is handled inside the wait. Returns nothing when no
    // key came. Throws TerminationRequest after SIGTERM or SIGHUP.
    virtual std::optional<KeyEvent> readKey(int timeoutMs, std::span<DescriptorWatch> watches) = 0;
    // True when a key event can be read at once, without waiting.
    virtual bool keyWaiting() = 0;
    // Discards every key typed so far.
    virtual void discardTypedKeys() = 0;
    virtual void beep() = 0;
};

}  // namespace orbctl
