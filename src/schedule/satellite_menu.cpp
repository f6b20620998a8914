#include "schedule/satellite_menu.h"

#include <string>

#include "console/clock_line.h"
#include "console/keys.h"
#include "scan/auto_scan.h"
#include "schedule/schedule_file.h"

namespace orbctl {
namespace {

// The menu lines; the screen is cleared first so it keeps the caller's background colour
// and only the written cells take background 15.
void drawMenu(Console& console) {
    console.selectTextMode();
    console.clearScreen();
    console.setColor(1, 15);
    console.moveCursor(9, 10);
    console.printLine("{A} RUN PROGRAM AGAINST SATELLITE FILE DATA");
    console.moveCursor(10, 10);
    console.printText("    VFO A BUTTON IN, SAT RX SHOWING 433 MHZ ");
    console.moveCursor(12, 10);
    console.printText("{B} EDIT DATA FILE ITEMS");
    console.moveCursor(17, 10);
    console.printText("{X} CREATE OR CLEAR SATELLITE DATA FILE TO DEFAULTS");
    console.moveCursor(19, 10);
    console.printLine("{S} STOP AUTO SCAN");
    console.moveCursor(22, 10);
    console.printText("{Q} Top Menu");
}

// Polls until a key comes, redrawing the clock on every pass.
std::string waitForMenuKey(Console& console) {
    for (;;) {
        console.selectTextMode();
        console.setColor(1, 15);
        std::string key = console.pollKey();
        drawClockLine(console, console.clock().now());
        if (!key.empty()) return key;
    }
}

}  // namespace

void satelliteMenu(Runtime& rt, ScheduleTable& table, CommandSlots& slots) {
    Console& console = rt.console;
    console.clearScreen();
    console.moveCursor(2, 27);
    console.printLine("SATELLITE EDIT MENU");
    loadSchedule(rt, table);

    for (;;) {
        drawMenu(console);
        for (bool redraw = false; !redraw;) {
            std::string key = waitForMenuKey(console);
            console.moveCursor(3, 54);
            console.setColor(2, 0);
            redraw = true;
            if (isKeyLetter(key, 'A')) {
                autoScan(rt, table, slots);
            } else if (isKeyLetter(key, 'X')) {
                resetScheduleFile(rt);
            } else if (isKeyLetter(key, 'S')) {
                autoScan(rt, table, slots);
                rt.link.catOff();
            } else if (isKeyLetter(key, 'B')) {
                showScheduleListing(rt, table);
            } else if (isKeyLetter(key, 'Q')) {
                rt.link.closePort();
                rt.link.catOff();
                return;
            } else {
                redraw = false;
            }
        }
    }
}

void showScheduleListing(Runtime& rt, ScheduleTable& table) {
    Console& console = rt.console;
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
        editScheduleEntry(rt, table, answer);
    }
}

}  // namespace orbctl
