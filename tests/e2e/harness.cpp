/*
 * Runs the program under test on a pseudo-terminal, feeds everything it prints to a 25 by 80
 * libvterm emulator so tests can read text and PC colours by row and column, and records each byte
 * sent down a fake serial line with its arrival time. TempDir gives a test a scratch folder
 * removed when it goes out of scope. SerialLine and Session each run one background thread that
 * appends under a mutex and wakes waiters on a condition variable, and every wait method blocks on
 * that variable with a predicate. Session builds the child's environment and arguments before
 * forkpty, and its pump thread drains the terminal and reaps the child. Each thread is ended by a
 * byte on its stop pipe before its descriptors are closed.
 */
#include "e2e/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace orbctl::e2e {
namespace {

// Also passed to forkpty as the window size, so the program's layout and the emulator agree; every
// accessor counts rows and columns from 1.
constexpr int kRows = 25;
constexpr int kColumns = 80;

// Reads errno when called, so it must follow the failing system call before anything else can
// change errno.
[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Formats bytes from index from onward as upper-case hex pairs joined by single spaces, e.g. 0x1B
// then 0x05 give "1B 05"; a from at or past the end gives "". Tail comparisons against kCatOffHex
// depend on this exact spacing.
std::string hexOf(const std::vector<SerialByte>& bytes, std::size_t from) {
    std::string text;
    char pair[4];
    for (std::size_t i = from; i < bytes.size(); ++i) {
        std::snprintf(pair, sizeof pair, "%02X", bytes[i].value);
        if (!text.empty()) text += ' ';
        text += pair;
    }
    return text;
}

// Chooses one to four bytes by range: U+00B0 takes the two-byte branch, 0xC0|(0xB0>>6) = 0xC2 then
// 0x80|(0xB0&0x3F) = 0xB0.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// ANSI palette index (0 black, 1 red, 2 green, 3 yellow, 4 blue, ...) to PC colour number
// (0 black, 1 blue, 2 green, 3 cyan, 4 red, ...): the red and blue bits swap places.
int pcFromAnsi(int index) {
    // The bright bit 8 is kept as it is, so ANSI 9 (bright red) becomes 4 + 8 = 12.
    static constexpr std::array<int, 8> kMap = {0, 4, 2, 6, 1, 5, 3, 7};
    return kMap[index & 7] + (index & 8);
}

// The colours a terminal may use for the PC palette: the VGA values and libvterm's
// own ANSI palette, each with the PC colour number it stands for.
struct PaletteEntry {
    int pc;
    int r, g, b;
};
// Several shades map to one PC number; pcFromRgb keeps the first entry at the smallest distance,
// because only a strictly smaller distance replaces it.
constexpr PaletteEntry kPalette[] = {
    {0, 0x00, 0x00, 0x00},  {1, 0x00, 0x00, 0xAA},  {2, 0x00, 0xAA, 0x00},  {3, 0x00, 0xAA, 0xAA},
    {4, 0xAA, 0x00, 0x00},  {5, 0xAA, 0x00, 0xAA},  {6, 0xAA, 0x55, 0x00},  {7, 0xAA, 0xAA, 0xAA},
    {8, 0x55, 0x55, 0x55},  {9, 0x55, 0x55, 0xFF},  {10, 0x55, 0xFF, 0x55}, {11, 0x55, 0xFF, 0xFF},
    {12, 0xFF, 0x55, 0x55}, {13, 0xFF, 0x55, 0xFF}, {14, 0xFF, 0xFF, 0x55}, {15, 0xFF, 0xFF, 0xFF},
    {1, 0x00, 0x00, 0xE0},  {2, 0x00, 0xE0, 0x00},  {3, 0x00, 0xE0, 0xE0},  {4, 0xE0, 0x00, 0x00},
    {5, 0xE0, 0x00, 0xE0},  {6, 0xE0, 0xE0, 0x00},  {7, 0xE0, 0xE0, 0xE0},  {8, 0x80, 0x80, 0x80},
    {9, 0x40, 0x40, 0xFF},  {10, 0x40, 0xFF, 0x40}, {11, 0x40, 0xFF, 0xFF}, {12, 0xFF, 0x40, 0x40},
    {13, 0xFF, 0x40, 0xFF}, {14, 0xFF, 0xFF, 0x40}, {6, 0xCD, 0xCD, 0x00},  {7, 0xC0, 0xC0, 0xC0},
};

// Nearest entry by squared RGB distance: (0xA0,0,0) is 100 from {4,0xAA,0,0}, 4096 from
// {4,0xE0,0,0} and 25600 from black, so it is 4.
int pcFromRgb(int r, int g, int b) {
    int best = 0;
    long bestDistance = LONG_MAX;
    for (const PaletteEntry& entry : kPalette) {
        long d = (r - entry.r) * (r - entry.r) + (g - entry.g) * (g - entry.g) +
                 (b - entry.b) * (b - entry.b);
        if (d < bestDistance) {
            bestDistance = d;
            best = entry.pc;
        }
    }
    return best;
}

// forkpty gives no close-on-exec flag, so without this a program started later by another Session
// would inherit this master and could keep the terminal open.
void setCloexec(int fd) {
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

// The master is non-blocking, so a full terminal buffer returns EAGAIN or a short write; both are
// retried at once until every byte is written, and any other error throws.
void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            fail("write to terminal");
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

// The build may define the sanitizer runtime's path; empty means an unsanitized build, and callers
// then leave it out of LD_PRELOAD.
std::string sanitizerRuntime() {
#ifdef ORBCTL_SANITIZER_RUNTIME
    return ORBCTL_SANITIZER_RUNTIME;
#else
    return "";
#endif
}

// Writing a sibling ".new" file and renaming it over the target means a program polling the
// timestamp file sees either the old line or the new one, never half of one. The '@' form gives
// libfaketime a start time from which its clock runs on.
void setFakeTime(const std::filesystem::path& file, const std::string& time) {
    const std::filesystem::path written = file.string() + ".new";
    {
        std::ofstream out(written, std::ios::trunc);
        out << '@' << time << '\n';
        if (!out.flush()) throw std::runtime_error("cannot write " + written.string());
    }
    std::filesystem::rename(written, file);
}

// Probes the usual install folders in order; "" when none is readable, which tests take as a
// reason to skip.
std::string fakeTimeLibrary() {
    for (const char* path :
         {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
          "/usr/lib/faketime/libfaketime.so.1", "/usr/lib64/faketime/libfaketime.so.1"}) {
        if (::access(path, R_OK) == 0) return path;
    }
    return "";
}

// ---------------------------------------------------------------------------- TempDir

TempDir::TempDir() {
    // mkdtemp rewrites the XXXXXX in place, hence the writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "orbctl-e2e-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir() {
    // Removal errors are swallowed so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::optional<std::string> TempDir::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    // nullopt when the file cannot be opened, so callers use value_or("") for a file the program
    // never wrote.
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void TempDir::write(const std::string& name, std::string_view content) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + (path_ / name).string());
}

// ------------------------------------------------------------------------- SerialLine

SerialLine::SerialLine() {
    // O_NOCTTY keeps the pty from becoming the test process's controlling terminal.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) fail("posix_openpt");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) fail("unlockpt");
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) fail("ptsname_r");
    path_ = name;
    // The harness holds the device side open for the line's whole life, so the master never sees a
    // hangup when the program closes its port.
    device_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (device_ < 0) fail("open " + path_);
    // Raw, so that nothing the line discipline might do (CR/LF mapping) hides a byte.
    termios tio{};
    ::tcgetattr(device_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(device_, TCSANOW, &tio);
    // The stop pipe lets the destructor wake a poll that would otherwise wait forever.
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0) fail("pipe2");
    reader_ = std::thread([this] { readLoop(); });
}

SerialLine::~SerialLine() {
    char stop = 1;
    [[maybe_unused]] ssize_t ignored = ::write(stopPipe_[1], &stop, 1);
    // Joined before closing, so the reader never polls a closed or reused descriptor.
    reader_.join();
    for (int fd : {master_, device_, stopPipe_[0], stopPipe_[1]}) ::close(fd);
}

void SerialLine::readLoop() {
    pollfd fds[2] = {{master_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    std::uint8_t buffer[4096];
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The stop byte is checked before data, so bytes still pending at destruction are dropped.
        if (fds[1].revents != 0) return;
        if (fds[0].revents == 0) continue;
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        // One time per read, taken after it returns: all bytes of one chunk share a timestamp.
        Clock::time_point now = Clock::now();
        if (n <= 0) {
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            // The device side is held open by us, so this does not happen; avoid spinning.
            fds[0].events = 0;
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            for (ssize_t i = 0; i < n; ++i) bytes_.push_back({buffer[i], now});
        }
        changed_.notify_all();
    }
}

std::vector<SerialByte> SerialLine::received() const {
    std::lock_guard lock(mutex_);
    // A copy, so the caller may use it while the reader keeps appending.
    return bytes_;
}

std::size_t SerialLine::count() const {
    std::lock_guard lock(mutex_);
    return bytes_.size();
}

std::string SerialLine::hex() const {
    return hexFrom(0);
}

std::string SerialLine::hexFrom(std::size_t from) const {
    std::lock_guard lock(mutex_);
    return hexOf(bytes_, from);
}

bool SerialLine::waitForCount(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The predicate is tested first, so a count already reached returns true at once.
    return changed_.wait_for(lock, timeout, [&] { return bytes_.size() >= n; });
}

bool SerialLine::waitForTail(std::string_view tail, std::size_t from,
                             std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // from is a byte index, so a tail sent before the caller's mark cannot satisfy the wait; the
    // whole hex text after from is rebuilt on each wake.
    return changed_.wait_for(lock, timeout, [&] { return hexOf(bytes_, from).ends_with(tail); });
}

// ---------------------------------------------------------------------------- Session

struct Session::Emulator {
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    // Changed only by setTermProp; starts visible, as a reset terminal is.
    bool cursorVisible = true;
    // Stays -1 until the Session has its master, and replies made before then are dropped.
    int master = -1;

    static int setTermProp(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<Emulator*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = value->boolean != 0;
        // Returning 1 tells libvterm the property was handled.
        return 1;
    }

    // Answers the terminal's replies (cursor position reports and the like) to the program.
    static void output(const char* bytes, size_t len, void* user) {
        auto* self = static_cast<Emulator*>(user);
        if (self->master >= 0) {
            // Runs inside vterm_input_write on the pump thread; the result is ignored, so a reply
            // that does not fit the non-blocking master is lost.
            [[maybe_unused]] ssize_t ignored = ::write(self->master, bytes, len);
        }
    }

    Emulator() {
        vt = vterm_new(kRows, kColumns);
        vterm_set_utf8(vt, 1);
        vterm_output_set_callback(vt, &Emulator::output, this);
        screen = vterm_obtain_screen(vt);
        // Static so it outlives every screen that points at it; each Emulator stores the same
        // content.
        static VTermScreenCallbacks callbacks{};
        callbacks.settermprop = &Emulator::setTermProp;
        vterm_screen_set_callbacks(screen, &callbacks, this);
        vterm_screen_reset(screen, 1);
    }
    ~Emulator() { vterm_free(vt); }

    VTermScreenCell cell(int r, int column) const {
        VTermScreenCell cell{};
        // Converts the harness's 1-based row and column to libvterm's 0-based position.
        vterm_screen_get_cell(screen, VTermPos{r - 1, column - 1}, &cell);
        return cell;
    }

    int pcColour(VTermColor colour, bool background) const {
        // -1 stands for the terminal's default colour, so tests can tell "none set" from black.
        if (background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour))
            return -1;
        // The sixteen basic indices go through the swap table; higher indices and direct RGB
        // colours are converted to RGB and matched to the nearest palette entry.
        if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16)
            return pcFromAnsi(colour.indexed.idx);
        vterm_screen_convert_color_to_rgb(screen, &colour);
        return pcFromRgb(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
    }

    std::string text(int r, int column, int length) const {
        std::string out;
        // Stops at column 80, so a span running past the edge yields fewer characters; an empty
        // cell reads as a space, and only each cell's first code point is kept.
        for (int c = column; c < column + length && c <= kColumns; ++c) {
            VTermScreenCell cl = cell(r, c);
            if (cl.width == 0) continue;  // the right half of a wide character
            appendUtf8(out, cl.chars[0] == 0 ? U' ' : cl.chars[0]);
        }
        return out;
    }
};

namespace {

std::string trimRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

Session::Session(const LaunchOptions& options) : emu_(std::make_unique<Emulator>()) {
    // Everything the child needs is built before the fork: after it, only async-signal-safe
    // calls are allowed.
    std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                                    "PATH=/usr/bin:/bin", "HOME=" + options.drive.string()};
    if (!options.com1.empty()) env.push_back("ORBCTL_COM1=" + options.com1);
    if (!options.com2.empty()) env.push_back("ORBCTL_COM2=" + options.com2);
    if (!options.drive.empty()) {
        env.push_back("ORBCTL_DRIVE_A=" + options.drive.string());
        env.push_back("ORBCTL_DRIVE_C=" + options.drive.string());
    }
    // A sanitized run reports the way the test run asked.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    if (!options.fakeTime.empty() || !options.fakeTimeFile.empty()) {
        std::string library = fakeTimeLibrary();
        if (library.empty()) throw std::runtime_error("libfaketime is not installed");
        // The address sanitizer's runtime must be the first library loaded, before the
        // clock library, or a sanitized program refuses to start.
        std::string runtime = sanitizerRuntime();
        env.push_back("LD_PRELOAD=" + (runtime.empty() ? library : runtime + ":" + library));
        if (!options.fakeTime.empty()) {
            env.push_back("FAKETIME=@" + options.fakeTime);
        } else {
            env.push_back("FAKETIME_TIMESTAMP_FILE=" + options.fakeTimeFile.string());
        }
        env.push_back("FAKETIME_NO_CACHE=1");
        // Timeouts and frame pacing keep real time; only the wall clock is moved.
        if (!options.fakeMonotonic) env.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
    }
    // Test-specific variables come after the harness's own entries.
    for (const auto& [name, value] : options.env) env.push_back(name + "=" + value);
    std::vector<char*> envp;
    // These pointers point into env's strings, so env must not change from here to execve.
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = options.program.string();
    std::vector<std::string> args = options.args;
    std::vector<char*> argv = {program.data()};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::string stdoutPath = options.stdoutFile.string();
    std::string stderrPath = options.stderrFile.string();
    // With no drive the program starts in "/", and a shell script can still change directory
    // itself.
    std::string workDir = options.drive.empty() ? "/" : options.drive.string();

    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kColumns;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) fail("forkpty");
    if (pid_ == 0) {
        if (!stdoutPath.empty()) {
            int fd = ::open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // 126 marks a failed setup and 127 a failed execve, so a test sees a status the
            // harness chose rather than one from the program.
            if (fd < 0) ::_exit(126);
            ::dup2(fd, STDOUT_FILENO);
            ::close(fd);
        }
        if (!stderrPath.empty()) {
            int fd = ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) ::_exit(126);
            ::dup2(fd, STDERR_FILENO);
            ::close(fd);
        }
        if (::chdir(workDir.c_str()) != 0) ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    setCloexec(master_);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    emu_->master = master_;
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0) fail("pipe2");
    // Quiet is measured from launch until the first output arrives.
    lastOutput_ = Clock::now();
    pump_ = std::thread([this] { pumpLoop(); });
}

Session::~Session() {
    // A program still running is killed and given kDeadline for the pump to reap it before the
    // pump is stopped.
    if (!exited()) {
        ::kill(pid_, SIGKILL);
        waitExit(kDeadline);
    }
    char stop = 1;
    [[maybe_unused]] ssize_t ignored = ::write(stopPipe_[1], &stop, 1);
    pump_.join();
    // Reaps directly when the pump never recorded a status, so no zombie is left.
    if (!status_) ::waitpid(pid_, nullptr, 0);
    for (int fd : {master_, stopPipe_[0], stopPipe_[1]}) ::close(fd);
}

void Session::pumpLoop() {
    bool terminalOpen = true;
    char buffer[8192];
    // Reads whatever the terminal holds; false once the program's side is gone.
    auto drain = [&]() {
        for (;;) {
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) {
                std::lock_guard lock(mutex_);
                output_.append(buffer, static_cast<std::size_t>(n));
                vterm_input_write(emu_->vt, buffer, static_cast<std::size_t>(n));
                lastOutput_ = Clock::now();
                ++outputVersion_;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            changed_.notify_all();
            return n < 0 && errno == EAGAIN;
        }
    };
    for (;;) {
        pollfd fds[2] = {{stopPipe_[0], POLLIN, 0}, {terminalOpen ? master_ : -1, POLLIN, 0}};
        // A short timeout lets the loop notice the program's exit even while a grandchild
        // or a lingering descriptor keeps the terminal open.
        int ready = ::poll(fds, 2, 20);
        if (ready < 0 && errno != EINTR) return;
        if (fds[0].revents != 0) return;
        if (terminalOpen && fds[1].revents != 0) terminalOpen = drain();
        bool finished = false;
        {
            std::lock_guard lock(mutex_);
            finished = status_.has_value();
        }
        // Once the status is known the loop only waits for its stop byte.
        if (finished) continue;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // Drains before publishing the status, so a waiter that sees the exit can also read
            // all output present when it was reaped.
            if (terminalOpen) drain();
            terminalOpen = false;
            std::lock_guard lock(mutex_);
            // A death by SIGTERM (15) becomes 143, the 128 + signo that tests compare with.
            status_ = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        }
        // Notifies on every pass, about every 20 ms, so predicates that depend on the status or
        // the clock are checked again.
        changed_.notify_all();
    }
}

template <class Pred>
bool Session::waitUntil(std::chrono::milliseconds timeout, Pred pred) const {
    std::unique_lock lock(mutex_);
    // The predicate runs with the mutex held, so it may read emu_ and output_ directly but must
    // not call locking accessors.
    return changed_.wait_for(lock, timeout, pred);
}

void Session::type(std::string_view bytes) {
    writeAll(master_, bytes);
}

std::string Session::row(int r) const {
    return trimRight(at(r, 1, kColumns));
}

std::string Session::at(int r, int column, int length) const {
    std::lock_guard lock(mutex_);
    return emu_->text(r, column, length);
}

std::string Session::screenText() const {
    std::lock_guard lock(mutex_);
    std::string text;
    for (int r = 1; r <= kRows; ++r) text += trimRight(emu_->text(r, 1, kColumns)) + '\n';
    return text;
}

int Session::fg(int r, int column) const {
    std::lock_guard lock(mutex_);
    VTermScreenCell cell = emu_->cell(r, column);
    return cell.attrs.reverse ? emu_->pcColour(cell.bg, true) : emu_->pcColour(cell.fg, false);
}

int Session::bg(int r, int column) const {
    std::lock_guard lock(mutex_);
    VTermScreenCell cell = emu_->cell(r, column);
    return cell.attrs.reverse ? emu_->pcColour(cell.fg, false) : emu_->pcColour(cell.bg, true);
}

bool Session::cursorVisible() const {
    std::lock_guard lock(mutex_);
    return emu_->cursorVisible;
}

std::string Session::output() const {
    std::lock_guard lock(mutex_);
    return output_;
}

std::size_t Session::outputSize() const {
    std::lock_guard lock(mutex_);
    return output_.size();
}

bool Session::waitForTextAt(int r, int column, std::string_view text,
                            std::chrono::milliseconds timeout) const {
    return waitUntil(timeout,
                     [&] { return emu_->text(r, column, static_cast<int>(text.size())) == text; });
}

bool Session::waitForText(std::string_view text, std::chrono::milliseconds timeout) const {
    return waitUntil(timeout, [&] {
        for (int r = 1; r <= kRows; ++r) {
            // Each row is searched alone, so text split across a row end is not found.
            if (emu_->text(r, 1, kColumns).find(text) != std::string::npos) return true;
        }
        return false;
    });
}

bool Session::waitForOutput(std::string_view text, std::size_t from,
                            std::chrono::milliseconds timeout) const {
    return waitUntil(timeout, [&] {
        // from is a byte offset into the raw output, usually outputSize() taken before the action.
        return output_.size() > from && output_.find(text, from) != std::string::npos;
    });
}

bool Session::waitForQuiet(std::chrono::milliseconds quiet,
                           std::chrono::milliseconds timeout) const {
    Clock::time_point deadline = Clock::now() + timeout;
    std::unique_lock lock(mutex_);
    for (;;) {
        // Each new output moves calmAt: with quiet 200 ms and output at t, this returns at t + 200
        // ms unless more output arrives or the deadline passes first.
        Clock::time_point calmAt = lastOutput_ + quiet;
        Clock::time_point now = Clock::now();
        if (now >= calmAt) return true;
        if (now >= deadline) return false;
        changed_.wait_until(lock, std::min(calmAt, deadline));
    }
}

bool Session::waitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout) const {
    Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        // The version is read before pred runs, so output arriving during pred triggers a recheck
        // instead of a missed wake.
        std::uint64_t seen;
        {
            std::lock_guard lock(mutex_);
            seen = outputVersion_;
        }
        // pred runs without the mutex, so it may call the locking accessors; at the deadline this
        // returns false with no final check.
        if (pred()) return true;
        std::unique_lock lock(mutex_);
        if (!changed_.wait_until(lock, deadline, [&] { return outputVersion_ != seen; }))
            return false;
    }
}

void Session::signal(int signo) const {
    ::kill(pid_, signo);
}

std::optional<int> Session::waitExit(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // nullopt on timeout; a status already recorded returns at once.
    changed_.wait_for(lock, timeout, [&] { return status_.has_value(); });
    return status_;
}

bool Session::exited() const {
    std::lock_guard lock(mutex_);
    return status_.has_value();
}

}  // namespace orbctl::e2e
