/*
 * Maps a signal number to what the program does with it while the screen runs. Uncatchable signals
 * and those whose default leaves the process running are kept, program faults get the fault role
 * and SIGXFSZ is ignored. Any other number from 1 to SIGRTMAX terminates, and numbers outside that
 * range are kept.
 */
#include "platform/signal_roles.h"

#include <csignal>

namespace orbctl {

SignalRole signalRole(int signal) {
    switch (signal) {
        case SIGKILL:
        case SIGSTOP:
        case SIGCHLD:
        case SIGCONT:
        case SIGURG:
        case SIGWINCH:
        case SIGTSTP:
        case SIGTTIN:
        case SIGTTOU:
            return SignalRole::Keep;
        case SIGSEGV:
        case SIGBUS:
        case SIGFPE:
        case SIGILL:
        case SIGTRAP:
        case SIGSYS:
        case SIGABRT:
            return SignalRole::Fault;
        case SIGXFSZ:
            return SignalRole::Ignore;
        default:
            break;
    }
    // Every other signal, the real-time ones included, ends the process by default.
    return signal >= 1 && signal <= SIGRTMAX ? SignalRole::Terminate : SignalRole::Keep;
}

}  // namespace orbctl
