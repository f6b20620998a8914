#include <sys/ioctl.h>

#include <algorithm>
#include <string>

#include "platform/cp437.h"
#include "platform/ncurses_state.h"

// NcursesTerminal's output: the cell model drawn in the PC colours and character set, the
// notice while the terminal is too small, the redraw after a resize, the beep.
namespace orbctl {
namespace {

// PC colour numbers 0-7 (black, blue, green, cyan, red, magenta, brown, grey) as the
// terminal's colour numbers, whose order is black, red, green, yellow, blue, magenta,
// cyan, white.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

std::string sizeNotice(int columns, int rows) {
    return "The terminal is " + std::to_string(columns) + "x" + std::to_string(rows) +
           ": resize the window to at least 80x25, or press Ctrl+C to quit";
}

}  // namespace

short NcursesTerminal::State::pairFor(int foreground, int background) {
    short& pair = pairs[static_cast<std::size_t>(background)][static_cast<std::size_t>(foreground)];
    if (pair == 0 && nextPair < COLOR_PAIRS) {
        short fg = kCursesColour[foreground & 7];
        if (foreground >= 8) fg = static_cast<short>(fg + 8);
        init_pair(nextPair, fg, kCursesColour[background]);
        pair = nextPair++;
    }
    return pair;
}

void NcursesTerminal::State::toCell(const Cell& cell, cchar_t* out) {
    wchar_t text[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.ch)), L'\0'};
    int foreground = cell.attr & 15;
    int background = (cell.attr >> 4) & 7;
    attr_t attrs = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
    short pair = 0;
    if (colours) {
        if (!sixteenColours && foreground >= 8) {
            attrs |= A_BOLD;  // eight-colour terminals show the bright half as bold
            foreground &= 7;
        }
        pair = pairFor(foreground, background);
    } else {
        if (background != 0) attrs |= A_REVERSE;
        if (foreground >= 8) attrs |= A_BOLD;
    }
    setcchar(out, text, attrs, pair, nullptr);
}

void NcursesTerminal::State::setCursorVisibility(int visibility) {
    if (visibility == cursorVisibility) return;
    curs_set(visibility);
    cursorVisibility = visibility;
}

void NcursesTerminal::State::drawNotice(int columns, int rows) {
    werase(stdscr);
    std::string notice = sizeNotice(columns, rows);
    // Wrapped over the rows there are, short of the last cell (writing there would scroll).
    int room = std::max(columns * rows - 1, 0);
    waddnstr(stdscr, notice.c_str(), std::min<int>(static_cast<int>(notice.size()), room));
    leaveok(stdscr, TRUE);
    setCursorVisibility(0);
    wnoutrefresh(stdscr);
    doupdate();
}

void NcursesTerminal::State::draw() {
    int rows = 0;
    int columns = 0;
    getmaxyx(stdscr, rows, columns);
    if (rows < Screen::kRows || columns < Screen::kColumns) {
        tooSmall = true;
        drawnValid = false;
        drawNotice(columns, rows);
        return;
    }
    if (tooSmall) {
        tooSmall = false;
        werase(stdscr);
    }
    if (!model) {
        wnoutrefresh(stdscr);
        doupdate();
        return;
    }
    std::array<cchar_t, Screen::kColumns> line{};
    for (int r = 0; r < Screen::kRows; ++r) {
        bool same = drawnValid;
        for (int c = 0; same && c < Screen::kColumns; ++c) {
            same = drawn[r][c] == model->cell(r + 1, c + 1);
        }
        if (same) continue;
        for (int c = 0; c < Screen::kColumns; ++c) {
            drawn[r][c] = model->cell(r + 1, c + 1);
            toCell(drawn[r][c], &line[c]);
        }
        mvwadd_wchnstr(stdscr, r, 0, line.data(), Screen::kColumns);
    }
    drawnValid = true;
    if (showCursor) {
        leaveok(stdscr, FALSE);
        wmove(stdscr, model->cursorRow() - 1,
              std::min(model->cursorColumn(), Screen::kColumns) - 1);
    } else {
        leaveok(stdscr, TRUE);
        setCursorVisibility(0);
    }
    wnoutrefresh(stdscr);
    doupdate();
    if (showCursor) setCursorVisibility(1);
}

void NcursesTerminal::State::resized() {
    winsize size{};
    if (ioctl(ttyFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resizeterm(size.ws_row, size.ws_col);
    }
    // The terminal may have kept, moved or dropped any of what was there: draw all anew.
    clearok(curscr, TRUE);
    drawnValid = false;
    draw();
}

void NcursesTerminal::present(const Screen& screen, bool showCursor) {
    State& s = *state_;
    if (s.restored) return;
    s.model = screen;
    s.showCursor = showCursor;
    s.draw();
}

void NcursesTerminal::beep() {
    if (!state_->restored) ::beep();
}

}  // namespace orbctl
