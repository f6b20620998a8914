#include "platform/ncurses_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "console/run_error.h"
#include "platform/cp437.h"
#include "platform/key_decoder.h"

namespace orbctl {
namespace {

// What the signal handlers may touch: plain values, written before the handlers are
// installed and only read (or set to a flag) inside them.
volatile sig_atomic_t gTerminationSignal = 0;
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gCursesActive = 0;
int gWakeFd = -1;
int gTtyFd = -1;
termios gSavedModes{};
char gRestoreText[256];
std::size_t gRestoreLength = 0;

constexpr int kTermSignals[] = {SIGTERM, SIGHUP};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};

void wake() {
    char byte = 1;
    ssize_t written = write(gWakeFd, &byte, 1);
    static_cast<void>(written);  // a full pipe already holds a wake-up
}

void onTermination(int signal) {
    int saved = errno;
    gTerminationSignal = signal;
    wake();
    errno = saved;
}

void onResize(int) {
    int saved = errno;
    gResized = 1;
    wake();
    errno = saved;
}

// Gives the terminal back with async-signal-safe calls only, then dies of the signal.
void onFatal(int signal) {
    if (gCursesActive) {
        ssize_t written = write(gTtyFd, gRestoreText, gRestoreLength);
        static_cast<void>(written);
        tcsetattr(gTtyFd, TCSANOW, &gSavedModes);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A terminfo string capability, or nothing when the terminal lacks it.
const char* capability(const char* name) {
    char* text = tigetstr(name);
    if (text == nullptr || text == reinterpret_cast<char*>(-1)) return nullptr;
    return text;
}

void appendRestoreText(const char* text) {
    if (text == nullptr) return;
    std::size_t length = std::strlen(text);
    if (gRestoreLength + length >= sizeof gRestoreText) return;
    std::memcpy(gRestoreText + gRestoreLength, text, length);
    gRestoreLength += length;
}

// PC colour numbers 0-7 (black, blue, green, cyan, red, magenta, brown, grey) as the
// terminal's colour numbers, whose order is black, red, green, yellow, blue, magenta,
// cyan, white.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Key sequences of the PC keys that not every terminal description names, and the scan
// codes they stand for. Ctrl with a cursor key comes from the terminal's extended names
// where it has them, and otherwise from the xterm and rxvt sequences most terminals send.
struct ExtraKey {
    const char* terminfoName;
    const char* sequence;
    std::uint8_t scanCode;
};
constexpr ExtraKey kExtraKeys[] = {
    {"kLFT5", "\033[1;5D", scan::kCtrlLeft},
    {"kRIT5", "\033[1;5C", scan::kCtrlRight},
    {"kEND5", "\033[1;5F", scan::kCtrlEnd},
    {"kHOM5", "\033[1;5H", scan::kCtrlHome},
    {"kNXT5", "\033[6;5~", scan::kCtrlPageDown},
    {"kPRV5", "\033[5;5~", scan::kCtrlPageUp},
    {nullptr, "\033Od", scan::kCtrlLeft},
    {nullptr, "\033Oc", scan::kCtrlRight},
    {nullptr, "\033[8^", scan::kCtrlEnd},
    {nullptr, "\033[7^", scan::kCtrlHome},
    {nullptr, "\033[1~", scan::kHome},
    {nullptr, "\033[4~", scan::kEnd},
    {nullptr, "\033[7~", scan::kHome},
    {nullptr, "\033[8~", scan::kEnd},
    {nullptr, "\033[H", scan::kHome},
    {nullptr, "\033[F", scan::kEnd},
    {nullptr, "\033OH", scan::kHome},
    {nullptr, "\033OF", scan::kEnd},
    {nullptr, "\033[A", scan::kUp},
    {nullptr, "\033[B", scan::kDown},
    {nullptr, "\033[C", scan::kRight},
    {nullptr, "\033[D", scan::kLeft},
    {nullptr, "\033OA", scan::kUp},
    {nullptr, "\033OB", scan::kDown},
    {nullptr, "\033OC", scan::kRight},
    {nullptr, "\033OD", scan::kLeft},
    {nullptr, "\033[2~", scan::kInsert},
    {nullptr, "\033[3~", scan::kDelete},
    {nullptr, "\033[5~", scan::kPageUp},
    {nullptr, "\033[6~", scan::kPageDown},
    {nullptr, "\033OP", scan::kF1},
    {nullptr, "\033OQ", scan::kF1 + 1},
    {nullptr, "\033OR", scan::kF1 + 2},
    {nullptr, "\033OS", scan::kF1 + 3},
    {nullptr, "\033[11~", scan::kF1},
    {nullptr, "\033[12~", scan::kF1 + 1},
    {nullptr, "\033[13~", scan::kF1 + 2},
    {nullptr, "\033[14~", scan::kF1 + 3},
};

// Codes given to sequences the terminal description does not know; far above the codes
// curses hands out for the extended names it reads.
constexpr int kFirstPrivateKeyCode = 0x2000;

std::string sizeNotice(int columns, int rows) {
    return "orbctl needs a terminal of at least 80x25 - now " + std::to_string(columns) + "x" +
           std::to_string(rows);
}

}  // namespace

struct NcursesTerminal::State {
    using Rows = std::array<std::array<Cell, Screen::kColumns>, Screen::kRows>;

    // Set-up steps, each undone by restore in reverse order.
    int ttyFd = -1;
    bool modesSaved = false;
    int wakePipe[2] = {-1, -1};
    std::vector<std::pair<int, struct sigaction>> oldActions;
    std::FILE* file = nullptr;
    SCREEN* screen = nullptr;
    bool restored = false;

    bool colours = false;
    bool sixteenColours = false;
    std::array<std::array<short, 16>, 8> pairs{};
    short nextPair = 1;

    KeyDecoder decoder;
    std::deque<KeyEvent> keys;

    // The last model presented (redrawn from after a resize) and what stdscr holds of it.
    std::optional<Screen> model;
    bool showCursor = false;
    Rows drawn{};
    bool drawnValid = false;
    int cursorVisibility = -1;
    bool tooSmall = false;

    void setUp();
    void installHandlers();
    std::map<std::uint32_t, std::uint8_t> learnExtraKeys();
    short pairFor(int foreground, int background);
    void toCell(const Cell& cell, cchar_t* out);
    void setCursorVisibility(int visibility);
    void draw();
    void drawNotice(int columns, int rows);
    void resized();
    void takeSignals();
    void drainInput();
    void push(const DecodedKeys& decoded);
};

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
    if (tcgetattr(ttyFd, &gSavedModes) != 0) {
        throw std::runtime_error(std::string("/dev/tty is not a terminal (") +
                                 std::strerror(errno) + ")");
    }
    modesSaved = true;
    gTtyFd = ttyFd;

    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
    }
    gWakeFd = wakePipe[1];
    // Installed before curses starts, so curses keeps its own resize and exit handlers out.
    installHandlers();

    file = fdopen(dup(ttyFd), "r+");
    if (file == nullptr) {
        throw std::runtime_error(std::string("cannot open /dev/tty: ") + std::strerror(errno));
    }
    screen = newterm(termName, file, file);
    if (screen == nullptr) {
        throw std::runtime_error(std::string("unknown terminal type \"") + termName + "\"");
    }
    set_term(screen);
    raw();  // Ctrl+C is a key, not an interrupt
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    // Without this an update stops half way when a key is waiting.
    typeahead(-1);
    set_escdelay(25);
    if (has_colors() && start_color() == OK) {
        colours = true;
        sixteenColours = COLORS >= 16;
    }
    decoder = KeyDecoder(learnExtraKeys());

    appendRestoreText(capability("sgr0"));
    appendRestoreText(capability("cnorm"));
    appendRestoreText(capability("rmcup"));
    appendRestoreText("\r\n");
    gCursesActive = 1;
    setCursorVisibility(0);
}

void NcursesTerminal::State::installHandlers() {
    auto install = [this](int signal, void (*handler)(int), int flags) {
        struct sigaction action {};
        action.sa_handler = handler;
        action.sa_flags = flags;
        sigemptyset(&action.sa_mask);
        struct sigaction old {};
        sigaction(signal, &action, &old);
        oldActions.emplace_back(signal, old);
    };
    for (int signal : kTermSignals) install(signal, onTermination, SA_RESTART);
    install(SIGWINCH, onResize, SA_RESTART);
    for (int signal : kFatalSignals) install(signal, onFatal, 0);
}

std::map<std::uint32_t, std::uint8_t> NcursesTerminal::State::learnExtraKeys() {
    std::map<std::uint32_t, std::uint8_t> codes;
    int nextPrivate = kFirstPrivateKeyCode;
    for (const ExtraKey& key : kExtraKeys) {
        const char* sequence = key.terminfoName ? capability(key.terminfoName) : nullptr;
        for (const char* text : {sequence, key.sequence}) {
            if (text == nullptr) continue;
            int code = key_defined(text);
            if (code < 0) continue;  // a prefix of another key: leave it alone
            if (code == 0) {
                code = nextPrivate++;
                if (define_key(text, code) != OK) continue;
            }
            codes.emplace(code, key.scanCode);
        }
    }
    return codes;
}

short NcursesTerminal::State::pairFor(int foreground, int background) {
    short& pair = pairs[background][foreground];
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
    // Shortened to the first row, so a tiny terminal still shows its start.
    waddnstr(stdscr, notice.c_str(), std::min<int>(static_cast<int>(notice.size()), columns));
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

void NcursesTerminal::State::takeSignals() {
    char buffer[64];
    while (read(wakePipe[0], buffer, sizeof buffer) > 0) {
    }
    if (gTerminationSignal != 0) throw TerminationRequest{gTerminationSignal};
    if (gResized) {
        gResized = 0;
        resized();
    }
}

void NcursesTerminal::State::push(const DecodedKeys& decoded) {
    keys.insert(keys.end(), decoded.keys.begin(), decoded.keys.end());
    if (decoded.refused) ::beep();
}

void NcursesTerminal::State::drainInput() {
    wint_t value = 0;
    for (;;) {
        int result = wget_wch(stdscr, &value);
        if (result == ERR) return;
        bool functionKey = result == KEY_CODE_YES;
        // Our own resize handler has redrawn already; curses only echoes it.
        if (functionKey && value == KEY_RESIZE) continue;
        if (tooSmall) {
            // Keys typed blind, while the screen shows only the size notice, are refused.
            ::beep();
            continue;
        }
        push(decoder.feed(KeyInput{functionKey, static_cast<std::uint32_t>(value)}, nowMs()));
    }
}

void NcursesTerminal::present(const Screen& screen, bool showCursor) {
    State& s = *state_;
    if (s.restored) return;
    s.model = screen;
    s.showCursor = showCursor;
    s.draw();
}

std::optional<KeyEvent> NcursesTerminal::readKey(int timeoutMs) {
    State& s = *state_;
    if (s.restored) return std::nullopt;
    const std::int64_t start = nowMs();
    for (;;) {
        s.takeSignals();
        s.drainInput();
        std::int64_t now = nowMs();
        if (s.keys.empty()) s.push(s.decoder.expire(now));
        if (!s.keys.empty()) {
            KeyEvent key = s.keys.front();
            s.keys.pop_front();
            return key;
        }
        int waitMs = -1;
        if (timeoutMs >= 0) {
            std::int64_t left = start + timeoutMs - now;
            if (left <= 0) return std::nullopt;
            waitMs = static_cast<int>(left);
        }
        if (auto deadline = s.decoder.deadline()) {
            int untilDeadline = static_cast<int>(std::max<std::int64_t>(*deadline - now, 0));
            waitMs = waitMs < 0 ? untilDeadline : std::min(waitMs, untilDeadline);
        }
        pollfd fds[2] = {{s.ttyFd, POLLIN, 0}, {s.wakePipe[0], POLLIN, 0}};
        int ready = poll(fds, 2, waitMs);
        if (ready < 0 && errno != EINTR) {
            throw std::runtime_error(std::string("waiting for a key: ") + std::strerror(errno));
        }
        // The terminal went away (its window closed): end as on a hang-up.
        if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            throw TerminationRequest{SIGHUP};
        }
    }
}

void NcursesTerminal::discardTypedKeys() {
    State& s = *state_;
    if (s.restored) return;
    flushinp();
    s.decoder.reset();
    s.keys.clear();
}

void NcursesTerminal::beep() {
    if (!state_->restored) ::beep();
}

void NcursesTerminal::restore() noexcept {
    State& s = *state_;
    if (s.restored) return;
    s.restored = true;
    gCursesActive = 0;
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
    for (auto it = s.oldActions.rbegin(); it != s.oldActions.rend(); ++it) {
        sigaction(it->first, &it->second, nullptr);
    }
    s.oldActions.clear();
    gWakeFd = -1;
    for (int& fd : s.wakePipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    if (s.modesSaved) tcsetattr(s.ttyFd, TCSADRAIN, &gSavedModes);
    if (s.ttyFd >= 0) ::close(s.ttyFd);
    s.ttyFd = -1;
    gTtyFd = -1;
}

}  // namespace orbctl
