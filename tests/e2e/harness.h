#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace orbctl::e2e {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Generous default for every wait: long enough for a loaded CI machine, short enough that
// a hang fails the test rather than the whole run.
inline constexpr std::chrono::milliseconds kDeadline = 5000ms;

// Key sequences as an xterm sends them.
namespace keys {
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kEscape = "\x1b";
inline constexpr std::string_view kBackspace = "\x7f";
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kF1 = "\x1bOP";
}  // namespace keys

// A temporary directory, removed with everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The bytes of a file in the directory; nullopt when it does not exist.
    std::optional<std::string> read(const std::string& name) const;
    void write(const std::string& name, std::string_view content) const;

  private:
    std::filesystem::path path_;
};

// One byte that arrived on the serial line, with the moment the test saw it.
struct SerialByte {
    std::uint8_t value;
    Clock::time_point at;
};

// A pseudo-terminal pair standing in for a serial port: the program opens the device side
// (path()); a reader thread collects every byte it writes, with its arrival time. The test
// keeps the device side open too, so the program's close and reopen never hang up the line.
class SerialLine {
  public:
    SerialLine();
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    const std::string& path() const { return path_; }
    // Every byte received so far.
    std::vector<SerialByte> received() const;
    std::size_t count() const;
    // The bytes received so far as upper-case hex pairs separated by blanks ("00 00 80").
    std::string hex() const;
    // The bytes from index `from` on, as hex().
    std::string hexFrom(std::size_t from) const;
    // Waits until at least n bytes have arrived in total; false at the deadline.
    bool waitForCount(std::size_t n, std::chrono::milliseconds timeout = kDeadline) const;
    // Waits until the bytes from index `from` on, as hexFrom() shows them, end with `tail`;
    // false at the deadline.
    bool waitForTail(std::string_view tail, std::size_t from = 0,
                     std::chrono::milliseconds timeout = kDeadline) const;

  private:
    void readLoop();

    std::string path_;
    int master_ = -1;
    int device_ = -1;
    int stopPipe_[2] = {-1, -1};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<SerialByte> bytes_;
    std::thread reader_;
};

// How to start the program.
struct LaunchOptions {
    std::filesystem::path program;
    // Command-line arguments after the program name.
    std::vector<std::string> args;
    // ORBCTL_COM1 (unset when empty).
    std::string com1;
    // ORBCTL_COM2 (unset when empty).
    std::string com2;
    // ORBCTL_DRIVE_A and ORBCTL_DRIVE_C (unset when empty).
    std::filesystem::path drive;
    // Start the clock at this local time ("2026-12-12 14:29:55") and let it run, through
    // libfaketime; the real clock when empty.
    std::string fakeTime;
    // Or the clock as this file says, in the same form (written with setFakeTime), read
    // afresh at every reading: writing the file anew sets the clock of the running program.
    // Used when fakeTime is empty.
    std::filesystem::path fakeTimeFile;
    // With a sped-up clock ("... x20"): let the monotonic clock run as fast too, so the
    // program's timed wake-ups keep their place in the faked time. With fakeTimeFile, a
    // clock set anew then moves the monotonic clock by as much (no system clock does).
    bool fakeMonotonic = false;
    // Standard output and error to these files instead of the terminal (when not empty).
    std::filesystem::path stdoutFile;
    std::filesystem::path stderrFile;
    // Further environment variables.
    std::vector<std::pair<std::string, std::string>> env;
};

// The real program running in an 80x25 xterm-like pseudo-terminal whose output a terminal
// emulator (libvterm) draws, so tests can read characters and colours of each cell.
// Rows and columns are 1-based.
class Session {
  public:
    explicit Session(const LaunchOptions& options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    pid_t pid() const { return pid_; }

    // Sends keys to the program as typed bytes.
    void type(std::string_view bytes);

    // Row text (UTF-8), trimmed of trailing blanks.
    std::string row(int r) const;
    // Text of a row from a column, of a length in cells.
    std::string at(int r, int column, int length) const;
    // The whole screen, one trimmed row per line.
    std::string screenText() const;
    // Colours of a cell as PC colour numbers (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5
    // magenta, 6 brown, 7 light grey, 8..15 their bright forms); -1 for the terminal's
    // default colour.
    int fg(int r, int column) const;
    int bg(int r, int column) const;
    bool cursorVisible() const;
    // Everything the program wrote to the terminal, raw.
    std::string output() const;
    std::size_t outputSize() const;

    // Waits until the text shows at (r, column); false at the deadline.
    bool waitForTextAt(int r, int column, std::string_view text,
                       std::chrono::milliseconds timeout = kDeadline) const;
    // Waits until the text shows anywhere on the screen; false at the deadline.
    bool waitForText(std::string_view text, std::chrono::milliseconds timeout = kDeadline) const;
    // Waits until the raw terminal output (from byte `from` on) contains the text.
    bool waitForOutput(std::string_view text, std::size_t from = 0,
                       std::chrono::milliseconds timeout = kDeadline) const;
    // Waits until the terminal output has been quiet for `quiet`; false at the deadline.
    bool waitForQuiet(std::chrono::milliseconds quiet = 300ms,
                      std::chrono::milliseconds timeout = kDeadline) const;

    // Waits until pred() holds, testing it each time the terminal output changes; pred
    // may read the screen. False at the deadline.
    bool waitFor(const std::function<bool()>& pred,
                 std::chrono::milliseconds timeout = kDeadline) const;

    void signal(int signo) const;
    // Waits for the program to end: its exit status, or 128 + the signal that ended it;
    // nullopt at the deadline.
    std::optional<int> waitExit(std::chrono::milliseconds timeout = kDeadline);
    bool exited() const;

  private:
    struct Emulator;
    void pumpLoop();
    template <class Pred>
    bool waitUntil(std::chrono::milliseconds timeout, Pred pred) const;

    pid_t pid_ = -1;
    int master_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::unique_ptr<Emulator> emu_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string output_;
    Clock::time_point lastOutput_;
    std::uint64_t outputVersion_ = 0;
    std::optional<int> status_;
    std::thread pump_;
};

// Writes a clock for LaunchOptions::fakeTimeFile ("2026-12-12 14:29:55 x20"): from the
// moment the program next reads it, its clock starts there and runs at that speed. The file
// is replaced whole, so the program never reads it half written.
void setFakeTime(const std::filesystem::path& file, const std::string& time);

// The path of libfaketime, or "" when it is not installed.
std::string fakeTimeLibrary();
// The address sanitizer's runtime library the program was built with, or "" when the build
// is not sanitized.
std::string sanitizerRuntime();

}  // namespace orbctl::e2e
