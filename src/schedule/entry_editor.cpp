#include "schedule/entry_editor.h"

#include <cmath>
#include <optional>
#include <string>

#include "console/keys.h"
#include "console/record_file.h"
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

// The texts as the data file can hold them, so the echo shows what will be saved.
void makeStorable(ScheduleEntry& v) {
    for (std::string* text : {&v.satellite, &v.duplex, &v.satTxMode, &v.satRxMode, &v.startTime}) {
        *text = storableText(*text);
    }
}

// Asks for the seven values until they are confirmed (stored into entry n: true) or
// discarded (false).
bool editCycle(Console& console, ScheduleTable& table, int n) {
    for (;;) {
        ScheduleEntry v;
        console.moveCursor(21, 1);
        console.inputFields("", {&v.satellite, &v.duplex, &v.satTxMode, &v.satTxFreq, &v.satRxMode,
                                 &v.satRxFreq, &v.startTime});
        makeStorable(v);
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
        if (isKeyLetter(answer, 'X')) return false;
        if (isKeyLetter(answer, 'R')) {
            console.moveCursor(21, 1);
            console.printLine(std::string(43, ' '));
            continue;
        }
        table[n] = v;
        return true;
    }
}

// The edit path; gives the entry it changed.
std::optional<int> editPath(Console& console, ScheduleTable& table) {
    console.clearScreen();
    console.moveCursor(1, 1);
    console.printText("ENTER RECORD NO OR NULL TO EXIT                ");
    float record = 0;
    console.inputFields("", {&record});
    std::optional<int> n = selectedEntry(record);
    if (!n) return std::nullopt;
    showEntry(console, table[*n]);
    showCommandFormat(console);
    if (!editCycle(console, table, *n)) return std::nullopt;
    return n;
}

// The delete path, under the listing, which stays in view and scrolls up as the entry is
// shown; gives the entry it deleted.
std::optional<int> deletePath(Console& console, ScheduleTable& table) {
    console.moveCursor(22, 1);
    console.printLine(std::string(63, ' '));
    console.printText("ENTER RECORD NO TO DELETE OR NULL TO EXIT");
    float record = 0;
    console.inputFields("", {&record});
    std::optional<int> n = selectedEntry(record);
    if (!n) return std::nullopt;
    showEntry(console, table[*n]);
    console.printText("ENTER TO EXIT WITHOUT CHANGING or D TO DELETE");
    std::string answer;
    console.inputFields("", {&answer});
    if (!isKeyLetter(answer, 'D')) return std::nullopt;
    table[*n] = kDeletedEntry;
    return n;
}

}  // namespace

void editScheduleEntry(Console& console, DataFile& data, ScheduleTable& table,
                       const std::string& choice) {
    // A file that cannot be saved ends the program now, before anything is typed for it.
    data.files.checkWritable(data.writingName);
    console.selectTextMode();
    std::optional<int> changed =
        isKeyLetter(choice, 'D') ? deletePath(console, table) : editPath(console, table);
    // Every way through the editor ends with the table written back.
    console.clearScreen();
    // The cleared screen shows while a slow drive takes the file.
    console.present(true);
    saveSchedule(data, table, changed);
    console.moveCursor(1, 1);
    console.selectTextMode();
    console.setColor(0, 11);
}

}  // namespace orbctl
