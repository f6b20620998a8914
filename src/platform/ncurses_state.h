#pragma once

// The inside of NcursesTerminal, shared by its three parts: set-up and restore
// (ncurses_terminal.cpp), output (ncurses_output.cpp) and input (ncurses_input.cpp).

#include <termios.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "console/screen.h"
#include "platform/key_decoder.h"
#include "platform/ncurses_terminal.h"
#include "platform/poll_wait.h"
#include "platform/terminal_signals.h"

namespace orbctl {

struct NcursesTerminal::State {
    using Rows = std::array<std::array<Cell, Screen::kColumns>, Screen::kRows>;

    // Set-up steps, each undone by restore in reverse order.
    int ttyFd = -1;
    bool modesSaved = false;
    termios savedModes{};
    TerminalSignals signals;
    std::FILE* file = nullptr;
    SCREEN* screen = nullptr;
    bool restored = false;

    bool colours = false;
    bool sixteenColours = false;
    std::array<std::array<short, 16>, 8> pairs{};
    short nextPair = 1;

    KeyDecoder decoder;
    std::deque<KeyEvent> keys;
    PollWait wait;

    // The last model presented (redrawn from after a resize) and what stdscr holds of it.
    std::optional<Screen> model;
    bool showCursor = false;
    Rows drawn{};
    bool drawnValid = false;
    int cursorVisibility = -1;
    bool tooSmall = false;

    void setUp();
    // Output.
    short pairFor(int foreground, int background);
    void toCell(const Cell& cell, cchar_t* out);
    void setCursorVisibility(int visibility);
    void draw();
    void drawNotice(int columns, int rows);
    void resized();
    // Input.
    void drainInput();
    void push(DecodedKeys decoded);
};

// A terminfo string capability, or nothing when the terminal lacks it.
const char* terminfoString(const char* name);

}  // namespace orbctl
