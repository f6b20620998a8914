#include "platform/ncurses_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/key_sequences.h"
#include "platform/ncurses_state.h"

// NcursesTerminal's set-up and restore: the controlling terminal taken over step by step,
// and every step undone in reverse order.
namespace orbctl {

const char* terminfoString(const char* name) {
    char* text = tigetstr(name);
    if (text == nullptr || text == reinterpret_cast<char*>(-1)) return nullptr;
    return text;
}

NcursesTerminal::NcursesTerminal() : state_(std::make_unique<State>()) {}

NcursesTerminal::~NcursesTerminal() {
    restore();
}

std::unique_ptr<NcursesTerminal> NcursesTerminal::open() {
    std::unique_ptr<NcursesTerminal> terminal(new NcursesTerminal());
    terminal->state_->setUp();  // on failure the destructor undoes the steps already taken
    return terminal;
}

void NcursesTerminal::State::setUp() {
    // Only the character type: number texts must keep the C locale's decimal point.
    std::setlocale(LC_CTYPE, "");
    // The PC glyphs need Unicode output, which a plain C locale cannot carry.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");

    const char* termName = std::getenv("TERM");
    if (termName == nullptr || *termName == '\0') {
        throw std::runtime_error("TERM is not set: cannot drive the terminal");
    }
    ttyFd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (ttyFd < 0) {
        throw std::runtime_error(std::string("no terminal to run in: cannot open /dev/tty (") +
                                 std::strerror(errno) + ")");
    }
    if (tcgetattr(ttyFd, &savedModes) != 0) {
        throw std::runtime_error(std::string("/dev/tty is not a terminal (") +
                                 std::strerror(errno) + ")");
    }
    modesSaved = true;
    TerminalSignals::setFaultRestore(ttyFd, savedModes);
    // Installed before curses starts, so curses keeps its own resize and exit handlers out.
    signals.install();

    file = fdopen(dup(ttyFd), "r+");
    if (file == nullptr) {
        throw std::runtime_error(std::string("cannot open /dev/tty: ") + std::strerror(errno));
    }
    screen = newterm(termName, file, file);
    if (screen == nullptr) {
        throw std::runtime_error(std::string("unknown terminal type TERM=") + termName +
                                 ": set TERM to the type of this terminal (such as xterm)");
    }
    set_term(screen);
    // The screen is drawn cell by cell at given positions: a terminal that cannot move its
    // cursor would show a blank screen that keeps running.
    if (terminfoString("cup") == nullptr) {
        throw std::runtime_error(std::string("the terminal type TERM=") + termName +
                                 " cannot address the cursor: run in a terminal such as xterm " +
                                 "and set TERM to its type");
    }
    raw();  // Ctrl+C is a key, not an interrupt
    noecho();
    nonl();
    nodelay(stdscr, TRUE);
    // Without this an update stops half way when a key is waiting.
    typeahead(-1);
    if (has_colors() && start_color() == OK) {
        colours = true;
        sixteenColours = COLORS >= 16;
    }
    decoder = KeyDecoder(keySequences(terminfoString), escapeTimeoutFrom(std::getenv("ESCDELAY")));

    TerminalSignals::appendRestoreText(terminfoString("sgr0"));
    TerminalSignals::appendRestoreText(terminfoString("cnorm"));
    TerminalSignals::appendRestoreText(terminfoString("rmcup"));
    TerminalSignals::appendRestoreText("\r\n");
    TerminalSignals::setActive(true);
    setCursorVisibility(0);
    // Until its screen has once been left and taken up again, ncurses (6.4) writes its output
    // to the terminal after every cursor movement, so one frame of the scan took three writes
    // and a full screen one per row, each waking whoever reads the terminal. Leaving the screen
    // here, before anything is drawn, lets the first present take it up again; from then on a
    // present is one write. Left after the cursor is hidden, so that the way back hides it on
    // the program's screen, not on the one the shell gets back.
    endwin();
    // Leaving the screen turns the keypad's application mode off, and taking it up again does
    // not turn it back on.
    keypad(stdscr, TRUE);
}

void NcursesTerminal::restore() noexcept {
    State& s = *state_;
    if (s.restored) return;
    s.restored = true;
    TerminalSignals::setActive(false);
    if (s.screen != nullptr) {
        set_term(s.screen);
        curs_set(1);
        wattrset(stdscr, A_NORMAL);
        endwin();  // leaves the alternate screen, resets colours and the terminal's modes
        delscreen(s.screen);
        s.screen = nullptr;
    }
    if (s.file != nullptr) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    s.signals.uninstall();
    if (s.modesSaved) tcsetattr(s.ttyFd, TCSADRAIN, &s.savedModes);
    if (s.ttyFd >= 0) ::close(s.ttyFd);
    s.ttyFd = -1;
}

}  // namespace orbctl
