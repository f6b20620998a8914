#include "shell/end_sequence.h"

#include <exception>
#include <new>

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
    } catch (...) {
        // Nothing more to ask: the port is closed and the terminal is restored by main.
    }
}

// The fatal stop's report for a failure that is not a RunError of its own: memory running
// out is "Out of string space"; anything else the system refused is a device I/O error.
RunError fatalErrorFor(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return RunError(ErrorCode::OutOfStringSpace, "out of memory");
    } catch (const std::exception& error) {
        return RunError(ErrorCode::DeviceIoError, error.what());
    } catch (...) {
        return RunError(ErrorCode::DeviceIoError, "unexpected failure");
    }
}

void fatalStop(Runtime& rt, const RunError& error, RunOutcome& outcome) {
    // The files first: an unfinished read may hold the memory the report needs.
    rt.files.abandonAll();
    outcome.exitStatus = 1;
    try {
        writeFatalReport(rt.console, error, rt.edition.moduleName);
        outcome.report = reportLine(error, rt.edition.moduleName);
        outcome.detail = error.detail();
    } catch (...) {
        // The report cannot be written (no memory left); CAT off and the restore still follow.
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
        fatalStop(rt, error, outcome);
    } catch (const OperatorBreak&) {
        writeBreak(rt.console);
    } catch (const TerminationRequest& request) {
        outcome.signal = request.signal;
        outcome.exitStatus = 128 + request.signal;
        rt.files.abandonAll();
        rt.link.releaseOnExit();
        return outcome;
    } catch (...) {
        // No exception leaves the program without CAT off and the restored terminal.
        std::exception_ptr failure = std::current_exception();
        rt.files.abandonAll();
        try {
            fatalStop(rt, fatalErrorFor(failure), outcome);
        } catch (...) {
            outcome.exitStatus = 1;  // not even the error could be made: end without a report
        }
    }
    rt.files.abandonAll();
    rt.link.releaseOnExit();
    try {
        rt.console.present(true);
    } catch (...) {
        // The terminal failed; main still restores it and reports the run's end.
    }
    promptIfInteractive(rt, interactive, outcome);
    if (outcome.signal != 0) outcome.exitStatus = 128 + outcome.signal;
    return outcome;
}

}  // namespace orbctl
