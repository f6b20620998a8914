#include "schedule/entry_editor.h"

#include <cmath>
#include <optional>
#include <string>

#include "console/keys.h"
#include "schedule/schedule_file.h"

namespace orbctl {
namespace {

// The entry a typed record number selects. The range is tested before rounding (ties to
// even); its upper end is 24.5, the last number that still rounds to 24, so 24.4 selects 24
// and 24.6 nothing. A number that rounds to the spare slot 0 (0.4, 0.5) selects nothing
// either: slot 0 is never listed or saved, so an edit of it would silently vanish.
std::optional<int> selectedEntry(float record) {
    if (!(record > 0 && record <= ScheduleTable::kEntries + 0.5f)) return std::nullopt;
    int n = static_cast<int>(std::nearbyint(record));
    if (n < 1) return std::nullopt;
    return n;
}

// The entry's seven fields under the field header, from the cursor's row.
void showEntry(Console& console, const ScheduleEntry& entry) {
    console.printLine("");
    console.printLine("RECORD SELECTED HAS FOLLOWING DATA :");
    console.printLine("SATELLITE,DUPLEX,SATTXMODE,SATTXFREQ,SATRXMODE,SATRXFREQ,START TIME");
    console.printLine("");
    console.printText(" ");
    console.printText(entry.satellite);
    console.printText("      ");
    console.printText(entry.duplex);
    console.printText("       ");
    console.printText(entry.satTxMode);
    console.printText("      ");
    console.printNumber(entry.satTxFreq);
    console.printText("     ");
    console.printText(entry.satRxMode);
    console.printText("      ");
    console.printNumber(entry.satRxFreq);
    console.printText("    ");
    console.printLine(entry.startTime);
}

void showCommandFormat(Console& console) {
    console.moveCursor(10, 1);
    console.printLine("TO EDIT PRESS RETURN AND FOLLOW INSTRUCTIONS");
    console.moveCursor(12, 1);
    console.printLine("COMMAND FORMAT OPTIONS");
    console.printLine("");
    console.printLine(
        "SATELLITE   DUPLEX     SATTXMODE   SATTXFREQ   SATRXMODE  SATRXFREQ   START TIME");
    console.printLine("");
    console.printLine(
        "  NAME    ,   ON   ,   USB LSB  ,  FFF.FFF ,    USB LSB  , FFF.FFF ,      HHMM");
    console.printLine("              OFF      FM  FMN                  FM  FMN       ");
    console.printLine("           SIMPLEX     CW  CWN                  CW  CWN       ");
    console.printLine(" ");
    console.printLine("ENTER PARAMETERS AS ONE LINE (UPERCASE) INSERTING COMMAS WHERE INDICATED");
}

// A text item of the data file ends at its first double quote, so a text holding one
// would shift every later field of the file on the next load.
bool holdsQuote(const ScheduleEntry& v) {
    for (const std::string* text :
         {&v.satellite, &v.duplex, &v.satTxMode, &v.satRxMode, &v.startTime}) {
        if (text->find('"') != std::string::npos) return true;
    }
    return false;
}

void blankRow(Console& console, int row) {
    console.moveCursor(row, 1);
    console.printText(std::string(80, ' '));
}

// Asks for the seven values until they are confirmed (stored into entry n) or discarded.
void editCycle(Console& console, ScheduleTable& table, int n) {
    bool refusedBefore = false;
    for (;;) {
        ScheduleEntry v;
        console.moveCursor(21, 1);
        console.inputFields("", {&v.satellite, &v.duplex, &v.satTxMode, &v.satTxFreq, &v.satRxMode,
                                 &v.satRxFreq, &v.startTime});
        if (holdsQuote(v)) {
            blankRow(console, 21);
            blankRow(console, 23);
            blankRow(console, 22);
            console.moveCursor(22, 1);
            console.printText("DOUBLE QUOTES CANNOT BE STORED - ENTER THE LINE AGAIN");
            refusedBefore = true;
            continue;
        }
        // The refusal message would otherwise show through behind a shorter echo.
        if (refusedBefore) blankRow(console, 22);
        console.moveCursor(22, 1);
        console.printText("DATA ENTERED AS FOLLOWS:");
        console.printText(v.satellite);
        console.printText(",");
        console.printText(v.duplex);
        console.printText(",");
        console.printText(v.satTxMode);
        console.printText(",");
        console.printNumber(v.satTxFreq);
        console.printText(",");
        console.printText(v.satRxMode);
        console.printText(",");
        console.printNumber(v.satRxFreq);
        console.printText(",");
        console.printText(v.startTime);

        console.moveCursor(23, 1);
        console.printText(" PRESS ENTER TO INPUT OR R TO REDO OR X TO EXIT");
        std::string answer;
        console.inputFields("", {&answer});
        if (isKeyLetter(answer, 'X')) return;
        if (isKeyLetter(answer, 'R')) {
            console.moveCursor(21, 1);
            console.printLine(std::string(43, ' '));
            continue;
        }
        table[n] = v;
        return;
    }
}

void editPath(Console& console, ScheduleTable& table) {
    console.clearScreen();
    console.moveCursor(1, 1);
    console.printText("ENTER RECORD NO OR NULL TO EXIT                ");
    float record = 0;
    console.inputFields("", {&record});
    std::optional<int> n = selectedEntry(record);
    if (!n) return;
    showEntry(console, table[*n]);
    showCommandFormat(console);
    editCycle(console, table, *n);
}

// Works under the listing, which stays in view and scrolls up as the entry is shown.
void deletePath(Console& console, ScheduleTable& table) {
    console.moveCursor(22, 1);
    console.printLine(std::string(63, ' '));
    console.printText("ENTER RECORD NO TO DELETE OR NULL TO EXIT");
    float record = 0;
    console.inputFields("", {&record});
    std::optional<int> n = selectedEntry(record);
    if (!n) return;
    showEntry(console, table[*n]);
    console.printText("ENTER TO EXIT WITHOUT CHANGING or D TO DELETE");
    std::string answer;
    console.inputFields("", {&answer});
    if (!isKeyLetter(answer, 'D')) return;
    table[*n] = kDeletedEntry;
}

}  // namespace

void editScheduleEntry(Runtime& rt, ScheduleTable& table, const std::string& choice) {
    Console& console = rt.console;
    console.selectTextMode();
    if (isKeyLetter(choice, 'D')) {
        deletePath(console, table);
    } else {
        editPath(console, table);
    }
    // Every way through the editor ends with the table written back.
    console.clearScreen();
    // The cleared screen shows while a slow drive takes the file.
    console.present(true);
    saveSchedule(rt, table);
    console.moveCursor(1, 1);
    console.selectTextMode();
    console.setColor(0, 11);
}

}  // namespace orbctl
