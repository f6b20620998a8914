#include "platform/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "console/run_error.h"
#include "platform/signal_roles.h"

namespace orbctl {
namespace {

// What the signal handlers may touch: plain values, written before the handlers are
// installed and only read (or set to a flag) inside them.
volatile sig_atomic_t gTerminationSignal = 0;
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gActive = 0;
int gWakeFd = -1;
int gTtyFd = -1;
termios gSavedModes{};
char gRestoreText[256];
std::size_t gRestoreLength = 0;

void wake() {
    char byte = 1;
    ssize_t written = write(gWakeFd, &byte, 1);
    static_cast<void>(written);  // a full pipe already holds a wake-up
}

void onTermination(int signal) {
    int saved = errno;
    gTerminationSignal = signal;
    wake();
    errno = saved;
}

void onResize(int) {
    int saved = errno;
    gResized = 1;
    wake();
    errno = saved;
}

// A fault of our own gives the terminal back with async-signal-safe calls only, then dies
// of the signal. The same signal sent by another process (kill -SEGV) is a request to end.
void onFault(int signal, siginfo_t* info, void*) {
    if (info != nullptr && info->si_code <= 0 && info->si_pid != getpid()) {
        onTermination(signal);
        return;
    }
    if (gActive) {
        ssize_t written = write(gTtyFd, gRestoreText, gRestoreLength);
        static_cast<void>(written);
        tcsetattr(gTtyFd, TCSANOW, &gSavedModes);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

struct sigaction handled(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    return action;
}

}  // namespace

void TerminalSignals::install() {
    if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
    }
    gWakeFd = wakePipe_[1];
    auto install = [this](int signal, const struct sigaction& action) {
        struct sigaction old {};
        // The C library keeps a few real-time signals for itself and refuses them.
        if (sigaction(signal, &action, &old) == 0) oldActions_.emplace_back(signal, old);
    };
    struct sigaction fault {};
    fault.sa_sigaction = onFault;
    fault.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&fault.sa_mask);
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
        switch (signalRole(signal)) {
            case SignalRole::Terminate:
                install(signal, handled(onTermination));
                break;
            case SignalRole::Fault:
                install(signal, fault);
                break;
            case SignalRole::Ignore:
                install(signal, handled(SIG_IGN));
                break;
            case SignalRole::Keep:
                break;
        }
    }
    install(SIGWINCH, handled(onResize));
}

void TerminalSignals::uninstall() noexcept {
    for (auto it = oldActions_.rbegin(); it != oldActions_.rend(); ++it) {
        sigaction(it->first, &it->second, nullptr);
    }
    oldActions_.clear();
    gWakeFd = -1;
    for (int& fd : wakePipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

bool TerminalSignals::take() {
    char buffer[64];
    while (wakePipe_[0] >= 0 && read(wakePipe_[0], buffer, sizeof buffer) > 0) {
    }
    if (gTerminationSignal != 0) throw TerminationRequest{gTerminationSignal};
    if (!gResized) return false;
    gResized = 0;
    return true;
}

void TerminalSignals::setFaultRestore(int ttyFd, const termios& modes) {
    gTtyFd = ttyFd;
    gSavedModes = modes;
}

void TerminalSignals::appendRestoreText(const char* text) {
    if (text == nullptr) return;
    std::size_t length = std::strlen(text);
    if (gRestoreLength + length >= sizeof gRestoreText) return;
    std::memcpy(gRestoreText + gRestoreLength, text, length);
    gRestoreLength += length;
}

void TerminalSignals::setActive(bool active) {
    gActive = active ? 1 : 0;
}

}  // namespace orbctl
