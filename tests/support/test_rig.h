#pragma once

#include <string>

#include "cat/cat_link.h"
#include "console/console.h"
#include "console/record_file.h"
#include "console/trace.h"
#include "scan/auto_scan.h"
#include "scan/pass_view.h"
#include "schedule/satellite_menu.h"
#include "schedule/schedule_file.h"
#include "shell/runtime.h"
#include "support/fake_clock.h"
#include "support/fake_serial.h"
#include "support/fake_terminal.h"
#include "support/memory_files.h"
#include "support/screen_rows.h"

namespace orbctl::testing {

// Everything a screen needs, wired to fakes: scripted keys, a settable clock, a recording
// serial port and a data drive in memory. Edition C by default.
struct TestRig {
    TestRig() { terminal.clock = &clock; }
    TestRig(const TestRig&) = delete;
    TestRig& operator=(const TestRig&) = delete;

    FakeTerminal terminal;
    FakeClock clock;
    FakeSerialDevice serial;
    MemoryFiles drive;
    Console console{terminal, clock};
    CatLink link{serial};
    RecordFiles files{drive};
    Runtime rt{console, link, files, editionFor('C')};
    // The services the screens take one by one, wired to the same fakes.
    NoTrace noTrace;
    // SATPARAM.INI on the same drive; tests put the file in before the schedule is loaded.
    SatelliteSettingsStore settings{drive, 'C', noTrace};
    DataFile data{files, rt.edition.readingName(), rt.edition.writingName(), &settings};
    ScanServices scan{console, link, noTrace, nullptr, nullptr, &settings};

    // The shell's way of running the scan from the satellite menu, with these slots.
    RunScan runScan(CommandSlots& slots) {
        return [this, &slots](const ScheduleTable& table) { autoScan(scan, table, slots); };
    }

    // The shell's way of showing the pass view from the satellite menu, with the rig's sky.
    ShowPasses showPasses() {
        return [this](const ScheduleTable& table) { passView(console, rt.sky, table); };
    }

    Screen& screen() { return console.screen(); }
    // Row text, trimmed of trailing blanks.
    std::string row(int r) const;
    // Text of a row from a column, of a length.
    std::string at(int r, int column, int length) const {
        return console.screen().textAt(r, column, length);
    }
    // Foreground and background colour numbers of a cell (background as shown: 0..7).
    int fg(int r, int column) const { return console.screen().cell(r, column).attr & 15; }
    int bg(int r, int column) const { return (console.screen().cell(r, column).attr >> 4) & 7; }
};

}  // namespace orbctl::testing
