// The element catalogue on the real binary: --update against a local HTTP server started by
// the test, --satellites over files of every format, and element files that are no regular
// files or too large.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/harness.h"
#include "e2e/spawned_command.h"

namespace orbctl::e2e {
namespace {

// The unit tests' orbit data, shared as fixtures so the expected sizes and set counts match those
// files.
const std::string kOrbitData = std::string(ORBCTL_SOURCE_DIR) + "/tests/unit/orbit/data/";

// Reads the whole file in binary, so comparing a cached copy with its source is byte for byte.
std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class ElementsTest : public ::testing::Test {
  protected:
    // Runs orbctlc with the data drive, the cache and further settings.
    CommandRun run(const std::vector<std::string>& arguments,
                   const std::vector<std::pair<std::string, std::string>>& extraEnv = {}) {
        // A fixed environment. TZ=UTC keeps printed epochs stable. HOME and XDG_CACHE_HOME put the
        // cache under drive/cache. Both drives point at the same directory, so the edition's
        // letter does not matter. COM1 points at a path that does not exist.
        std::vector<std::string> env = {
            "PATH=/usr/bin:/bin",
            "TZ=UTC",
            "HOME=" + drive.path().string(),
            "XDG_CACHE_HOME=" + (drive.path() / "cache").string(),
            "ORBCTL_DRIVE_A=" + drive.path().string(),
            "ORBCTL_DRIVE_C=" + drive.path().string(),
            "ORBCTL_COM1=/nonexistent/serial",
        };
        for (const auto& [name, value] : extraEnv) env.push_back(name + "=" + value);
        std::vector<std::string> args = {ORBCTLC_PATH};
        args.insert(args.end(), arguments.begin(), arguments.end());
        CommandRun result;
        // Standard output and error go to files that are read back once the program has exited.
        result.status = exitStatusOf(spawn(args, env, (drive.path() / "out.txt").string(),
                                           (drive.path() / "err.txt").string()));
        result.out = drive.read("out.txt").value_or("");
        result.err = drive.read("err.txt").value_or("");
        return result;
    }

    TempDir drive;
};

// The local element source: element_server.py in its own directory.
class UpdateTest : public ElementsTest {
  protected:
    void SetUp() override {
        if (std::string(ORBCTL_E2E_PYTHON).empty()) GTEST_SKIP() << "python3 is missing";
        // The mode file is written before the server starts, so its first answer is the good one.
        serverDir.write("elements", fileText(kOrbitData + "elements.csv"));
        setMode("good");
        server = spawn({ORBCTL_E2E_PYTHON, ORBCTL_SOURCE_DIR "/tests/e2e/element_server.py",
                        serverDir.path().string()},
                       {"PATH=/usr/bin:/bin"}, (serverDir.path() / "out").string(),
                       (serverDir.path() / "err").string());
        ASSERT_GT(server, 0);
        // Polls for up to 10 s for the port file the server writes once it listens; the port is
        // the server's choice.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!serverDir.read("port") && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(serverDir.read("port").has_value()) << serverDir.read("err").value_or("");
        url = "http://127.0.0.1:" + *serverDir.read("port") + "/elements";
    }
    void TearDown() override {
        // The kill runs only if spawn gave a process, and waitpid reaps it.
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }
    void setMode(const std::string& mode) const { serverDir.write("mode", mode + "\n"); }
    // The requests the server has seen: "PATH CONDITIONAL" lines.
    std::string requests() const { return serverDir.read("requests").value_or(""); }
    CommandRun update(const std::vector<std::string>& more = {}) {
        std::vector<std::string> arguments = {"--update"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return run(arguments, {{"ORBCTL_ELEMENT_SOURCES", url}});
    }
    std::filesystem::path copyPath() const {
        return drive.path() / "cache" / "orbctl" /
               ("127.0.0.1_" + *serverDir.read("port") + "_elements");
    }

    TempDir serverDir;
    pid_t server = -1;
    std::string url;
};

TEST_F(UpdateTest, FetchesOnceThenAsksConditionallyOnlyWhenForced) {
    const CommandRun first = update();
    ASSERT_EQ(first.status, 0) << first.err;
    // 980 bytes and 5 sets are the size and content of elements.csv.
    EXPECT_EQ(first.out, url + ": 980 bytes, 5 sets, saved as " + copyPath().string() + "\n");
    EXPECT_EQ(fileText(copyPath()), fileText(kOrbitData + "elements.csv"));
    // "0" marks an unconditional request. A second run within two hours sends nothing. --force
    // sends a conditional request ("1"), and the server answers that nothing changed.
    EXPECT_EQ(requests(), "/elements 0\n");

    const CommandRun second = update();
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("not asked again within 2 hours"), std::string::npos);
    EXPECT_EQ(requests(), "/elements 0\n");

    const CommandRun forced = update({"--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(forced.out, url + ": unchanged\n");
    EXPECT_EQ(requests(), "/elements 0\n/elements 1\n");

    // The copy is part of the default catalogue.
    const CommandRun listed = run({"--satellites", "A0001", "--tsv"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out.rfind("NEWSAT-1\t100001\t2026-12-12 03:00:00\t", 0), 0u) << listed.out;
}

TEST_F(UpdateTest, AFailedDownloadKeepsTheWholePreviousCopy) {
    ASSERT_EQ(update().status, 0);
    const std::string copy = fileText(copyPath());
    // Each server mode comes with a text expected on standard error, and the copy must stay byte
    // for byte as it was.
    const std::pair<const char*, const char*> cases[] = {
        {"404", "HTTP 404"},
        {"500", "HTTP 500"},
        {"truncated", "; the previous copy is kept"},
        {"junk", "the download holds no element sets"},
        {"file", "; the previous copy is kept"},
    };
    for (const auto& [mode, message] : cases) {
        SCOPED_TRACE(mode);
        setMode(mode);
        const CommandRun r = update({"--force"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, url + ": failed\n");
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_EQ(fileText(copyPath()), copy);
    }
    // No temporaries are left beside the copy.
    int files = 0;
    // Exactly two entries, the copy and its note, show that failed saves leave no temporary files
    // behind.
    for (const auto& entry : std::filesystem::directory_iterator(copyPath().parent_path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2);  // the copy and its note
}

TEST_F(UpdateTest, BadSettingsEndWithStatusTwo) {
    // A non-HTTP scheme is refused with status 2 before any request. An extra argument after
    // --update also gives 2.
    const CommandRun r = run({"--update"}, {{"ORBCTL_ELEMENT_SOURCES", "file:///etc/passwd"}});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("only http:// and https://"), std::string::npos) << r.err;
    EXPECT_EQ(requests(), "");
    const CommandRun extra = run({"--update", "now"});
    EXPECT_EQ(extra.status, 2);
}

TEST_F(ElementsTest, EveryFormatMakesOneCatalogue) {
    // The same satellites as TLE, OMM and a directory of Gpredict .sat files, with a newer
    // ISS set in the .sat directory.
    std::filesystem::create_directory(drive.path() / "gpredict");
    std::istringstream tle(fileText(kOrbitData + "elements.tle"));
    std::string name, line1, line2;
    std::getline(tle, name);
    std::getline(tle, line1);
    std::getline(tle, line2);
    // Replaces the 12-character epoch day field in columns 21 to 32 with day 346.5, a later epoch
    // whose time of day is 12:00:00.
    line1.replace(20, 12, "346.50000000");
    int sum = 0;
    // The TLE checksum over the first 68 columns: digits count their value, a minus sign counts 1,
    // anything else 0. A sum of 123 puts '3' in column 69.
    for (char c : line1.substr(0, 68)) sum += c == '-' ? 1 : (c >= '0' && c <= '9' ? c - '0' : 0);
    line1[68] = static_cast<char>('0' + sum % 10);
    drive.write("gpredict/25544.sat",
                "[Satellite]\nVERSION=1.1\nNAME=ISS\nTLE1=" + line1 + "\nTLE2=" + line2 + "\n");
    drive.write("omm.json", fileText(kOrbitData + "elements.json"));
    drive.write("sets.txt", fileText(kOrbitData + "elements.tle"));
    // A colon-separated list mixing a TLE file, an OMM file and a directory.
    const std::string tleList = (drive.path() / "sets.txt").string() + ":" +
                                (drive.path() / "omm.json").string() + ":" +
                                (drive.path() / "gpredict").string();
    const CommandRun r = run({"--satellites", "--tsv"}, {{"ORBCTL_TLE", tleList}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::istringstream lines(r.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    // The three sources describe the same five satellites, and one row each is expected. The ISS
    // row must come from the .sat file, whose epoch is newer.
    ASSERT_EQ(rows.size(), 5u) << r.out;
    EXPECT_EQ(rows[2].rfind("ISS\t25544\t2026-12-12 12:00:00\t", 0), 0u) << rows[2];
    EXPECT_NE(rows[2].find("near-earth\t" + (drive.path() / "gpredict/25544.sat").string()),
              std::string::npos);
    EXPECT_NE(rows[3].find("MOLNIYA 1-91\t25485\t"), std::string::npos);
    EXPECT_NE(rows[3].find("deep-space"), std::string::npos);

    const CommandRun table = run({"--satellites", "fox*"}, {{"ORBCTL_TLE", tleList}});
    EXPECT_EQ(table.status, 0);
    // The NAME column is padded to 16 characters, the width of the longest name that fox* matches.
    EXPECT_EQ(table.out.substr(0, table.out.find('\n')),
              "NAME            NUMBER     EPOCH (UTC)           AGE DAYS  ORBIT       FILE");
    const CommandRun none = run({"--satellites", "nothing"}, {{"ORBCTL_TLE", tleList}});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no set matches nothing"), std::string::npos);
}

TEST_F(ElementsTest, ElementFilesThatAreNoRegularFilesOrTooLarge) {
    const std::string fifo = (drive.path() / "pipe.tle").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string big = (drive.path() / "big.tle").string();
    {
        std::ofstream file(big);
        // Seeking past 64 MiB and writing one byte makes a sparse file just over the limit.
        file.seekp((64 << 20) + 1);
        file.put('\n');
    }
    std::string garbage;
    // 2000 lines starting "2 " that are not valid records.
    for (int k = 0; k < 2000; ++k) garbage += "2 " + std::to_string(k) + " garbage line\n";
    drive.write("garbage.tle", garbage);
    drive.write("good.tle", fileText(kOrbitData + "elements.tle"));
    const std::string good = (drive.path() / "good.tle").string();
    const std::string garbagePath = (drive.path() / "garbage.tle").string();
    const CommandRun r =
        run({"--satellites", "--tsv"},
            {{"ORBCTL_TLE", fifo + ":/dev/zero:" + big + ":" + garbagePath + ":" + good}});
    // Status 0 because good.tle still supplies sets, despite the four bad files.
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find(fifo + ": cannot read: is a named pipe, not a regular file"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("/dev/zero: cannot read: is not a regular file"), std::string::npos);
    EXPECT_NE(r.err.find(big + ": cannot read: larger than 64 MiB"), std::string::npos);
    // The first five damaged records are reported one by one; the remaining 2000 - 5 = 1995 share
    // one line.
    EXPECT_NE(r.err.find(garbagePath + ": 1995 more damaged records skipped"), std::string::npos)
        << r.err;
    std::istringstream lines(r.err);
    int count = 0;
    for (std::string line; std::getline(lines, line);) ++count;
    // 3 unreadable files, 5 single damaged-record lines and 1 summary line make 9 lines on
    // standard error.
    EXPECT_EQ(count, 3 + 5 + 1);
    EXPECT_NE(r.out.find("NEWSAT-1"), std::string::npos);
}

}  // namespace
}  // namespace orbctl::e2e
