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
#include "platform/signal_roles.h"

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

// A fault of our own gives the terminal back with async-signal-safe calls only, then dies
// of the signal. The same signal sent by another process (kill -SEGV) is a request to end.
void onFault(int signal, siginfo_t* info, void*) {
    if (info != nullptr && info->si_code <= 0 && info->si_pid != getpid()) {
        onTermination(signal);
        return;
    }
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

// The terminal description's names of the PC keys, and the keys they stand for.
struct NamedKey {
    const char* terminfoName;
    KeyEvent key;
};
constexpr NamedKey kNamedKeys[] = {
    {"kcuu1", extendedKey(scan::kUp)},
    {"kcud1", extendedKey(scan::kDown)},
    {"kcub1", extendedKey(scan::kLeft)},
    {"kcuf1", extendedKey(scan::kRight)},
    {"khome", extendedKey(scan::kHome)},
    {"kend", extendedKey(scan::kEnd)},
    {"kpp", extendedKey(scan::kPageUp)},
    {"knp", extendedKey(scan::kPageDown)},
    {"kich1", extendedKey(scan::kInsert)},
    {"kdch1", extendedKey(scan::kDelete)},
    {"kf1", extendedKey(scan::kF1)},
    {"kf2", extendedKey(scan::kF1 + 1)},
    {"kf3", extendedKey(scan::kF1 + 2)},
    {"kf4", extendedKey(scan::kF1 + 3)},
    {"kf5", extendedKey(scan::kF1 + 4)},
    {"kf6", extendedKey(scan::kF1 + 5)},
    {"kf7", extendedKey(scan::kF1 + 6)},
    {"kf8", extendedKey(scan::kF1 + 7)},
    {"kf9", extendedKey(scan::kF1 + 8)},
    {"kf10", extendedKey(scan::kF10)},
    {"kf11", extendedKey(scan::kF11)},
    {"kf12", extendedKey(scan::kF12)},
    // Shift+F1..F10 (named F13..F22) have their own PC scan codes, 84..93.
    {"kf13", extendedKey(84)},
    {"kf14", extendedKey(85)},
    {"kf15", extendedKey(86)},
    {"kf16", extendedKey(87)},
    {"kf17", extendedKey(88)},
    {"kf18", extendedKey(89)},
    {"kf19", extendedKey(90)},
    {"kf20", extendedKey(91)},
    {"kf21", extendedKey(92)},
    {"kf22", extendedKey(93)},
    {"kent", charKey(13)},
    // Extended names: Ctrl with a cursor key, where the description has them.
    {"kLFT5", extendedKey(scan::kCtrlLeft)},
    {"kRIT5", extendedKey(scan::kCtrlRight)},
    {"kEND5", extendedKey(scan::kCtrlEnd)},
    {"kHOM5", extendedKey(scan::kCtrlHome)},
    {"kNXT5", extendedKey(scan::kCtrlPageDown)},
    {"kPRV5", extendedKey(scan::kCtrlPageUp)},
};

// The sequences most terminals send whatever their description says: the xterm and rxvt
// forms in both cursor-key modes.
struct KnownSequence {
    const char* sequence;
    KeyEvent key;
};
constexpr KnownSequence kKnownSequences[] = {
    {"\033[1;5D", extendedKey(scan::kCtrlLeft)},
    {"\033[1;5C", extendedKey(scan::kCtrlRight)},
    {"\033[1;5F", extendedKey(scan::kCtrlEnd)},
    {"\033[1;5H", extendedKey(scan::kCtrlHome)},
    {"\033[6;5~", extendedKey(scan::kCtrlPageDown)},
    {"\033[5;5~", extendedKey(scan::kCtrlPageUp)},
    {"\033Od", extendedKey(scan::kCtrlLeft)},
    {"\033Oc", extendedKey(scan::kCtrlRight)},
    {"\033[8^", extendedKey(scan::kCtrlEnd)},
    {"\033[7^", extendedKey(scan::kCtrlHome)},
    {"\033[1~", extendedKey(scan::kHome)},
    {"\033[4~", extendedKey(scan::kEnd)},
    {"\033[7~", extendedKey(scan::kHome)},
    {"\033[8~", extendedKey(scan::kEnd)},
    {"\033[H", extendedKey(scan::kHome)},
    {"\033[F", extendedKey(scan::kEnd)},
    {"\033OH", extendedKey(scan::kHome)},
    {"\033OF", extendedKey(scan::kEnd)},
    {"\033[A", extendedKey(scan::kUp)},
    {"\033[B", extendedKey(scan::kDown)},
    {"\033[C", extendedKey(scan::kRight)},
    {"\033[D", extendedKey(scan::kLeft)},
    {"\033OA", extendedKey(scan::kUp)},
    {"\033OB", extendedKey(scan::kDown)},
    {"\033OC", extendedKey(scan::kRight)},
    {"\033OD", extendedKey(scan::kLeft)},
    {"\033OM", charKey(13)},
    {"\033[2~", extendedKey(scan::kInsert)},
    {"\033[3~", extendedKey(scan::kDelete)},
    {"\033[5~", extendedKey(scan::kPageUp)},
    {"\033[6~", extendedKey(scan::kPageDown)},
    {"\033OP", extendedKey(scan::kF1)},
    {"\033OQ", extendedKey(scan::kF1 + 1)},
    {"\033OR", extendedKey(scan::kF1 + 2)},
    {"\033OS", extendedKey(scan::kF1 + 3)},
    {"\033[11~", extendedKey(scan::kF1)},
    {"\033[12~", extendedKey(scan::kF1 + 1)},
    {"\033[13~", extendedKey(scan::kF1 + 2)},
    {"\033[14~", extendedKey(scan::kF1 + 3)},
    {"\033[15~", extendedKey(scan::kF1 + 4)},
    {"\033[17~", extendedKey(scan::kF1 + 5)},
    {"\033[18~", extendedKey(scan::kF1 + 6)},
    {"\033[19~", extendedKey(scan::kF1 + 7)},
    {"\033[20~", extendedKey(scan::kF1 + 8)},
    {"\033[21~", extendedKey(scan::kF10)},
    {"\033[23~", extendedKey(scan::kF11)},
    {"\033[24~", extendedKey(scan::kF12)},
};

std::string sizeNotice(int columns, int rows) {
    return "The terminal is " + std::to_string(columns) + "x" + std::to_string(rows) +
           ": resize the window to at least 80x25, or press Ctrl+C to quit";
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
    // The descriptors of one wait: the terminal, the signal pipe, then the watched ones.
    std::vector<pollfd> pollFds;

    // The last model presented (redrawn from after a resize) and what stdscr holds of it.
    std::optional<Screen> model;
    bool showCursor = false;
    Rows drawn{};
    bool drawnValid = false;
    int cursorVisibility = -1;
    bool tooSmall = false;

    void setUp();
    void installHandlers();
    KeySequences learnKeySequences();
    short pairFor(int foreground, int background);
    void toCell(const Cell& cell, cchar_t* out);
    void setCursorVisibility(int visibility);
    void draw();
    void drawNotice(int columns, int rows);
    void resized();
    void takeSignals();
    void drainInput();
    void push(DecodedKeys decoded);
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
        throw std::runtime_error(std::string("unknown terminal type TERM=") + termName +
                                 ": set TERM to the type of this terminal (such as xterm)");
    }
    set_term(screen);
    // The screen is drawn cell by cell at given positions: a terminal that cannot move its
    // cursor would show a blank screen that keeps running.
    if (capability("cup") == nullptr) {
        throw std::runtime_error(std::string("the terminal type TERM=") + termName +
                                 " cannot address the cursor: run in a terminal such as xterm " +
                                 "and set TERM to its type");
    }
    raw();  // Ctrl+C is a key, not an interrupt
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    // Without this an update stops half way when a key is waiting.
    typeahead(-1);
    if (has_colors() && start_color() == OK) {
        colours = true;
        sixteenColours = COLORS >= 16;
    }
    decoder = KeyDecoder(learnKeySequences(), escapeTimeoutFrom(std::getenv("ESCDELAY")));

    appendRestoreText(capability("sgr0"));
    appendRestoreText(capability("cnorm"));
    appendRestoreText(capability("rmcup"));
    appendRestoreText("\r\n");
    gCursesActive = 1;
    setCursorVisibility(0);
}

void NcursesTerminal::State::installHandlers() {
    auto install = [this](int signal, const struct sigaction& action) {
        struct sigaction old {};
        // The C library keeps a few real-time signals for itself and refuses them.
        if (sigaction(signal, &action, &old) == 0) oldActions.emplace_back(signal, old);
    };
    auto handled = [](void (*handler)(int)) {
        struct sigaction action {};
        action.sa_handler = handler;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        return action;
    };
    struct sigaction fault {};
    fault.sa_sigaction = onFault;
    fault.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&fault.sa_mask);
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
        switch (signalRole(signal)) {
            case SignalRole::Terminate:
                install(signal, handled(onTermination));
                break;
            case SignalRole::Fault:
                install(signal, fault);
                break;
            case SignalRole::Ignore:
                install(signal, handled(SIG_IGN));
                break;
            case SignalRole::Keep:
                break;
        }
    }
    install(SIGWINCH, handled(onResize));
}

KeySequences NcursesTerminal::State::learnKeySequences() {
    KeySequences sequences;
    // The description's own sequences come first: where both name one sequence, it wins.
    for (const NamedKey& named : kNamedKeys) {
        const char* text = capability(named.terminfoName);
        // Single bytes (a Backspace of ^H) are keys of their own already.
        if (text != nullptr && text[0] == '\033' && text[1] != '\0') {
            sequences.emplace(text, named.key);
        }
    }
    for (const KnownSequence& known : kKnownSequences) {
        sequences.emplace(known.sequence, known.key);
    }
    return sequences;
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

void NcursesTerminal::State::push(DecodedKeys decoded) {
    if (tooSmall) {
        // While the screen shows only the size notice, keys typed blind are refused; Ctrl+C
        // still ends the program, as the notice says.
        auto blind = std::erase_if(decoded.keys, [](const KeyEvent& key) { return key.ch != 3; });
        if (blind != 0) decoded.refused = true;
    }
    keys.insert(keys.end(), decoded.keys.begin(), decoded.keys.end());
    if (decoded.refused) ::beep();
}

void NcursesTerminal::State::drainInput() {
    // Only the bytes already there, so the read never blocks.
    int available = 0;
    while (ioctl(ttyFd, FIONREAD, &available) == 0 && available > 0) {
        unsigned char buffer[256];
        ssize_t got =
            read(ttyFd, buffer,
                 std::min<std::size_t>(sizeof buffer, static_cast<std::size_t>(available)));
        if (got <= 0) return;
        const std::int64_t now = nowMs();
        for (ssize_t i = 0; i < got; ++i) {
            push(decoder.feed(buffer[i], now));
        }
    }
}

void NcursesTerminal::present(const Screen& screen, bool showCursor) {
    State& s = *state_;
    if (s.restored) return;
    s.model = screen;
    s.showCursor = showCursor;
    s.draw();
}

std::optional<KeyEvent> NcursesTerminal::readKey(int timeoutMs,
                                                 std::span<DescriptorWatch> watches) {
    State& s = *state_;
    if (s.restored) return std::nullopt;
    const std::int64_t start = nowMs();
    std::vector<pollfd>& fds = s.pollFds;
    bool polled = false;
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
            // Time is up; the watched descriptors are still looked at once.
            if (left <= 0 && (watches.empty() || polled)) return std::nullopt;
            waitMs = static_cast<int>(std::max<std::int64_t>(left, 0));
        }
        if (auto deadline = s.decoder.deadline()) {
            int untilDeadline = static_cast<int>(std::max<std::int64_t>(*deadline - now, 0));
            waitMs = waitMs < 0 ? untilDeadline : std::min(waitMs, untilDeadline);
        }
        fds.assign({{s.ttyFd, POLLIN, 0}, {s.wakePipe[0], POLLIN, 0}});
        for (const DescriptorWatch& watch : watches) {
            short events = 0;
            if (watch.read) events |= POLLIN;
            if (watch.write) events |= POLLOUT;
            fds.push_back({watch.fd, events, 0});
        }
        int ready = poll(fds.data(), fds.size(), waitMs);
        polled = true;
        if (ready < 0 && errno != EINTR) {
            throw std::runtime_error(std::string("waiting for a key: ") + std::strerror(errno));
        }
        // The terminal went away (its window closed): end as on a hang-up.
        if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            throw TerminationRequest{SIGHUP};
        }
        bool watched = false;
        for (std::size_t i = 0; ready > 0 && i < watches.size(); ++i) {
            watches[i].ready = fds[i + 2].revents != 0;
            watched = watched || watches[i].ready;
        }
        // The owner of a ready descriptor is served before the wait goes on; a key that
        // came with it stays for the next wait.
        if (watched) return std::nullopt;
    }
}

bool NcursesTerminal::keyWaiting() {
    State& s = *state_;
    if (s.restored) return false;
    s.drainInput();
    if (s.keys.empty()) s.push(s.decoder.expire(nowMs()));
    return !s.keys.empty();
}

void NcursesTerminal::discardTypedKeys() {
    State& s = *state_;
    if (s.restored) return;
    tcflush(s.ttyFd, TCIFLUSH);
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
