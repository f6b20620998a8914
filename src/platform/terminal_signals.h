#pragma once

#include <termios.h>

#include <csignal>
#include <utility>
#include <vector>

namespace orbctl {

// The signals while the program holds the terminal. Every signal whose default ends the
// process asks for an orderly end, a resize (SIGWINCH) is noted, SIGXFSZ is ignored; a fault
// of the program's own gives the terminal back with async-signal-safe calls and dies of the
// signal. The handlers only set flags and write a byte to a pipe that the wait watches.
class TerminalSignals {
  public:
    TerminalSignals() = default;
    TerminalSignals(const TerminalSignals&) = delete;
    TerminalSignals& operator=(const TerminalSignals&) = delete;
    ~TerminalSignals() { uninstall(); }

    // Creates the wake pipe and installs the handlers. Throws std::runtime_error when the
    // pipe cannot be made.
    void install();
    // Puts the earlier handlers back and closes the pipe. Safe to call twice.
    void uninstall() noexcept;
    // The descriptor that becomes readable when a signal has come.
    int wakeFd() const { return wakePipe_[0]; }
    // Empties the pipe. Throws TerminationRequest after an ending signal; true when the
    // terminal was resized since the last call.
    bool take();

    // What a fault gives the terminal back with before the process dies: the terminal's
    // descriptor and its modes, and text that resets its attributes and screen.
    static void setFaultRestore(int ttyFd, const termios& modes);
    static void appendRestoreText(const char* text);
    // Whether the terminal is taken over (and a fault must restore it).
    static void setActive(bool active);

  private:
    int wakePipe_[2] = {-1, -1};
    std::vector<std::pair<int, struct sigaction>> oldActions_;
};

}  // namespace orbctl
