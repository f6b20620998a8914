#include "schedule/satellite_menu.h"

#include <string>

#include "console/clock_line.h"
#include "console/keys.h"
#include "console/menu_labels.h"
#include "schedule/entry_editor.h"
#include "schedule/schedule_file.h"

namespace orbctl {
namespace {

constexpr MenuLabel kMenu[] = {
    {9, 10, "{A} RUN PROGRAM AGAINST SATELLITE FILE DATA", true},
    // A reminder of the transceiver's own settings for a scan; it has no key.
    {10, 10, "    VFO A BUTTON IN, SAT RX SHOWING 433 MHZ "},
    {12, 10, "{B} EDIT DATA FILE ITEMS"},
    {17, 10, "{X} CREATE OR CLEAR SATELLITE DATA FILE TO DEFAULTS"},
    {19, 10, "{S} STOP AUTO SCAN", true},
    {22, 10, "{Q} Top Menu"},
};

// The menu lines; the screen is cleared first so it keeps the caller's background colour
// and only the written cells take background 15.
void drawMenu(Console& console) {
    console.selectTextMode();
    console.clearScreen();
    console.setColor(1, 15);
    drawLabels(console, kMenu);
}

// Polls until a key comes, redrawing the clock on every pass; a pass comes with each change
// of the clock text, which the clock line asks the console to wake for.
std::string waitForMenuKey(Console& console) {
    for (;;) {
        console.selectTextMode();
        console.setColor(1, 15);
        std::string key = console.pollKey();
        drawClockLine(console, console.clock().now());
        if (!key.empty()) return key;
    }
}

// Row of the reset's warning: below the longest reply the prompt's line input can take.
constexpr int kResetWarningRow = 6;

// Key X: the data file goes back to its defaults once the operator confirms with D or d.
// The prompt is written in the colours the menu set for its actions. The reset replaces
// the whole file, so when another program has saved it since this one loaded it, a line
// under the prompt says that those entries go too.
void confirmReset(Console& console, DataFile& data) {
    console.clearScreen();
    if (data.files.changedByOthers(data.readingName)) {
        console.moveCursor(kResetWarningRow, 1);
        console.printText("THE FILE WAS CHANGED BY ANOTHER PROGRAM: 'D' REPLACES ITS ENTRIES TOO");
        console.moveCursor(1, 1);
    }
    console.printText("ENTER 'D' TO DELETE FILE OR ANY OTHER KEY TO EXIT");
    std::string answer;
    console.inputFields("", {&answer});
    if (isKeyLetter(answer, 'D')) {
        console.present(true);
        resetScheduleFile(data);
    }
    console.selectTextMode();
    console.setColor(1, 15);
}

}  // namespace

void satelliteMenu(Console& console, CatLink& link, DataFile& data, ScheduleTable& table,
                   const RunScan& runScan) {
    console.clearScreen();
    console.moveCursor(2, 27);
    console.printLine("SATELLITE EDIT MENU");
    // A slow drive keeps the title in view while the table loads.
    console.present(true);
    loadSchedule(data, table);

    for (;;) {
        drawMenu(console);
        for (bool redraw = false; !redraw;) {
            std::string key = waitForMenuKey(console);
            console.moveCursor(3, 54);
            console.setColor(2, 0);
            redraw = true;
            if (isKeyLetter(key, 'A')) {
                runScan(table);
            } else if (isKeyLetter(key, 'X')) {
                confirmReset(console, data);
            } else if (isKeyLetter(key, 'S')) {
                runScan(table);
                link.catOff();
            } else if (isKeyLetter(key, 'B')) {
                showScheduleListing(console, data, table);
            } else if (isKeyLetter(key, 'Q')) {
                link.closeBeforeCatOff();
                link.catOff();
                return;
            } else {
                redraw = false;
            }
        }
    }
}

void showScheduleListing(Console& console, DataFile& data, ScheduleTable& table) {
    console.selectTextMode();
    console.setColor(1, 15);
    console.clearScreen();
    console.moveCursor(5, 10);
    for (int i = 1; i <= ScheduleTable::kEntries; i += 2) {
        const ScheduleEntry& left = table[i];
        const ScheduleEntry& right = table[i + 1];
        console.tabTo(1);
        console.printNumber(static_cast<float>(i));
        console.printText("TIME ");
        console.printText(left.startTime);
        console.tabTo(17);
        console.printText(left.satellite);
        console.tabTo(30);
        console.printNumber(static_cast<float>(i + 1));
        console.printText("TIME ");
        console.printText(right.startTime);
        console.tabTo(46);
        console.printLine(right.satellite);
    }
    console.moveCursor(22, 1);
    std::string answer;
    console.inputFields("ENTER E - Edit  D-Delete Q - QUIT", {&answer});
    if (isKeyLetter(answer, 'D') || isKeyLetter(answer, 'E')) {
        editScheduleEntry(console, data, table, answer);
    }
}

}  // namespace orbctl
