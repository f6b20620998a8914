#include "platform/directory_files.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/fixed_drive.h"
#include "support/temp_drive.h"

namespace orbctl {
namespace {

using testing::FixedDrive;

using testing::TempDrive;

const char* const kDefaultLine = "\"NOSAT\",\"OFF\",\"FM\",145.5,\"FM\",434.1,\"9999\"\r\n";
// A read limit beyond every file of these tests.
constexpr std::size_t kWhole = 1 << 20;

using testing::errorOf;

std::vector<std::string> entries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class DirectoryFilesTest : public ::testing::Test, public Trace {
  protected:
    void note(const std::string& text) override { notes.push_back(text); }

    TempDrive drive;
    std::vector<std::string> notes;
    DirectoryFiles files{drive, this};
};

TEST_F(DirectoryFilesTest, NamesIgnoreLetterCase) {
    drive.write("satdata.dat", kDefaultLine);
    ::chmod((drive.path() / "satdata.dat").c_str(), 0640);
    EXPECT_EQ(files.readFile("C:SATDATA.DAT", kWhole), kDefaultLine);

    // Rewriting keeps the name and the permissions the file had on disk.
    files.replaceFile("c:SatData.Dat", "\"NEW\"\r\n");
    EXPECT_EQ(entries(drive.path()), std::vector<std::string>{"satdata.dat"});
    EXPECT_EQ(drive.read("satdata.dat"), "\"NEW\"\r\n");
    struct stat st {};
    ASSERT_EQ(::stat((drive.path() / "satdata.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A new file is created under the upper-case name.
    files.replaceFile("c:other.dat", "");
    EXPECT_EQ(entries(drive.path()), (std::vector<std::string>{"OTHER.DAT", "satdata.dat"}));
    EXPECT_EQ(drive.read("OTHER.DAT"), "");
    // A directory inside the name is found ignoring case, too.
    std::filesystem::create_directory(drive.path() / "Sub");
    drive.write("Sub/inner.dat", "\"IN\"\r\n");
    EXPECT_EQ(files.readFile("C:\\SUB\\INNER.DAT", kWhole), "\"IN\"\r\n");
    EXPECT_TRUE(notes.empty());
}

// With both spellings on disk, the reading name and the writing name must reach one file,
// or a save would seem lost on the next load.
TEST_F(DirectoryFilesTest, BothSpellingsPresentReadAndWriteTheSameFile) {
    drive.write("satdata.dat", "lower");
    drive.write("SATDATA.DAT", "upper");
    for (const char* name : {"c:satdata.dat", "C:SATDATA.DAT", "C:SatData.dat"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(files.readFile(name, kWhole), "upper");
    }
    files.replaceFile("c:satdata.dat", "saved");
    EXPECT_EQ(files.readFile("C:SATDATA.DAT", kWhole), "saved");
    EXPECT_EQ(drive.read("satdata.dat"), "lower");
    ASSERT_EQ(notes.size(), 5u);
    EXPECT_EQ(notes[0],
              "file c:satdata.dat: spellings on disk SATDATA.DAT satdata.dat; using "
              "SATDATA.DAT");
}

TEST_F(DirectoryFilesTest, NameErrors) {
    std::filesystem::create_directory(drive.path() / "Sub");
    drive.write("F.DAT", "1\r\n");
    struct ErrorCase {
        const char* name;
        std::function<void()> operation;
        int number;
    };
    const ErrorCase cases[] = {
        {"missing file", [&] { files.readFile("C:MISSING.DAT", kWhole); }, 53},
        {"missing directory (read)", [&] { files.readFile("C:NODIR\\X.DAT", kWhole); }, 76},
        {"missing directory (write)", [&] { files.replaceFile("C:NODIR\\X.DAT", ""); }, 76},
        {"file used as a directory", [&] { files.readFile("C:F.DAT\\X.DAT", kWhole); }, 76},
        {"directory as file (read)", [&] { files.readFile("C:SUB", kWhole); }, 75},
        {"directory as file (write)", [&] { files.replaceFile("C:sub", ""); }, 75},
        {"wildcard in name", [&] { files.replaceFile("C:A*.DAT", ""); }, 64},
        {"drive alone", [&] { files.readFile("C:", kWhole); }, 64},
        {"bad drive letter", [&] { files.readFile("1:F.DAT", kWhole); }, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(c.operation), c.number);
    }
    EXPECT_EQ(entries(drive.path()), (std::vector<std::string>{"F.DAT", "Sub"}));
}

// The system's errors as the program reports them. Tests run as root, where permissions
// stop nothing, so the mapping is checked as a table.
TEST(FileErrorMapping, OpenAndDataErrors) {
    struct MappingCase {
        int err;
        FileAccess access;
        ErrorCode code;
    };
    const MappingCase opens[] = {
        {EACCES, FileAccess::Read, ErrorCode::PathFileAccessError},
        {EACCES, FileAccess::Write, ErrorCode::PermissionDenied},
        {EROFS, FileAccess::Write, ErrorCode::PermissionDenied},
        {EBUSY, FileAccess::Read, ErrorCode::PermissionDenied},
        {ETXTBSY, FileAccess::Write, ErrorCode::PermissionDenied},
        {ENOENT, FileAccess::Read, ErrorCode::PathNotFound},
        {ENOTDIR, FileAccess::Write, ErrorCode::PathNotFound},
        {EMFILE, FileAccess::Read, ErrorCode::TooManyFiles},
        {ENAMETOOLONG, FileAccess::Read, ErrorCode::BadFileName},
        {EISDIR, FileAccess::Write, ErrorCode::PathFileAccessError},
        {ENOMEDIUM, FileAccess::Read, ErrorCode::DiskNotReady},
    };
    for (const auto& c : opens) {
        SCOPED_TRACE(c.err);
        EXPECT_EQ(openErrorFor(c.err, c.access), c.code);
    }
    const std::pair<int, ErrorCode> data[] = {
        {ENOSPC, ErrorCode::DiskFull},        {EDQUOT, ErrorCode::DiskFull},
        {EFBIG, ErrorCode::DiskFull},         {EMEDIUMTYPE, ErrorCode::DiskMediaError},
        {EROFS, ErrorCode::PermissionDenied}, {EIO, ErrorCode::DeviceIoError},
    };
    for (const auto& [err, code] : data) {
        SCOPED_TRACE(err);
        EXPECT_EQ(dataErrorFor(err), code);
    }
}

TEST(DirectoryFilesDriveTest, MissingDriveDirectoryAndDetailText) {
    FixedDrive drive("/nonexistent-orbctl-drive");
    DirectoryFiles files(drive);
    std::string detail;
    EXPECT_EQ(errorOf([&] { files.readFile("C:SATDATA.DAT", kWhole); }, &detail), 76);
    EXPECT_NE(detail.find("/nonexistent-orbctl-drive"), std::string::npos) << detail;
    EXPECT_NE(detail.find("No such file or directory"), std::string::npos) << detail;
    EXPECT_EQ(errorOf([&] { files.replaceFile("C:SATDATA.DAT", ""); }), 76);
}

TEST(DirectoryFilesDriveTest, MissingFileDetailNamesThePath) {
    TempDrive drive;
    DirectoryFiles files(drive);
    std::string detail;
    EXPECT_EQ(errorOf([&] { files.readFile("C:SATDATA.DAT", kWhole); }, &detail), 53);
    EXPECT_NE(detail.find((drive.path() / "SATDATA.DAT").string()), std::string::npos) << detail;
}

// A replacement that runs into a file-size limit part way: the error is "Disk full" and the
// old file stays whole, with no temporary left behind.
TEST(DirectoryFilesCutOffTest, ReplacementCutOffLeavesOldFileWhole) {
    // With a second link the file is rewritten in place: its room is claimed before a byte
    // of it changes.
    for (bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "rewritten in place" : "replaced");
        TempDrive drive;
        drive.write("SATDATA.DAT", kDefaultLine);
        if (linked) {
            std::filesystem::create_hard_link(drive.path() / "SATDATA.DAT",
                                              drive.path() / "LINK.DAT");
        }
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{60, 60};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            DirectoryFiles files(drive);
            ::_exit(errorOf([&] { files.replaceFile("C:SATDATA.DAT", std::string(1000, 'x')); }));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 61);
        EXPECT_EQ(drive.read("SATDATA.DAT"), kDefaultLine);
        EXPECT_EQ(entries(drive.path()), linked
                                             ? (std::vector<std::string>{"LINK.DAT", "SATDATA.DAT"})
                                             : std::vector<std::string>{"SATDATA.DAT"});
    }
}

// Anything but a regular file under the data file's name is refused at once with "Path/File
// access error", and left as it is: an open of a FIFO would wait for a writer for ever,
// and a device is no data file.
TEST_F(DirectoryFilesTest, OnlyRegularFilesAreReadOrWritten) {
    const struct {
        const char* kind;
        std::function<void(const std::filesystem::path&)> make;
    } kinds[] = {
        {"FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }},
        {"link to /dev/zero",
         [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"link to /dev/null",
         [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/null", p); }},
        {"directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
    };
    const std::filesystem::path path = drive.path() / "SATDATA.DAT";
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        k.make(path);
        std::string detail;
        EXPECT_EQ(errorOf([&] { files.readFile("c:satdata.dat", kWhole); }, &detail), 75);
        EXPECT_NE(detail.find("SATDATA.DAT"), std::string::npos) << detail;
        EXPECT_EQ(errorOf([&] { files.replaceFile("C:SATDATA.DAT", kDefaultLine); }), 75);
        EXPECT_EQ(errorOf([&] { files.replaceFileIf("C:SATDATA.DAT", "", kDefaultLine); }), 75);
        EXPECT_EQ(errorOf([&] { files.checkWritable("C:SATDATA.DAT"); }), 75);
        EXPECT_EQ(
            std::filesystem::symlink_status(path).type() == std::filesystem::file_type::regular,
            false);
        std::filesystem::remove(path);
    }
    EXPECT_TRUE(entries(drive.path()).empty());
}

TEST_F(DirectoryFilesTest, ReadsStopAtTheLimit) {
    drive.write("SATDATA.DAT", std::string(100, 'x'));
    EXPECT_EQ(files.readFile("C:SATDATA.DAT", 10), std::string(10, 'x'));
    EXPECT_EQ(files.readFile("C:SATDATA.DAT", 100), std::string(100, 'x'));
    EXPECT_EQ(files.readFile("C:SATDATA.DAT", 0), "");
}

// A file with a second name keeps it: the save rewrites the one file both names lead to.
TEST_F(DirectoryFilesTest, HardLinksStayLinked) {
    drive.write("SATDATA.DAT", kDefaultLine);
    const auto path = drive.path() / "SATDATA.DAT";
    std::filesystem::create_hard_link(path, drive.path() / "backup.dat");
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    for (const std::string& content : {std::string(5000, 'L'), std::string("short\r\n")}) {
        files.replaceFile("C:SATDATA.DAT", content);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_nlink, 2u);
        EXPECT_EQ(drive.read("backup.dat"), content);
    }
    EXPECT_EQ(entries(drive.path()), (std::vector<std::string>{"SATDATA.DAT", "backup.dat"}));
}

TEST_F(DirectoryFilesTest, ConditionalReplacementComparesTheWholeContent) {
    EXPECT_FALSE(files.replaceFileIf("C:SATDATA.DAT", "", "new"));
    EXPECT_TRUE(files.replaceFileIf("C:SATDATA.DAT", std::nullopt, "first"));
    EXPECT_EQ(drive.read("SATDATA.DAT"), "first");
    EXPECT_FALSE(files.replaceFileIf("C:SATDATA.DAT", std::nullopt, "new"));
    EXPECT_FALSE(files.replaceFileIf("C:SATDATA.DAT", "firs", "new"));
    EXPECT_FALSE(files.replaceFileIf("C:SATDATA.DAT", "first!", "new"));
    EXPECT_EQ(drive.read("SATDATA.DAT"), "first");
    EXPECT_TRUE(files.replaceFileIf("c:satdata.dat", "first", "second"));
    EXPECT_EQ(drive.read("SATDATA.DAT"), "second");
}

// Another program in the middle of its save holds the directory's lock: the save waits,
// and a lock that is never given back counts as a locked file.
TEST_F(DirectoryFilesTest, AHeldSaveLockIsWaitedForThenPermissionDenied) {
    drive.write("SATDATA.DAT", "old");
    int sync[2];
    ASSERT_EQ(::pipe(sync), 0);
    pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // A lock of its own: a descriptor shared with the test would share the lock too.
        ::flock(::open(drive.path().c_str(), O_RDONLY | O_DIRECTORY), LOCK_EX);
        char byte = 1;
        [[maybe_unused]] auto told = ::write(sync[1], &byte, 1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(sync[0], &byte, 1), 1);
    EXPECT_EQ(errorOf([&] { files.replaceFileIf("C:SATDATA.DAT", "old", "new"); }), 70);
    EXPECT_EQ(drive.read("SATDATA.DAT"), "old");
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_TRUE(files.replaceFileIf("C:SATDATA.DAT", "old", "new"));
    ::close(sync[0]);
    ::close(sync[1]);
}

// Runs the operation in a child process as another user (uid, gid and one extra group) and
// gives its error number, 0 for none.
int errorAsUser(uid_t uid, gid_t gid, gid_t group, const std::function<void()>& operation) {
    pid_t child = ::fork();
    if (child == 0) {
        gid_t groups[] = {group};
        if (::setgroups(1, groups) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(99);
        ::_exit(errorOf(operation));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// A group-shared file (owner A, group G, mode 0660) saved by another member of G stays A's,
// in G, 0660; so does a file in a directory that takes no new file. A read-only file, or
// a new file in such a directory, is refused by the check made before any editing.
TEST_F(DirectoryFilesTest, SavesKeepOwnerGroupAndMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to play the users";
    constexpr uid_t kOwner = 41001, kSaver = 41002;
    constexpr gid_t kShared = 42001, kSaverGroup = 42002;
    const auto path = drive.path() / "SATDATA.DAT";
    auto makeFile = [&](mode_t mode) {
        drive.write("SATDATA.DAT", kDefaultLine);
        ASSERT_EQ(::chown(path.c_str(), kOwner, kShared), 0);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    };
    auto expectKept = [&](mode_t mode, const std::string& content) {
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kOwner);
        EXPECT_EQ(st.st_gid, kShared);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(drive.read("SATDATA.DAT"), content);
        EXPECT_EQ(entries(drive.path()), std::vector<std::string>{"SATDATA.DAT"});
    };
    for (mode_t directoryMode : {mode_t{0777}, mode_t{0755}}) {
        SCOPED_TRACE(directoryMode == 0777 ? "directory open to all" : "directory not writable");
        ASSERT_EQ(::chmod(drive.path().c_str(), directoryMode), 0);
        makeFile(0660);
        EXPECT_EQ(errorAsUser(kSaver, kSaverGroup, kShared,
                              [&] {
                                  files.checkWritable("C:SATDATA.DAT");
                                  files.replaceFile("C:SATDATA.DAT", "\"SHARED\"\r\n");
                              }),
                  0);
        expectKept(0660, "\"SHARED\"\r\n");
        // Root keeps the owner through the crash-safe replacement.
        files.replaceFile("C:SATDATA.DAT", "\"ROOT\"\r\n");
        expectKept(0660, "\"ROOT\"\r\n");

        makeFile(0640);
        EXPECT_EQ(errorAsUser(kSaver, kSaverGroup, kShared,
                              [&] { files.checkWritable("C:SATDATA.DAT"); }),
                  75);
        EXPECT_EQ(errorAsUser(kSaver, kSaverGroup, kShared,
                              [&] { files.replaceFile("C:SATDATA.DAT", "lost"); }),
                  75);
        expectKept(0640, kDefaultLine);
    }
    std::filesystem::remove(path);
    EXPECT_EQ(
        errorAsUser(kSaver, kSaverGroup, kShared, [&] { files.checkWritable("C:SATDATA.DAT"); }),
        70);
    ASSERT_EQ(::chmod(drive.path().c_str(), 0700), 0);
}

}  // namespace
}  // namespace orbctl
