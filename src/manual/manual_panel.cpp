/*
 * Runs the manual control screen. It draws the key menu and the Mode label, then loops on keys,
 * sending a mode, split or CAT on/off command for each letter and echoing the choice on row 3. The
 * clock line is redrawn on every pass, whether a key came or not. Frequency entry shares the
 * caller's digit slots.
 */
#include "manual/manual_panel.h"

#include <string>

#include "cat/frames.h"
#include "console/clock_line.h"
#include "console/keys.h"
#include "console/menu_labels.h"
#include "manual/frequency_entry.h"

namespace orbctl {
namespace {

constexpr int kStatusRow = 3;
constexpr int kModeColumn = 54;
constexpr int kDuplexColumn = 62;

// Each entry gives the row and column at which its text is drawn.
constexpr MenuLabel kMenu[] = {
    {2, 25, "FT736R CONTROL PROGRAM"},
    {7, 10, "{E} Enter Frequency: "},
    {9, 10, "{U} USB"},
    {9, 40, "{D} DUPLEX ON"},
    {11, 10, "{L} LSB"},
    {11, 40, "{G} DUPLEX OFF"},
    {13, 10, "{A} CW - Wide"},
    {13, 40, "{X} TURN CAT OFF"},
    {15, 10, "{F} FM - Narrow"},
    {15, 40, "{O} TURN CAT ON"},
    {17, 10, "{N} CW - Narrow"},
    {19, 10, "{W} FM - Wide"},
    {22, 10, "{Q} TOP MENU"},
};

void drawPanel(Console& console) {
    console.selectTextMode();
    console.setColor(1, 15);
    console.clearScreen();
    drawLabels(console, kMenu);
    console.setColor(2, 0);
    console.moveCursor(kStatusRow, 50);
    console.printLine(std::string(8, ' '));
    console.setColor(4, 15);
    console.moveCursor(kStatusRow, 50);
    console.printText("Mode");
}

// The frame goes out first; the status text is written only once send returns.
void sendMode(Console& console, CatLink& link, cat::Mode mode, const char* status) {
    link.send(cat::modeFrame(cat::Vfo::Main, mode, cat::Filler::Panel));
    console.moveCursor(kStatusRow, kModeColumn);
    console.setColor(2, 0);
    console.printText(status);
}

// Unlike sendMode, this sets no colour and relies on the loop having chosen (2, 0) just before.
void sendDuplex(Console& console, CatLink& link, bool on, const char* status) {
    link.send(cat::splitFrame(on, cat::Filler::Panel));
    console.moveCursor(kStatusRow, kDuplexColumn);
    console.printText(status);
}

}  // namespace

void manualPanel(Console& console, CatLink& link, CommandSlots& slots) {
    drawPanel(console);
    for (;;) {
        // Each pass starts from (0, 15), whatever colour the previous key's handler left.
        console.setColor(0, 15);
        // pollKey sleeps until a key or the moment the clock line asked for (its text's next
        // change), so the loop redraws the clock once a second when no key comes.
        const std::string key = console.pollKey();
        drawClockLine(console, console.clock().now());
        // A timeout without a key only refreshes the clock.
        if (key.empty()) continue;
        // The cursor and colour are set for every key, even one that matches none of the letters
        // below and so does nothing else.
        console.moveCursor(kStatusRow, kModeColumn);
        console.setColor(2, 0);
        if (isKeyLetter(key, 'U')) {
            sendMode(console, link, cat::Mode::Usb, " USB   ");
        } else if (isKeyLetter(key, 'D')) {
            // Both duplex texts are ten characters long, so each fully covers the other at column
            // 62.
            sendDuplex(console, link, true, "DUPLEX    ");
        } else if (isKeyLetter(key, 'G')) {
            sendDuplex(console, link, false, "DUPLEX OFF");
        } else if (isKeyLetter(key, 'L')) {
            sendMode(console, link, cat::Mode::Lsb, " LSB   ");
        } else if (isKeyLetter(key, 'A')) {
            sendMode(console, link, cat::Mode::Cw, "CW - W");
        } else if (isKeyLetter(key, 'F')) {
            sendMode(console, link, cat::Mode::FmNarrow, "FM - N");
        } else if (isKeyLetter(key, 'N')) {
            sendMode(console, link, cat::Mode::CwNarrow, "CW - N");
        } else if (isKeyLetter(key, 'W')) {
            sendMode(console, link, cat::Mode::Fm, "FM - W");
        } else if (isKeyLetter(key, 'Q')) {
            link.catOff();
            console.clearScreen();
            console.setColor(0, 11);
            return;
        } else if (isKeyLetter(key, 'E')) {
            // The entry reads its own keys, so the clock line is not refreshed here until it
            // returns.
            frequencyEntry(console, link, slots);
        } else if (isKeyLetter(key, 'X')) {
            link.catOff();
        } else if (isKeyLetter(key, 'O')) {
            link.catOn();
        }
    }
}

}  // namespace orbctl
