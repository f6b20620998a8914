#include "platform/directory_files.h"

#include <gtest/gtest.h>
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
#include "support/temp_drive.h"

namespace orbctl {
namespace {

using testing::TempDrive;

const char* const kDefaultLine = "\"NOSAT\",\"OFF\",\"FM\",145.5,\"FM\",434.1,\"9999\"\r\n";

// A drive whose letters all lead to a directory that may not exist.
class FixedDrive : public DataDrive {
  public:
    explicit FixedDrive(std::filesystem::path dir) : dir_(std::move(dir)) {}
    std::optional<std::filesystem::path> directoryFor(char) const override { return dir_; }

  private:
    std::filesystem::path dir_;
};

using testing::errorOf;

std::vector<std::string> entries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class DirectoryFilesTest : public ::testing::Test {
  protected:
    TempDrive drive;
    std::vector<std::string> notes;
    DirectoryFiles files{drive, [this](const std::string& note) { notes.push_back(note); }};
};

TEST_F(DirectoryFilesTest, NamesIgnoreLetterCase) {
    drive.write("satdata.dat", kDefaultLine);
    ::chmod((drive.path() / "satdata.dat").c_str(), 0640);
    EXPECT_EQ(files.readFile("C:SATDATA.DAT"), kDefaultLine);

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
    EXPECT_EQ(files.readFile("C:\\SUB\\INNER.DAT"), "\"IN\"\r\n");
    EXPECT_TRUE(notes.empty());
}

// With both spellings on disk, the reading name and the writing name must reach one file,
// or a save would seem lost on the next load.
TEST_F(DirectoryFilesTest, BothSpellingsPresentReadAndWriteTheSameFile) {
    drive.write("satdata.dat", "lower");
    drive.write("SATDATA.DAT", "upper");
    for (const char* name : {"c:satdata.dat", "C:SATDATA.DAT", "C:SatData.dat"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(files.readFile(name), "upper");
    }
    files.replaceFile("c:satdata.dat", "saved");
    EXPECT_EQ(files.readFile("C:SATDATA.DAT"), "saved");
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
        {"missing file", [&] { files.readFile("C:MISSING.DAT"); }, 53},
        {"missing directory (read)", [&] { files.readFile("C:NODIR\\X.DAT"); }, 76},
        {"missing directory (write)", [&] { files.replaceFile("C:NODIR\\X.DAT", ""); }, 76},
        {"file used as a directory", [&] { files.readFile("C:F.DAT\\X.DAT"); }, 76},
        {"directory as file (read)", [&] { files.readFile("C:SUB"); }, 75},
        {"directory as file (write)", [&] { files.replaceFile("C:sub", ""); }, 75},
        {"wildcard in name", [&] { files.replaceFile("C:A*.DAT", ""); }, 64},
        {"drive alone", [&] { files.readFile("C:"); }, 64},
        {"bad drive letter", [&] { files.readFile("1:F.DAT"); }, 64},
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
    EXPECT_EQ(errorOf([&] { files.readFile("C:SATDATA.DAT"); }, &detail), 76);
    EXPECT_NE(detail.find("/nonexistent-orbctl-drive"), std::string::npos) << detail;
    EXPECT_NE(detail.find("No such file or directory"), std::string::npos) << detail;
    EXPECT_EQ(errorOf([&] { files.replaceFile("C:SATDATA.DAT", ""); }), 76);
}

TEST(DirectoryFilesDriveTest, MissingFileDetailNamesThePath) {
    TempDrive drive;
    DirectoryFiles files(drive);
    std::string detail;
    EXPECT_EQ(errorOf([&] { files.readFile("C:SATDATA.DAT"); }, &detail), 53);
    EXPECT_NE(detail.find((drive.path() / "SATDATA.DAT").string()), std::string::npos) << detail;
}

// A replacement that runs into a file-size limit part way: the error is "Disk full" and the
// old file stays whole, with no temporary left behind.
TEST(DirectoryFilesCutOffTest, ReplacementCutOffLeavesOldFileWhole) {
    TempDrive drive;
    drive.write("SATDATA.DAT", kDefaultLine);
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
    EXPECT_EQ(entries(drive.path()), std::vector<std::string>{"SATDATA.DAT"});
}

}  // namespace
}  // namespace orbctl
