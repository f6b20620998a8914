// The port is never shared: the serial tools' lock file, other programs holding the device,
// and a second instance against a first one that keeps closing and reopening the port.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "e2e/program_fixture.h"

namespace orbctl::e2e {
namespace {

namespace fs = std::filesystem;

const fs::path kLockDirectory = "/run/lock";

const std::regex kUnavailable(
    "Device unavailable in module ORBCTLC  at address [0-9A-F]{4}:[0-9A-F]{4}");

std::string tenColumns(long pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10ld\n", pid);
    return text;
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A program other than ours (sleep) with the device open as its standard input.
class OtherProgram {
  public:
    explicit OtherProgram(const std::string& device) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, device.c_str(), O_RDWR | O_NOCTTY, 0);
        char program[] = "/bin/sleep";
        char seconds[] = "60";
        char* argv[] = {program, seconds, nullptr};
        char* envp[] = {nullptr};
        if (posix_spawn(&pid_, program, &actions, nullptr, argv, envp) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~OtherProgram() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }
    // Waits until the program runs as sleep with the device open as fd 0; false at the
    // deadline. /proc offers nothing to wait on, so it is looked at every 10 ms.
    bool waitOpen(const std::string& device) const {
        const auto deadline = Clock::now() + kDeadline;
        for (;;) {
            std::error_code error;
            if (fs::read_symlink("/proc/" + std::to_string(pid_) + "/fd/0", error) == device &&
                fileText("/proc/" + std::to_string(pid_) + "/comm") == "sleep\n") {
                return true;
            }
            if (Clock::now() >= deadline) return false;
            ::usleep(10000);
        }
    }

  private:
    pid_t pid_ = -1;
};

class PortSharingTest : public ProgramTest {
  protected:
    void SetUp() override {
        if (::access(kLockDirectory.c_str(), W_OK) != 0) {
            GTEST_SKIP() << kLockDirectory << " is not writable here";
        }
        // minicom's name for /dev/pts/N: LCK..pts_N.
        std::string name = com1.path().substr(5);
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        lockFile = kLockDirectory / ("LCK.." + name);
        // The pseudo-terminal's number is ours now: a lock under it was left by an earlier
        // process that had the same number (one ended by SIGKILL in another test).
        std::error_code ignored;
        fs::remove(lockFile, ignored);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove(lockFile, ignored);
    }

    // Starts a second orbctlc with its output in files, chooses COM1 and expects the refusal;
    // gives its standard error.
    std::string refusedRun(const std::string& tag) {
        LaunchOptions o = options();
        o.stdoutFile = drive.path() / (tag + ".out");
        o.stderrFile = drive.path() / (tag + ".err");
        Session s(o);
        EXPECT_TRUE(s.waitForTextAt(13, 1, " WHICH COM: PORT ? ( 1 or 2 )")) << s.screenText();
        s.type("1");
        EXPECT_EQ(s.waitExit(), 1);
        std::string out = drive.read(tag + ".out").value_or("");
        EXPECT_TRUE(std::regex_search(out, kUnavailable)) << out;
        return drive.read(tag + ".err").value_or("");
    }

    fs::path lockFile;
};

TEST_F(PortSharingTest, LockFileOfALiveProcessRefusesThePortAndIsLeftAlone) {
    // The lock's owner need not have the device open where we can see it (another user's
    // process, or one between its lock and its open).
    OtherProgram lockOwner("/dev/null");
    // Named as sleep only once it runs as sleep.
    ASSERT_TRUE(lockOwner.waitOpen("/dev/null"));
    std::ofstream(lockFile) << tenColumns(lockOwner.pid());
    std::string err = refusedRun("locked");
    EXPECT_NE(err.find("held by process " + std::to_string(lockOwner.pid()) + " (sleep)"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(lockFile.string()), std::string::npos) << err;
    EXPECT_EQ(fileText(lockFile), tenColumns(lockOwner.pid()));
    EXPECT_EQ(com1.count(), 0u);
}

TEST_F(PortSharingTest, StaleLockIsRemovedAndOurLockHeldUntilTheEnd) {
    pid_t gone = 0;
    {
        OtherProgram dead("/dev/null");
        gone = dead.pid();
    }
    std::ofstream(lockFile) << tenColumns(gone);
    fs::last_write_time(lockFile, fs::file_time_type::clock::now() - std::chrono::minutes(1));

    auto s = launch();
    toMainMenu(*s);
    EXPECT_EQ(fileText(lockFile), tenColumns(s->pid()));
    s->type("x");
    ASSERT_TRUE(com1.waitForCount(10));
    EXPECT_EQ(fileText(lockFile), tenColumns(s->pid())) << "the lock must outlive the reopen";
    quit(*s);
    EXPECT_FALSE(fs::exists(lockFile));
    const std::string all = stream({kCatOnHex, kCatOnHex, kCatOffHex});
    EXPECT_EQ(hexOnceComplete(com1, all), all);
}

TEST_F(PortSharingTest, ProgramHoldingTheDeviceOpenRefusesItAndIsNamed) {
    OtherProgram rigctldLike(com1.path());
    ASSERT_TRUE(rigctldLike.waitOpen(com1.path()));
    std::string err = refusedRun("held");
    EXPECT_NE(err.find(com1.path() + ": the port is in use by another program (held by process " +
                       std::to_string(rigctldLike.pid()) + " (sleep))"),
              std::string::npos)
        << err;
    EXPECT_EQ(com1.count(), 0u);
    EXPECT_FALSE(fs::exists(lockFile)) << "a refused run leaves no lock behind";
}

TEST_F(PortSharingTest, SecondInstanceNeverGetsInWhileTheFirstReopensAgainAndAgain) {
    auto first = launch();
    toMainMenu(*first);
    std::size_t expected = 5;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // Every unrecognised key makes the first instance close and reopen the port; the
        // second one tries to get in meanwhile.
        first->type(std::string(30, 'x'));
        expected += 30 * 5;
        std::string err = refusedRun("second" + std::to_string(round));
        EXPECT_NE(err.find("(orbctlc)"), std::string::npos) << err;
        ASSERT_TRUE(com1.waitForCount(expected)) << com1.hex();
    }
    quit(*first);
    // Only the first instance's frames reached the line: CAT on per key, CAT off at the end.
    ASSERT_TRUE(com1.waitForCount(expected + 5)) << com1.hex();
    std::string hex = com1.hex();
    EXPECT_EQ(com1.count(), expected + 5);
    EXPECT_EQ(hex.substr(hex.size() - kCatOffHex.size()), kCatOffHex);
    EXPECT_EQ(hex.substr(0, hex.size() - kCatOffHex.size() - 1).find("80"), std::string::npos);
}

}  // namespace
}  // namespace orbctl::e2e
