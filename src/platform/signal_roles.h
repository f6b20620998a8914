#pragma once

namespace orbctl {

// What the program does with a signal while its screen runs.
enum class SignalRole {
    // Left as it is: the default does not end the process (SIGCHLD, SIGTSTP, SIGWINCH ...),
    // or the signal cannot be caught (SIGKILL, SIGSTOP).
    Keep,
    // Ends the program the orderly way: CAT off, terminal restored, then the signal passed
    // on (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE, real-time signals ...).
    Terminate,
    // A fault of the program itself (SIGSEGV, SIGBUS, SIGABRT ...): the terminal is restored
    // inside the handler and the process dies of it. Sent by another process, it terminates.
    Fault,
    // Ignored: a write past the file-size limit then fails as a full disk would.
    Ignore,
};

// The role of a signal number (1 up to SIGRTMAX).
SignalRole signalRole(int signal);

}  // namespace orbctl
