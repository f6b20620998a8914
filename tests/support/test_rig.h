#pragma once

#include <string>

#include "cat/cat_link.h"
#include "console/console.h"
#include "console/record_file.h"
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
    TestRig() {
        terminal.clock = &clock;
        rt.driveFiles = &drive;
    }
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
