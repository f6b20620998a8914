// The libcurl adapter against the local element source the end-to-end tests use, with
// short limits: a server that stalls, a body over the size cap, a redirect to a file.
#include "platform/http_fetch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/temp_drive.h"

namespace orbctl {
namespace {

// Each test starts its own element server in a temporary directory and builds the URL that every
// fetch uses.
class HttpFetchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // ORBCTL_SYSTEM_PYTHON comes from the build; an empty value skips the test instead of
        // failing it.
        if (std::string(ORBCTL_SYSTEM_PYTHON).empty()) GTEST_SKIP() << "python3 is missing";
        // The served body is 3000 bytes: the 200 case checks that size, and the 1000-byte cap in
        // the size case lies below it.
        write("elements", std::string(3000, 'x'));
        std::string python = ORBCTL_SYSTEM_PYTHON;
        std::string script = ORBCTL_ELEMENT_SERVER;
        std::string directory = dir.path().string();
        char* argv[] = {python.data(), script.data(), directory.data(), nullptr};
        ASSERT_EQ(posix_spawn(&server_, argv[0], nullptr, nullptr, argv, environ), 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The server writes its port into a "port" file. Polls every 20 ms for up to 10 s; if the
        // file never appears, the read below yields an empty string and the assert fails.
        while (!std::filesystem::exists(dir.path() / "port") &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::ifstream port(dir.path() / "port");
        std::string number;
        port >> number;
        ASSERT_FALSE(number.empty());
        url_ = "http://127.0.0.1:" + number + "/elements";
    }
    void TearDown() override {
        if (server_ > 0) {
            // Sending SIGTERM and then calling waitpid reaps the child, so no server process
            // outlives the test.
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
    }
    void write(const std::string& name, const std::string& text) const { dir.write(name, text); }

    testing::TempDrive dir;
    pid_t server_ = -1;
    std::string url_;
};

TEST_F(HttpFetchTest, LimitsAndSchemesEndAFetchWithAReason) {
    struct Case {
        const char* mode;
        FetchLimits limits;
        bool transportOk;
        long status;
        std::string problem;
    };
    // The middle limit drops to 1 for the stalling server, and the last limit drops to 1000, under
    // the 3000-byte body, for the size cap. An empty problem matches any text, because find("")
    // returns 0.
    const Case cases[] = {
        {"good", {2, 5, 1 << 20}, true, 200, ""},
        {"slow", {2, 1, 1 << 20}, false, 0, "timed out"},
        {"good", {2, 5, 1000}, false, 0, "larger than"},
        {"file", {2, 5, 1 << 20}, false, 0, "file"},
        {"404", {2, 5, 1 << 20}, true, 404, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The mode is written into the served directory before each fetch, so one server answers
        // each case differently.
        write("mode", c.mode);
        CurlFetcher fetcher(c.limits);
        std::size_t lastProgress = 0;
        const auto started = std::chrono::steady_clock::now();
        const HttpResponse response =
            fetcher.get({url_, "", ""}, [&](std::size_t bytes) { lastProgress = bytes; });
        // Bounds the wall time, so a limit that fails to fire shows up as a failure instead of a
        // hang.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_EQ(response.transportOk, c.transportOk) << response.problem;
        EXPECT_EQ(response.status, c.status);
        EXPECT_NE(response.problem.find(c.problem), std::string::npos) << response.problem;
        if (c.status == 200) {
            EXPECT_EQ(response.body.size(), 3000u);
            EXPECT_EQ(lastProgress, 3000u);
            EXPECT_EQ(response.etag, "\"v1\"");
        }
    }
}

}  // namespace
}  // namespace orbctl
