// orbctla / orbctlc: remote control of an FT736R transceiver over its CAT link.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "cat/cat_link.h"
#include "console/console.h"
#include "console/record_file.h"
#include "platform/directory_drive.h"
#include "platform/ncurses_terminal.h"
#include "platform/settings.h"
#include "platform/system_clock.h"
#include "platform/termios_serial.h"
#include "shell/end_sequence.h"
#include "shell/passes_command.h"

#ifndef ORBCTL_EDITION_DRIVE
#error "ORBCTL_EDITION_DRIVE must name the edition's data drive ('A' or 'C')"
#endif

int main(int argc, char** argv) {
    using namespace orbctl;
    const Edition edition = editionFor(ORBCTL_EDITION_DRIVE);
    const char* program = edition.dataDrive == 'A' ? "orbctla" : "orbctlc";

    Settings settings;
    std::unique_ptr<TermiosSerialDevice> serial;
    try {
        settings = readSettings([](const char* name) { return std::getenv(name); });
        serial = std::make_unique<TermiosSerialDevice>(settings);
    } catch (const SettingsError& error) {
        std::fprintf(stderr, "%s: %s\n", program, error.what());
        return 2;
    }
    if (isPassesCommand(argc, argv))
        return runPassesCommand(argc, argv, settings, edition, program);

    std::unique_ptr<NcursesTerminal> terminal;
    try {
        terminal = NcursesTerminal::open();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program, error.what());
        return 2;
    }

    SystemClock clock;
    DirectoryDrive drive(settings);
    Console console(*terminal, clock);
    CatLink link(*serial);
    RecordFiles files(drive);
    Runtime rt{console, link, files, edition};

    const bool interactive = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    RunOutcome outcome = runToEnd(rt, interactive);
    terminal->restore();

    if (!outcome.report.empty()) std::printf("%s\n", outcome.report.c_str());
    std::fflush(stdout);
    if (!outcome.detail.empty()) std::fprintf(stderr, "%s: %s\n", program, outcome.detail.c_str());
    // Re-raising a signal skips the destructors: give the port back first.
    serial->releaseClaim();
    if (outcome.signal != 0) {
        // Leave the way the signal would have: the parent sees it as the cause.
        std::signal(outcome.signal, SIG_DFL);
        std::raise(outcome.signal);
    }
    return outcome.exitStatus;
}
