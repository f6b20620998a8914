/*
 * Tests the termios serial adapter against a pseudo-terminal: bytes pass unaltered, the port gets
 * its fixed line settings, failures map to numbered run errors, and the adapter's claim holds from
 * the first open until releaseClaim or destruction. The claim is a lock file in a per-process
 * directory plus TIOCEXCL on the line, and it outlives close so a reopen cannot be taken by
 * another process. Helper classes fork child processes that hold the device, to check that other
 * users are found and named by pid. A second fixture checks the port trace file that records each
 * open, write and close.
 */
#include "platform/termios_serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/run_error.h"
#include "platform/port_trace.h"

namespace orbctl {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A pseudo-terminal pair standing in for the serial line: the adapter opens the device side
// by path, the test reads what arrives on the other side.
class PtyLine {
  public:
    PtyLine() {
        int device = -1;
        char name[128];
        // openpty hands back both descriptors and writes the device side's path into name, which
        // is what the adapter later opens; 128 bytes leaves room for a /dev/pts/<n> path.
        if (openpty(&master_, &device, name, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty");
        path_ = name;
        // Keep the device side open so that the adapter's close never hangs up the line.
        device_ = device;
    }
    ~PtyLine() {
        if (master_ >= 0) ::close(master_);
        if (device_ >= 0) ::close(device_);
    }
    const std::string& path() const { return path_; }
    // Whether the line refuses further opens by unprivileged users (TIOCEXCL).
    bool exclusive() const {
        int flag = 0;
        // A failing ioctl counts as not exclusive, so the expectation tests catch a missing flag
        // and an unreadable one alike.
        return ioctl(device_, TIOCGEXCL, &flag) == 0 && flag != 0;
    }
    void closeOtherSide() {
        ::close(master_);
        // Resetting to -1 keeps the destructor from closing the descriptor a second time.
        master_ = -1;
    }
    int master() const { return master_; }
    // Everything that has arrived so far: reads until the line stays quiet for a moment.
    Bytes received() {
        Bytes bytes;
        pollfd ready{master_, POLLIN, 0};
        // A 100 ms wait with nothing arriving ends the read, so each call collects one burst of
        // output and never blocks for ever.
        while (poll(&ready, 1, 100) > 0 && (ready.revents & POLLIN)) {
            std::uint8_t chunk[256];
            ssize_t count = ::read(master_, chunk, sizeof chunk);
            // Zero or an error, such as after the other side hangs up, ends the loop with what has
            // arrived so far.
            if (count <= 0) break;
            bytes.insert(bytes.end(), chunk, chunk + count);
        }
        return bytes;
    }

  private:
    int master_ = -1;
    int device_ = -1;
    std::string path_;
};

Settings settingsFor(const std::string& com1) {
    Settings settings;
    settings.com1Device = com1;
    // Both ports point at the same path, so whichever port number is opened reaches the test line.
    settings.com2Device = com1;
    return settings;
}

int errorNumberOf(const std::function<void()>& action, std::string* detail = nullptr) {
    try {
        action();
    } catch (const RunError& error) {
        if (detail != nullptr) *detail = error.detail();
        return error.number();
    }
    // Only RunError is caught; any other exception leaves the helper and fails the test. Without
    // an error, detail is left as it was.
    return 0;
}

// The enum is turned into the plain number that RunError::number() reports, so the two compare
// directly.
constexpr int kDeviceUnavailable = static_cast<int>(ErrorCode::DeviceUnavailable);

// A private lock file directory, so that tests neither see nor leave locks in /run/lock.
struct LockDir {
    LockDir() { std::filesystem::create_directories(path); }
    ~LockDir() { std::filesystem::remove_all(path); }
    // The process id in the name keeps test processes running side by side from sharing locks.
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("orbctl-locks-" + std::to_string(::getpid()));
};

class TermiosSerialTest : public ::testing::Test {
  protected:
    PtyLine line;
    LockDir locks;
    // Members are built in declaration order, so the line and the lock directory exist before the
    // adapter takes their paths; moving this member above them would hand it an empty path.
    TermiosSerialDevice device{settingsFor(line.path()), locks.path};
};

TEST_F(TermiosSerialTest, BytesPassUnchangedAndCloseSendsNothing) {
    // The frame is spread over the byte range, so any translation, dropped byte or extra byte from
    // the line discipline shows up as a mismatch.
    const Bytes frame = {0x0D, 0x0A, 0x1A, 0x80, 0xFF, 0x00, 0x11, 0x13, 0x7F, 0x03};
    device.open(1);
    device.write(frame);
    device.close();
    // Equality with the frame alone also shows that close added no bytes of its own.
    EXPECT_EQ(line.received(), frame);
    EXPECT_FALSE(device.isOpen());
}

TEST_F(TermiosSerialTest, OpenSetsRaw4800Baud8N2WithoutFlowControl) {
    device.open(1);
    // Terminal attributes belong to the line, not to a descriptor, so a second descriptor reads
    // back what the adapter set.
    int probe = ::open(line.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(probe, 0);
    termios settings{};
    ASSERT_EQ(tcgetattr(probe, &settings), 0);
    ::close(probe);
    EXPECT_EQ(cfgetospeed(&settings), static_cast<speed_t>(B4800));
    EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(settings.c_cflag & (PARENB | CRTSCTS), 0u);
    // CSTOPB set means two stop bits; CLOCAL makes the port ignore modem control lines.
    EXPECT_NE(settings.c_cflag & CSTOPB, 0u);
    EXPECT_NE(settings.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(settings.c_oflag & OPOST, 0u);
}

TEST_F(TermiosSerialTest, MissingDeviceIsUnavailableAndNamesThePath) {
    const std::string missing = "/dev/pts/orbctl-no-such-port";
    TermiosSerialDevice absent{settingsFor(missing), locks.path};
    std::string detail;
    EXPECT_EQ(errorNumberOf([&] { absent.open(1); }, &detail), kDeviceUnavailable);
    EXPECT_NE(detail.find(missing), std::string::npos);
    // The detail carries the system's error text as well as the path.
    EXPECT_NE(detail.find("No such file"), std::string::npos);
    EXPECT_FALSE(absent.isOpen());
}

TEST_F(TermiosSerialTest, NonTerminalIsUnavailable) {
    TermiosSerialDevice notAPort{settingsFor("/dev/null"), locks.path};
    // /dev/null opens fine but is no terminal, and this too is reported as unavailable.
    EXPECT_EQ(errorNumberOf([&] { notAPort.open(1); }), kDeviceUnavailable);
}

TEST_F(TermiosSerialTest, ClaimKeepsOthersOutAcrossReopenUntilDestroyed) {
    device.open(1);
    {
        TermiosSerialDevice second{settingsFor(line.path()), locks.path};
        std::string detail;
        EXPECT_EQ(errorNumberOf([&] { second.open(1); }, &detail), kDeviceUnavailable);
        EXPECT_NE(detail.find("in use"), std::string::npos) << detail;
        EXPECT_NE(detail.find(line.path()), std::string::npos) << detail;
    }
    // The first adapter can still write while the second is refused.
    device.write(Bytes{0x00, 0x00, 0x00, 0x00, 0x00});

    device.close();
    {
        TermiosSerialDevice second{settingsFor(line.path()), locks.path};
        EXPECT_EQ(errorNumberOf([&] { second.open(1); }), kDeviceUnavailable)
            << "the claim must outlive the close";
    }
    device.open(1);
    device.write(Bytes{0x80, 0x80, 0x80, 0x80, 0x80});
    // Both writes arrive in order, so the close and reopen in between neither dropped nor added
    // bytes.
    EXPECT_EQ(line.received(), (Bytes{0, 0, 0, 0, 0, 0x80, 0x80, 0x80, 0x80, 0x80}));

    // Only after the claim is given up may another adapter take the port.
    device.releaseClaim();
    TermiosSerialDevice next{settingsFor(line.path()), locks.path};
    EXPECT_NO_THROW(next.open(1));
}

TEST_F(TermiosSerialTest, LineIsExclusiveWhileClaimedAndFreeAfterwards) {
    {
        TermiosSerialDevice first{settingsFor(line.path()), locks.path};
        EXPECT_FALSE(line.exclusive());
        first.open(1);
        EXPECT_TRUE(line.exclusive());
        first.close();
        EXPECT_TRUE(line.exclusive()) << "the claim must outlive the close";
        first.open(1);
        EXPECT_TRUE(line.exclusive());
    }
    // Leaving the scope destroyed the first adapter, and its destructor cleared the exclusive
    // flag, so the fixture adapter can open the line.
    EXPECT_FALSE(line.exclusive());
    device.open(1);
    device.write(Bytes{0x01});
    EXPECT_EQ(line.received(), Bytes{0x01});
}

TEST_F(TermiosSerialTest, WriteAfterTheLineVanishedIsDeviceIoError) {
    device.open(1);
    // With the master closed, writes on the device side fail, which the adapter must report as a
    // device I/O error that names the path.
    line.closeOtherSide();
    const Bytes frame = {0x80, 0x80, 0x80, 0x80, 0x80};
    std::string detail;
    EXPECT_EQ(errorNumberOf([&] { device.write(frame); }, &detail),
              static_cast<int>(ErrorCode::DeviceIoError));
    EXPECT_NE(detail.find(line.path()), std::string::npos) << detail;
    // Closing after a failed write must still succeed, so the adapter can be shut down cleanly
    // after the line vanishes.
    EXPECT_NO_THROW(device.close());
}

TEST_F(TermiosSerialTest, ByteGapStillDeliversEveryByteInOrder) {
    Settings settings = settingsFor(line.path());
    settings.byteGapMs = 2;
    // The fixture adapter gives up its claim before a second adapter is built on the same line.
    device.releaseClaim();
    TermiosSerialDevice gapped{settings, locks.path};
    gapped.open(1);
    gapped.write(Bytes{0x14, 0x58, 0x50, 0x00, 0x01});
    // With a 2 ms pause between bytes, all five bytes still arrive whole and in order.
    EXPECT_EQ(line.received(), (Bytes{0x14, 0x58, 0x50, 0x00, 0x01}));
}

// The lock file LCK..pts_<n> of the pseudo-terminal /dev/pts/<n>.
std::filesystem::path lockFileOf(const LockDir& locks, const std::string& pts) {
    // Only the last path part is used, so a line at /dev/pts/3 has the lock file LCK..pts_3.
    return locks.path / ("LCK..pts_" + std::filesystem::path(pts).filename().string());
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(TermiosSerialTest, LockFileOfTheDeviceBehindALinkIsHeldForTheWholeClaim) {
    const std::filesystem::path link = locks.path / "by-id-link";
    std::filesystem::create_symlink(line.path(), link);
    // The lock is named after the path the link points to, not after the link, so both names of
    // the port meet on one lock.
    const std::filesystem::path lock = lockFileOf(locks, line.path());
    TermiosSerialDevice linked{settingsFor(link.string()), locks.path};
    linked.open(1);
    char expected[16];
    // The lock holds the pid right-aligned in ten columns and a newline, eleven characters in all.
    std::snprintf(expected, sizeof expected, "%10ld\n", static_cast<long>(::getpid()));
    EXPECT_EQ(fileText(lock), expected);
    linked.close();
    EXPECT_TRUE(std::filesystem::exists(lock)) << "the claim must outlive the close";

    // The device under its own name is the same port.
    std::string detail;
    EXPECT_EQ(errorNumberOf([&] { device.open(1); }, &detail), kDeviceUnavailable);
    // Refusing an open must not remove a lock that another adapter holds.
    EXPECT_TRUE(std::filesystem::exists(lock)) << "a refused open must leave the lock alone";

    linked.releaseClaim();
    // releaseClaim removes the lock file.
    EXPECT_FALSE(std::filesystem::exists(lock));
}

// A child process that has the device open, and optionally the master side as well.
class DeviceHolder {
  public:
    DeviceHolder(PtyLine& line, bool keepMaster) {
        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            // The child inherits the parent's descriptors; closing its copy of the master makes it
            // an outside user of the device only.
            if (!keepMaster) ::close(line.master());
            int fd = ::open(line.path().c_str(), O_RDWR | O_NOCTTY);
            char sign = fd >= 0 ? 'y' : 'n';
            // One byte over the pipe tells the parent whether the open worked; the child then
            // waits in pause until it is killed.
            [[maybe_unused]] ssize_t ignored = ::write(ready[1], &sign, 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char sign = 0;
        // The parent blocks here until the child has reported, so the test goes on only once the
        // device really is open elsewhere.
        [[maybe_unused]] ssize_t ignored = ::read(ready[0], &sign, 1);
        ::close(ready[0]);
        // Throwing before the constructor completes skips the destructor, so a child that failed
        // to open is left waiting.
        if (sign != 'y') throw std::runtime_error("the holder could not open the device");
    }
    ~DeviceHolder() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
};

TEST_F(TermiosSerialTest, DeviceOpenElsewhereIsRefusedUnlessTheHolderHasTheMasterToo) {
    {
        DeviceHolder rigTool(line, false);
        std::string detail;
        EXPECT_EQ(errorNumberOf([&] { device.open(1); }, &detail), kDeviceUnavailable);
        // The refusal names the pid of the process that has the device open.
        EXPECT_NE(detail.find("held by process " + std::to_string(rigTool.pid())),
                  std::string::npos)
            << detail;
        // A refused open leaves no lock file of its own behind.
        EXPECT_FALSE(std::filesystem::exists(lockFileOf(locks, line.path())));
    }
    {
        DeviceHolder virtualRig(line, true);
        // A process that holds the master side as well counts as the other end of the line, not as
        // a rival user, so the open goes ahead.
        EXPECT_NO_THROW(device.open(1));
        device.write(Bytes{0x00});
        EXPECT_EQ(line.received(), Bytes{0x00});
    }
}

TEST_F(TermiosSerialTest, SomeoneOpeningThePortWhileClaimedIsFoundAtTheNextReopen) {
    device.open(1);
    device.close();
    // The intruder opens the device after the first open and close, while the claim still stands.
    DeviceHolder intruder(line, false);
    std::string detail;
    // The check for other users runs on every open, not only on the first, so the reopen finds the
    // intruder and names its pid.
    EXPECT_EQ(errorNumberOf([&] { device.open(1); }, &detail), kDeviceUnavailable);
    EXPECT_NE(detail.find(std::to_string(intruder.pid())), std::string::npos) << detail;
}

TEST_F(TermiosSerialTest, LockFileOfALiveProcessRefusesThePortNamingIt) {
    // The holder keeps the master, which on its own would be accepted, so the refusal can only
    // come from the lock file.
    DeviceHolder other(line, true);
    char text[16];
    std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(other.pid()));
    std::ofstream(lockFileOf(locks, line.path())) << text;
    std::string detail;
    EXPECT_EQ(errorNumberOf([&] { device.open(1); }, &detail), kDeviceUnavailable);
    EXPECT_NE(detail.find("held by process " + std::to_string(other.pid())), std::string::npos)
        << detail;
    // The detail names both the pid and the lock file's path.
    EXPECT_NE(detail.find(lockFileOf(locks, line.path()).string()), std::string::npos) << detail;
    EXPECT_FALSE(device.isOpen());
    // The foreign lock file is left exactly as written.
    EXPECT_EQ(fileText(lockFileOf(locks, line.path())), text);
}

class TraceTest : public ::testing::Test {
  protected:
    // Removing the directory after each test keeps trace files from leaking into later runs.
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::vector<std::string> traceLines() {
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string text; std::getline(in, text);) lines.push_back(text);
        return lines;
    }
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("orbctl-trace-" + std::to_string(::getpid()));
    std::filesystem::path file = dir / "port.log";
    PtyLine line;
    LockDir locks;
};

TEST_F(TraceTest, EachPortEventIsOneTimestampedLine) {
    std::filesystem::create_directories(dir);
    Settings settings = settingsFor(line.path());
    settings.trace = file;
    {
        // The adapter lives in its own scope so that its destructor runs, and the trace is
        // finished, before the file is read.
        TermiosSerialDevice device{settings, locks.path};
        device.open(1);
        device.write(Bytes{0x00, 0x00, 0x00, 0x00, 0x00});
        device.write(Bytes{0x14, 0x58, 0x50, 0x00, 0x01});
        device.close();
    }
    const std::vector<std::string> expected = {"open " + line.path(), "write 00 00 00 00 00",
                                               "write 14 58 50 00 01", "close"};
    auto lines = traceLines();
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        // "YYYY-MM-DD HH:MM:SS.mmm " then the event.
        ASSERT_GT(lines[i].size(), 24u);
        EXPECT_EQ(lines[i][4], '-');
        // Index 4 is the dash after the year and index 19 the dot before the milliseconds; the
        // event text starts at index 24.
        EXPECT_EQ(lines[i][19], '.');
        EXPECT_EQ(lines[i].substr(24), expected[i]);
    }
}

TEST_F(TraceTest, WithoutALockDirectoryThePortOpensAndTheTraceSaysSo) {
    std::filesystem::create_directories(dir);
    Settings settings = settingsFor(line.path());
    settings.trace = file;
    {
        // The lock directory does not exist, yet the port still opens and the write still arrives;
        // the trace starts with a note that quotes the system's error text.
        TermiosSerialDevice device{settings, dir / "no-lock-directory"};
        device.open(1);
        device.write(Bytes{0x80});
    }
    EXPECT_EQ(line.received(), Bytes{0x80});
    auto lines = traceLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].substr(24), "note no lock file for " + line.path() + ": " +
                                       (dir / "no-lock-directory").string() +
                                       ": No such file or directory");
}

TEST_F(TraceTest, UnopenableTraceFileIsASettingsError) {
    Settings settings = settingsFor(line.path());
    settings.trace = dir / "missing-directory" / "port.log";
    try {
        // The trace file is opened when the adapter is built, so a bad path fails at construction,
        // before any open.
        TermiosSerialDevice device{settings};
        ADD_FAILURE() << "no error";
    } catch (const SettingsError& error) {
        // The message names the ORBCTL_TRACE= setting and gives the system's error text.
        EXPECT_NE(std::string(error.what()).find("ORBCTL_TRACE="), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("No such file"), std::string::npos);
    }
}

// Anything but a regular file is refused at once: a FIFO, with a reader or without, would
// otherwise block the start (or every frame) for ever.
TEST_F(TraceTest, OnlyARegularFileIsATrace) {
    std::filesystem::create_directories(dir);
    const std::filesystem::path fifo = dir / "trace.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::filesystem::path path;
        bool withReader;
    };
    const Case cases[] = {
        {"FIFO without a reader", fifo, false},
        {"FIFO with a reader", fifo, true},
        {"character device", "/dev/null", false},
        {"directory", dir, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reader is opened without blocking, since a blocking open of a FIFO would wait for a
        // writer and hang the test.
        int reader = c.withReader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        try {
            // PortTrace is built on its own, so the check does not depend on an adapter.
            PortTrace trace{c.path};
            ADD_FAILURE() << "accepted";
        } catch (const SettingsError& error) {
            EXPECT_NE(std::string(error.what()).find("ORBCTL_TRACE=" + c.path.string()),
                      std::string::npos);
            EXPECT_NE(std::string(error.what()).find("not a regular file"), std::string::npos);
        }
        if (reader >= 0) ::close(reader);
    }
}

}  // namespace
}  // namespace orbctl
