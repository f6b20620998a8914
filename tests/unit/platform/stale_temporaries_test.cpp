/*
 * Checks that temporaryPattern names a mkstemp-style file beside the target, made of a dot, the
 * target name, this pid and six X's. removeStaleTemporaries must delete only regular files of
 * exactly that shape whose pid has ended. A save through DirectoryFiles must clear such leftovers,
 * and a missing directory is not an error.
 */
#include "platform/stale_temporaries.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/directory_files.h"
#include "support/fixed_drive.h"

namespace orbctl {
namespace {

// The pid of a process that has ended.
pid_t deadPid() {
    // The child exits at once, and waitpid reaps it, so the returned pid no longer names a running
    // process.
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

class StaleTemporariesTest : public ::testing::Test {
  protected:
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void touch(const std::string& name) const { std::ofstream(dir / name) << "x"; }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir / name); }

    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("orbctl-stale-" + std::to_string(::getpid()));
    std::filesystem::path target = dir / "SATDATA.DAT";
};

TEST_F(StaleTemporariesTest, PatternNamesTheTargetAndThisProcess) {
    EXPECT_EQ(temporaryPattern(target),
              (dir / (".SATDATA.DAT." + std::to_string(::getpid()) + ".XXXXXX")).string());
}

TEST_F(StaleTemporariesTest, OnlyTemporariesOfDeadWritersGo) {
    const std::string dead = std::to_string(deadPid());
    // The parent is alive for the whole test and is not this process, so its temporaries must
    // survive.
    const std::string live = std::to_string(::getppid());
    const std::string self = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool removed;
    };
    // The suffix must be exactly six letters or digits: five, seven or one with '-' is kept. A
    // stray character before the pid, another target, or no leading dot also keeps the file.
    const Case cases[] = {
        {".SATDATA.DAT." + dead + ".a1B2c3", true},   {".SATDATA.DAT." + live + ".a1B2c3", false},
        {".SATDATA.DAT." + self + ".a1B2c3", false},  {".SATDATA.DAT." + dead + ".a1B2c", false},
        {".SATDATA.DAT." + dead + ".a1B2c3d", false}, {".SATDATA.DAT." + dead + ".a1-2c3", false},
        {".SATDATA.DAT.x" + dead + ".a1B2c3", false}, {".SATDATA.DAT.a1B2c3", false},
        {".OTHER.DAT." + dead + ".a1B2c3", false},    {"SATDATA.DAT", false},
        {"SATDATA.DAT." + dead + ".a1B2c3", false},
    };
    for (const Case& c : cases) touch(c.name);
    // A directory of that name is nobody's temporary file.
    const std::string directory = ".SATDATA.DAT." + dead + ".dir123";
    std::filesystem::create_directory(dir / directory);

    removeStaleTemporaries(target);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exists(c.name), !c.removed);
    }
    EXPECT_TRUE(exists(directory));
}

// A drive whose letters all lead to the test's directory.
class DirectoryDrive : public DataDrive {
  public:
    explicit DirectoryDrive(std::filesystem::path dir) : dir_(std::move(dir)) {}
    std::optional<std::filesystem::path> directoryFor(char) const override { return dir_; }

  private:
    std::filesystem::path dir_;
};

// The stale file is left by a pid that has ended; after replaceFile writes the data, neither it
// nor the save's own temporary may remain beside SATDATA.DAT.
TEST_F(StaleTemporariesTest, ASaveClearsWhatACrashedSaveLeftAndLeavesOnlyTheFile) {
    const std::string stale = ".SATDATA.DAT." + std::to_string(deadPid()) + ".Qw3rTy";
    touch(stale);
    testing::FixedDrive drive(dir);
    DirectoryFiles files(drive);
    files.replaceFile("C:SATDATA.DAT", "\"AO-91\"\r\n");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"SATDATA.DAT"});
}

// The directory is never created, so the sweep must handle its absence without throwing.
TEST_F(StaleTemporariesTest, AMissingDirectoryIsNoError) {
    EXPECT_NO_THROW(removeStaleTemporaries(dir / "missing" / "SATDATA.DAT"));
}

}  // namespace
}  // namespace orbctl
