#include "shell/end_sequence.h"

#include "console/fatal_stop.h"
#include "shell/program.h"

namespace orbctl {
namespace {

// The key prompt can itself be cut short by a termination signal; the run ends anyway.
void promptIfInteractive(Runtime& rt, bool interactive, RunOutcome& outcome) {
    if (!interactive) return;
    try {
        awaitKeyToReturn(rt.console);
    } catch (const TerminationRequest& request) {
        outcome.signal = request.signal;
    }
}

}  // namespace

RunOutcome runToEnd(Runtime& rt, bool interactive) {
    RunOutcome outcome;
    try {
        runProgram(rt);
        rt.files.abandonAll();
        rt.link.closePort();
        rt.console.present(true);
        return outcome;
    } catch (const RunError& error) {
        writeFatalReport(rt.console, error, rt.edition.moduleName);
        outcome.exitStatus = 1;
        outcome.report = reportLine(error, rt.edition.moduleName);
        outcome.detail = error.detail();
    } catch (const OperatorBreak&) {
        writeBreak(rt.console);
    } catch (const TerminationRequest& request) {
        outcome.signal = request.signal;
        outcome.exitStatus = 128 + request.signal;
        rt.files.abandonAll();
        rt.link.releaseOnExit();
        return outcome;
    }
    rt.files.abandonAll();
    rt.link.releaseOnExit();
    rt.console.present(true);
    promptIfInteractive(rt, interactive, outcome);
    if (outcome.signal != 0) outcome.exitStatus = 128 + outcome.signal;
    return outcome;
}

}  // namespace orbctl
