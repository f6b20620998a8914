/*
 * Checks the role signalRole gives each signal. Signals whose default action ends the process map
 * to Terminate, except SIGXFSZ, which is ignored, and fault signals such as SIGSEGV map to Fault.
 * Signals that cannot be caught, or whose default does not end the process, map to Keep.
 */
#include "platform/signal_roles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

namespace orbctl {
namespace {

TEST(SignalRoles, EverySignalThatEndsTheProcessTakesTheOrderlyWay) {
    struct Case {
        int signal;
        SignalRole role;
    };
    // SIGRTMIN and SIGRTMAX are read at run time rather than fixed constants, so they are checked
    // here like any other value rather than through a switch.
    const Case cases[] = {
        {SIGTERM, SignalRole::Terminate},   {SIGHUP, SignalRole::Terminate},
        {SIGINT, SignalRole::Terminate},    {SIGQUIT, SignalRole::Terminate},
        {SIGUSR1, SignalRole::Terminate},   {SIGUSR2, SignalRole::Terminate},
        {SIGALRM, SignalRole::Terminate},   {SIGPIPE, SignalRole::Terminate},
        {SIGVTALRM, SignalRole::Terminate}, {SIGPROF, SignalRole::Terminate},
        {SIGXCPU, SignalRole::Terminate},   {SIGIO, SignalRole::Terminate},
        {SIGPWR, SignalRole::Terminate},    {SIGRTMIN, SignalRole::Terminate},
        {SIGRTMAX, SignalRole::Terminate},  {SIGXFSZ, SignalRole::Ignore},
        {SIGSEGV, SignalRole::Fault},       {SIGBUS, SignalRole::Fault},
        {SIGABRT, SignalRole::Fault},       {SIGFPE, SignalRole::Fault},
        {SIGILL, SignalRole::Fault},        {SIGTRAP, SignalRole::Fault},
        {SIGSYS, SignalRole::Fault},        {SIGKILL, SignalRole::Keep},
        {SIGSTOP, SignalRole::Keep},        {SIGCHLD, SignalRole::Keep},
        {SIGCONT, SignalRole::Keep},        {SIGWINCH, SignalRole::Keep},
        {SIGTSTP, SignalRole::Keep},        {SIGTTIN, SignalRole::Keep},
        {SIGTTOU, SignalRole::Keep},        {SIGURG, SignalRole::Keep},
    };
    for (const Case& c : cases) {
        // strsignal gives the signal's readable name for the failure message, which is clearer
        // than the bare number.
        SCOPED_TRACE(strsignal(c.signal));
        EXPECT_EQ(signalRole(c.signal), c.role);
    }
}

}  // namespace
}  // namespace orbctl
