/*
 * Runs the interactive session: a start screen picks the serial port, then the main menu loops. It
 * sends M to manual control and S to the satellite functions until Q leads to the closing screen
 * and the final CAT off. The command slots, schedule table and data file are made once here, so
 * both screens see the same state across visits. The satellite menu reaches the scan and the pass
 * view only through the two callbacks built from the runtime.
 */
#include "shell/program.h"

#include "console/keys.h"
#include "console/menu_labels.h"
#include "manual/manual_panel.h"
#include "scan/auto_scan.h"
#include "scan/pass_view.h"
#include "schedule/satellite_menu.h"
#include "schedule/schedule_table.h"

namespace orbctl {
namespace {

// Start screen: waits for "1" or "2"; every other key is ignored without a sign.
PortSpec choosePort(Console& console) {
    console.selectTextMode();
    console.setColor(0, 11);
    console.clearScreen();
    console.moveCursor(10, 25);
    console.printLine(" FT736R CONTROL PROGRAM");
    console.printLine("");
    console.printLine("");
    console.printText(" WHICH COM: PORT ? ( 1 or 2 )");
    for (;;) {
        std::string key = console.waitKey();
        if (key == "1") return kCom1Spec;
        if (key == "2") return kCom2Spec;
    }
}

constexpr MenuLabel kMainMenu[] = {
    {2, 25, "FT736R CONTROL PROGRAM"},
    {8, 25, "{M}  MANUAL CONTROL"},
    {12, 25, "{S}  SATELLITE FUNCTIONS"},
    {18, 25, "{Q}  quit"},
};

// The closing screen; returns once its line has been entered.
void closingScreen(Console& console) {
    console.clearScreen();
    console.moveCursor(10, 25);
    console.printLine("FT736R CAT CONTROL FOR SATELLITE WORK");
    console.moveCursor(12, 25);
    console.printLine("             rel 1.0 ");
    console.moveCursor(14, 25);
    console.printText("Remote control of the FT736R over its CAT link");
    static constexpr const char* kCredits[] = {
        "Manual control of mode, duplex, frequency and CAT",
        "A 24-entry satellite schedule kept in SATDATA.DAT",
        "Automatic set-up of the rig at each start minute",
        "Thanks to everyone who tested it on the air",
        "73 and good satellite passes",
    };
    int row = 18;
    for (const char* line : kCredits) {
        console.moveCursor(row++, 15);
        console.printLine(line);
    }
    console.moveCursor(24, 15);
    console.printText("    Press enter to exit ");
    std::string unused;
    console.inputFields("", {&unused});
}

}  // namespace

void runProgram(Runtime& rt) {
    Console& console = rt.console;
    rt.link.usePort(choosePort(console));
    CommandSlots slots;
    ScheduleTable table;
    // Reads by the edition's lower-case name and writes by its upper-case name.
    DataFile data{rt.files, rt.edition.readingName(), rt.edition.writingName(), rt.settings};
    NoTrace noTrace;
    // Without a configured trace, the scan gets noTrace, a local that lives as long as scan.
    ScanServices scan{console, rt.link,    rt.trace != nullptr ? *rt.trace : noTrace,
                      rt.sky,  rt.rotator, rt.settings};
    // Both callbacks hold references to locals of this function; this holds because the satellite
    // menu runs only inside the loop below.
    const RunScan runScan = [&scan, &slots](const ScheduleTable& scanned) {
        autoScan(scan, scanned, slots);
    };
    const ShowPasses showPasses = [&console, &rt](const ScheduleTable& shown) {
        passView(console, rt.sky, shown);
    };
    for (;;) {
        console.clearScreen();
        // CAT is turned on again at every redraw of the menu, after each return from manual
        // control or the satellite functions.
        rt.link.catOn();
        drawLabels(console, kMainMenu);
        std::string key = console.waitKey();
        if (isKeyLetter(key, 'M')) {
            manualPanel(console, rt.link, slots);
        } else if (isKeyLetter(key, 'S')) {
            satelliteMenu(console, rt.link, data, table, runScan, showPasses);
            console.selectTextMode();
            console.setColor(0, 11);
        } else if (isKeyLetter(key, 'Q')) {
            console.selectTextMode();
            console.setColor(0, 11);
            break;
        }
    }
    closingScreen(console);
    // The closing screen waits for Enter first, and CAT goes off only after it.
    rt.link.finalCatOff();
}

}  // namespace orbctl
