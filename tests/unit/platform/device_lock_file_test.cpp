/*
 * Tests DeviceLockFile. The checks cover the lock name it derives from a device path, the Taken,
 * Held and Unavailable outcomes of take, the takeover of stale locks, and release removing only a
 * lock the object still owns. Forked Sleeper children act as live, dead and zombie holders whose
 * numbers go into the lock file. Each test works in a fresh directory named after this process's
 * pid.
 */
#include "platform/device_lock_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace orbctl {
namespace {

namespace fs = std::filesystem;

TEST(DeviceLockFileName, IsTheNameBelowDevWithSlashesAsUnderscores) {
    struct Case {
        const char* device;
        const char* name;
    };
    for (const Case& c : {Case{"/dev/ttyUSB0", "LCK..ttyUSB0"}, Case{"/dev/ttyS1", "LCK..ttyS1"},
                          Case{"/dev/pts/7", "LCK..pts_7"}, Case{"/dev/ttyACM12", "LCK..ttyACM12"},
                          Case{"/tmp/rig/port", "LCK..port"}}) {
        SCOPED_TRACE(c.device);
        // Only the part after "/dev/" is kept, with slashes turned into underscores; a path
        // outside /dev keeps just its last component.
        EXPECT_EQ(DeviceLockFile::nameFor(c.device), c.name);
    }
}

// A child process that lives until the test ends it.
class Sleeper {
  public:
    Sleeper() {
        // The child blocks in pause until SIGKILL, giving a live process number the test controls;
        // _exit skips the parent's destructors in the child.
        pid_ = ::fork();
        if (pid_ == 0) {
            ::pause();
            ::_exit(0);
        }
    }
    ~Sleeper() { end(); }
    pid_t pid() const { return pid_; }
    // Ends the child and reaps it: its number then belongs to no process.
    void end() {
        // A failed fork leaves pid_ at -1. dieUnreaped does not set reaped_, so the destructor
        // still reaps that zombie.
        if (pid_ <= 0 || reaped_) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        reaped_ = true;
    }
    // Ends the child but leaves it unreaped until end(): a zombie that keeps its number.
    void dieUnreaped() {
        ::kill(pid_, SIGKILL);
        // WNOWAIT waits for the death but leaves the child waitable, so a zombie keeps its number
        // until end() reaps it.
        siginfo_t info{};
        ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
    }

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

class DeviceLockFileTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    std::string content() const {
        std::ifstream in(dir / "LCK..ttyUSB0", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void writeLock(const std::string& text) const {
        std::ofstream(dir / "LCK..ttyUSB0", std::ios::binary) << text;
    }
    static std::string tenColumns(long pid) {
        char text[16];
        // The number is right-aligned in ten columns: pid 4242 becomes six spaces, "4242" and a
        // newline, 11 bytes in all.
        std::snprintf(text, sizeof text, "%10ld\n", pid);
        return text;
    }
    // Only the lock file is left behind, no scratch file.
    std::size_t entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }

    // The pid in the name keeps parallel test processes out of each other's directories; TearDown
    // removes it whole.
    fs::path dir = fs::temp_directory_path() / ("orbctl-lock-" + std::to_string(::getpid()));
    const std::string device = "/dev/ttyUSB0";
};

TEST_F(DeviceLockFileTest, TakenLockHoldsOurNumberInTenColumnsUntilReleased) {
    DeviceLockFile lock;
    ASSERT_EQ(lock.take(dir, device), DeviceLockFile::Outcome::Taken);
    EXPECT_EQ(lock.path(), dir / "LCK..ttyUSB0");
    EXPECT_EQ(content(), tenColumns(::getpid()));
    EXPECT_EQ(entries(), 1u);
    lock.release();
    EXPECT_FALSE(fs::exists(lock.path()));
    // A second release, after the file is gone, does nothing visible.
    lock.release();
}

TEST_F(DeviceLockFileTest, LockOfALiveProcessIsLeftAloneAndNamesIt) {
    Sleeper other;
    writeLock(tenColumns(other.pid()));
    {
        DeviceLockFile lock;
        // The holder is alive, so take refuses and names it through holderPid. The block ends the
        // object before the file is checked, so its destruction must leave another holder's lock
        // alone.
        EXPECT_EQ(lock.take(dir, device), DeviceLockFile::Outcome::Held);
        EXPECT_EQ(lock.holderPid(), other.pid());
    }
    EXPECT_EQ(content(), tenColumns(other.pid())) << "a refused lock must stay as it was";
    EXPECT_EQ(entries(), 1u);
}

TEST_F(DeviceLockFileTest, StaleOrUnreadableLocksAreTakenOver) {
    Sleeper gone;
    gone.end();
    Sleeper zombie;
    zombie.dieUnreaped();
    // Four kinds of stale content: the pid of a reaped process, the pid of a zombie, text that is
    // no number, and an empty file.
    const std::string stale[] = {tenColumns(gone.pid()), tenColumns(zombie.pid()), "garbage\n", ""};
    for (const std::string& text : stale) {
        SCOPED_TRACE(testing::PrintToString(text));
        writeLock(text);
        // Old enough not to be a lock that another program is still writing.
        fs::last_write_time(dir / "LCK..ttyUSB0",
                            fs::file_time_type::clock::now() - std::chrono::minutes(1));
        DeviceLockFile lock;
        EXPECT_EQ(lock.take(dir, device), DeviceLockFile::Outcome::Taken);
        EXPECT_EQ(content(), tenColumns(::getpid()));
    }
}

TEST_F(DeviceLockFileTest, AnEmptyLockJustMadeIsHeld) {
    writeLock("");
    DeviceLockFile lock;
    // Unlike the aged empty file above, a fresh empty one may still be being written, so it is
    // held, with holder pid 0.
    EXPECT_EQ(lock.take(dir, device), DeviceLockFile::Outcome::Held);
    EXPECT_EQ(lock.holderPid(), 0);
}

TEST_F(DeviceLockFileTest, MissingDirectoryIsUnavailableAndSaysWhy) {
    DeviceLockFile lock;
    EXPECT_EQ(lock.take(dir / "missing", device), DeviceLockFile::Outcome::Unavailable);
    // problem() carries both the path and the system's error text.
    EXPECT_NE(lock.problem().find((dir / "missing").string()), std::string::npos) << lock.problem();
    EXPECT_NE(lock.problem().find("No such file"), std::string::npos) << lock.problem();
}

TEST_F(DeviceLockFileTest, ReleaseRemovesOnlyALockThisObjectMadeAndStillOwns) {
    DeviceLockFile first;
    ASSERT_EQ(first.take(dir, device), DeviceLockFile::Outcome::Taken);
    {
        // Our own number already there: taken, but not this object's to remove.
        DeviceLockFile again;
        // A lock already naming this process counts as Taken, but this object did not make it, so
        // leaving the block must keep the file.
        EXPECT_EQ(again.take(dir, device), DeviceLockFile::Outcome::Taken);
    }
    EXPECT_EQ(content(), tenColumns(::getpid()));

    // Another program took the lock over meanwhile: its lock stays.
    Sleeper other;
    writeLock(tenColumns(other.pid()));
    // The file now names the sleeper, so release leaves it as it is.
    first.release();
    EXPECT_EQ(content(), tenColumns(other.pid()));
}

}  // namespace
}  // namespace orbctl
