// orbctla / orbctlc: remote control of an FT736R transceiver over its CAT link.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "cat/cat_link.h"
#include "console/console.h"
#include "console/record_file.h"
#include "platform/directory_drive.h"
#include "platform/directory_files.h"
#include "platform/element_files.h"
#include "platform/line_listener.h"
#include "platform/ncurses_terminal.h"
#include "platform/port_trace.h"
#include "platform/rotctld_client.h"
#include "platform/settings.h"
#include "platform/system_clock.h"
#include "platform/termios_serial.h"
#include "scan/pass_tracking.h"
#include "scan/rotator_pilot.h"
#include "schedule/satellite_settings_file.h"
#include "shell/command_line.h"
#include "shell/control_port.h"
#include "shell/end_sequence.h"
#include "shell/passes_command.h"
#include "shell/satellites_command.h"
#include "shell/update_command.h"

#ifndef ORBCTL_EDITION_DRIVE
#error "ORBCTL_EDITION_DRIVE must name the edition's data drive ('A' or 'C')"
#endif
#ifndef ORBCTL_VERSION
#error "ORBCTL_VERSION must give the program's version"
#endif

namespace {

// The longest the program's end waits for the rotator to take its park command.
constexpr int kEndParkBoundMs = 1500;

// Answers an option (--help, --version, a bad command line) before anything is touched;
// nothing when the program is to run its screens.
std::optional<int> answerOption(const orbctl::CommandLine& command,
                                const orbctl::ProgramInfo& info) {
    using Action = orbctl::CommandLine::Action;
    switch (command.action) {
        case Action::RunScreens:
            return std::nullopt;
        case Action::Help: {
            std::error_code error;
            const std::string here = std::filesystem::current_path(error).string();
            std::fputs(orbctl::helpText(
                           info, [](const char* name) { return std::getenv(name); }, here)
                           .c_str(),
                       stdout);
            return 0;
        }
        case Action::Version:
            std::fputs(orbctl::versionText(info).c_str(), stdout);
            return 0;
        case Action::Passes:
        case Action::Satellites:
        case Action::Update:
            return std::nullopt;  // needs the settings: run after they are read
        case Action::Invalid:
            break;
    }
    std::fprintf(stderr, "%s: %s\n%s", info.name.c_str(), command.error.c_str(),
                 orbctl::usageText(info).c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orbctl;
    const Edition edition = editionFor(ORBCTL_EDITION_DRIVE);
    const char* program = edition.dataDrive == 'A' ? "orbctla" : "orbctlc";

    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const CommandLine command = parseCommandLine(arguments);
    if (auto status =
            answerOption(command, ProgramInfo{program, ORBCTL_VERSION, edition.dataDrive})) {
        std::fflush(stdout);
        return *status;
    }

    Settings settings;
    std::unique_ptr<TermiosSerialDevice> serial;
    std::unique_ptr<LineListener> listener;
    std::unique_ptr<RotctldClient> rotctld;
    SystemClock clock;
    try {
        settings = readSettings([](const char* name) { return std::getenv(name); });
        requireDataDrive(settings, edition.dataDrive);
        if (command.action == CommandLine::Action::Satellites) {
            return runSatellitesCommand(command.pattern, command.tabSeparated, settings, edition,
                                        program);
        }
        if (command.action == CommandLine::Action::Update) {
            return runUpdateCommand(settings, command.force, program);
        }
        if (command.action == CommandLine::Action::Passes) {
            // The pass list touches no serial port, trace file or screen.
            return runPassesCommand(command.passes, settings, edition, program);
        }
        serial = std::make_unique<TermiosSerialDevice>(settings);
        // Bound before the screen, so a port in use is a settings error; clients are taken
        // once the operator has chosen the serial port.
        if (settings.rigctld) {
            listener = std::make_unique<LineListener>(
                *settings.rigctld, ControlPort::listenerLimits(settings.rigctldIdleS));
            if (!isLoopbackHost(settings.rigctld->host)) {
                std::fprintf(stderr,
                             "%s: warning: the control port listens on %s, not on loopback; "
                             "its protocol has no authentication: anyone who reaches port %u "
                             "can tune and key the transceiver\n",
                             program, settings.rigctld->host.c_str(),
                             static_cast<unsigned>(listener->port()));
            }
        }
        // The rotator's host is looked up before the screen, so an unknown name is a
        // settings error; the connection is made in the wait, and made again when lost.
        if (settings.rotctld) {
            rotctld = std::make_unique<RotctldClient>(*settings.rotctld, clock, &serial->trace());
        }
    } catch (const SettingsError& error) {
        std::fprintf(stderr, "%s: %s\n", program, error.what());
        return 2;
    }

    {
        // Bad lines of SATPARAM.INI are named before the screen covers standard error (and
        // in the trace, at each read).
        DirectoryDrive drive(settings);
        DirectoryFiles files(drive);
        for (const std::string& problem :
             loadSatelliteSettings(files, edition.dataDrive).problems) {
            std::fprintf(stderr, "%s: warning: %s\n", program, problem.c_str());
        }
    }

    std::unique_ptr<NcursesTerminal> terminal;
    try {
        terminal = NcursesTerminal::open();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program, error.what());
        return 2;
    }

    DirectoryDrive drive(settings);
    // The one trace: the serial device's port events, the files' remarks and the tracking's.
    Trace& trace = serial->trace();
    DirectoryFiles driveFiles(drive, &trace);
    Console console(*terminal, clock);
    CatLink link(*serial);
    std::optional<ControlPort> controlPort;
    if (listener) {
        controlPort.emplace(*listener, link, clock);
        console.addWaitService(*controlPort);
    }
    RecordFiles files(driveFiles);
    Runtime rt{console, link, files, edition};
    rt.trace = &trace;
    SatelliteSettingsStore satelliteSettings(driveFiles, edition.dataDrive, trace);
    satelliteSettings.reload();
    rt.settings = &satelliteSettings;
    // With a station, the scan follows the satellites whose TLE sets it finds; damaged sets
    // and unreadable files are remarked in the trace, since the screen is about to start.
    SkySetup sky;
    if (settings.station) {
        sky.station = settings.station;
        sky.minElevationDeg = settings.minElevationDeg;
        sky.dopplerRatePerS = settings.dopplerRatePerS;
        sky.settings = &satelliteSettings;
        const ElementLoad load = loadElementFiles(elementFilePaths(
            settings.tleFiles, edition.dataDrive == 'A' ? settings.driveA : settings.driveC,
            settings.elementCache));
        for (const std::string& message : load.unreadable) trace.note(message);
        for (const std::string& warning : load.warnings) trace.note(warning);
        sky.sets = load.sets;
        rt.sky = &sky;
    }
    // The rotator points the antennas through tracked passes, so it needs the station.
    std::optional<RotatorPilot> pilot;
    if (rotctld) {
        console.addWaitService(*rotctld);
        if (rt.sky != nullptr) {
            const RotatorSettings& rotator = settings.rotator;
            pilot.emplace(*rotctld, clock, rotator.habits, rotator.azimuthGiven,
                          rotator.elevationGiven, &trace);
            console.addWaitService(*pilot);
            rt.rotator = &*pilot;
            sky.rotatorReach = [&pilot] { return pilot->reach(); };
        }
    }

    const bool interactive = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    RunOutcome outcome = runToEnd(rt, interactive);
    if (controlPort) console.removeWaitService(*controlPort);
    if (pilot) console.removeWaitService(*pilot);
    if (rotctld) console.removeWaitService(*rotctld);
    terminal->restore();

    if (!outcome.report.empty()) std::printf("%s\n", outcome.report.c_str());
    std::fflush(stdout);
    if (!outcome.detail.empty()) std::fprintf(stderr, "%s: %s\n", program, outcome.detail.c_str());
    // However the run ended, the antennas are not left on a pass that nobody follows any
    // more; CAT off has gone out first, and a rotctld that does not answer keeps the end
    // waiting no longer than this.
    if (pilot) pilot->parkAtEnd(kEndParkBoundMs);
    // Re-raising a signal skips the destructors: give the port back first.
    serial->releaseClaim();
    if (outcome.signal != 0) {
        // Leave the way the signal would have: the parent sees it as the cause.
        std::signal(outcome.signal, SIG_DFL);
        std::raise(outcome.signal);
    }
    return outcome.exitStatus;
}
