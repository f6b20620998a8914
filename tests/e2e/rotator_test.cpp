// The antennas pointed through a whole pass by the real binary and Hamlib's own rotctld
// with its dummy rotator (which slews at a fixed 6 degrees a second), both under faketime at
// the same speed; rotctld is stopped and started again mid-pass. The satellite's direction
// comes from an independent reference (python3-sgp4 through the orbit tests' script).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "e2e/net_client.h"
#include "e2e/pass_fixture.h"
#include "e2e/program_fixture.h"

extern char** environ;

namespace orbctl::e2e {
namespace {

// Both clocks run this many times faster than real time.
constexpr int kSpeedUp = 20;
// The dummy rotator's reach, as its state dump gives it.
constexpr double kMinAzimuthDeg = -180.0, kMaxAzimuthDeg = 450.0;
constexpr double kMinElevationDeg = 0.0, kMaxElevationDeg = 90.0;
// The row of the rotator's status while the scan runs.
constexpr int kRotatorRow = 20;
// Every loss of the connection, whatever its cause, is traced with the next try's delay.
constexpr const char* kLossNote = "; next try in ";

// Hamlib's rotctld with the dummy rotator on a loopback port, its clock faked from a start
// at a speed; stopped when the object goes.
class Rotctld {
  public:
    Rotctld(int port, std::string fakeTime) : port_(port), fakeTime_(std::move(fakeTime)) {}
    ~Rotctld() { stop(); }

    static bool installed() { return ::access("/usr/bin/rotctld", X_OK) == 0; }

    void start() {
        std::vector<std::string> env;
        for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
        env.push_back("LD_PRELOAD=" + fakeTimeLibrary());
        env.push_back("FAKETIME=@" + fakeTime_);
        env.push_back("FAKETIME_NO_CACHE=1");
        std::vector<char*> envp;
        for (std::string& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = "/usr/bin/rotctld";
        std::string model = "-m1";
        std::string address = "-T127.0.0.1";
        std::string port = "-t" + std::to_string(port_);
        char* argv[] = {program.data(), model.data(), address.data(), port.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    bool running() const { return pid_ > 0; }
    // Stops it without ending it: connections stay open and nothing is answered.
    void freeze() const {
        if (pid_ > 0) ::kill(pid_, SIGSTOP);
    }

  private:
    int port_;
    std::string fakeTime_;
    pid_t pid_ = -1;
};

double angleDeg(double az1, double el1, double az2, double el2) {
    constexpr double kRad = 3.14159265358979323846 / 180.0;
    const double dot = std::sin(el1 * kRad) * std::sin(el2 * kRad) +
                       std::cos(el1 * kRad) * std::cos(el2 * kRad) * std::cos((az1 - az2) * kRad);
    return std::acos(std::min(1.0, std::max(-1.0, dot))) / kRad;
}

using RotatorTest = ProgramTest;

TEST_F(RotatorTest, RotctldPointsThroughAPassAndIsFollowedAgainAfterARestart) {
    if (fakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
    if (!referenceAvailable()) GTEST_SKIP() << "python3-sgp4 is not installed";
    if (!Rotctld::installed()) GTEST_SKIP() << "Hamlib's rotctld is not installed";

    const std::vector<std::string> passes = referencePassesOfTheDay(drive);
    ASSERT_FALSE(passes.empty()) << "the reference script gave no pass";
    double aosS = 0.0, losS = 0.0;
    ASSERT_EQ(std::sscanf(passes[0].c_str(), "1 %lf %lf", &aosS, &losS), 2) << passes[0];

    std::string data = "\"ISS\",\"ON\",\"USB\",145.9,\"LSB\",435.8,\"AOS\"\r\n";
    for (int k = 2; k <= 24; ++k) data += kDefaultLine;
    drive.write("SATDATA.DAT", data);
    drive.write("iss.tle", "ISS (ZARYA)\n" + kIssLine1 + "\n" + kIssLine2 + "\n");

    // Time enough to reach the scan before the turn to the AOS point, two minutes before AOS.
    const std::string fakeTime =
        utcText(std::floor(aosS) - 300.0) + " x" + std::to_string(kSpeedUp);
    const int port = freePort();
    Rotctld rotctld(port, fakeTime);
    rotctld.start();
    ASSERT_TRUE(rotctld.running());

    LaunchOptions o = options();
    o.fakeTime = fakeTime;
    o.fakeMonotonic = true;
    o.env = {{"TZ", "UTC"},
             {"ORBCTL_QTH", "52.5208,13.375,40"},
             {"ORBCTL_ROTCTLD", std::to_string(port)},
             {"ORBCTL_TRACE", (drive.path() / "trace.log").string()}};
    Session s(o);
    toMainMenu(s);
    s.type("S");
    ASSERT_TRUE(s.waitForTextAt(22, 10, "{Q} Top Menu")) << s.screenText();
    s.type("A");
    ASSERT_TRUE(s.waitForTextAt(24, 23, "SCAN ON AT FILE ")) << s.screenText();

    const auto trace = [&] { return traceLines(drive.read("trace.log").value_or("")); };
    const auto count = [&](const std::string& text) {
        int n = 0;
        for (const TraceLine& line : trace()) n += line.text.find(text) != std::string::npos;
        return n;
    };
    const auto passRealMs = std::chrono::milliseconds(
        static_cast<long long>((losS - aosS + 400.0) * 1000.0 / kSpeedUp));

    // At AOS the rotator stands at the AOS point it was sent to before.
    ASSERT_TRUE(s.waitForTextAt(23, 1, "ISS ", passRealMs)) << s.screenText();
    const std::string rowAtAos = s.row(kRotatorRow);
    // Mid-pass rotctld goes away and comes back.
    ASSERT_TRUE(s.waitFor([&] { return count("note rotator P ") >= 30; }, passRealMs));
    const int lossesBefore = count(kLossNote);
    const int connectionsBefore = count("rotator connected");
    rotctld.stop();
    // A killed rotctld may close its end or reset it (when a request was still unread):
    // either is a loss.
    ASSERT_TRUE(s.waitFor([&] { return count(kLossNote) > lossesBefore; })) << s.screenText();
    ASSERT_TRUE(s.waitFor([&] {
        return s.row(kRotatorRow).find("NO ROTCTLD") != std::string::npos;
    })) << s.screenText();
    rotctld.start();
    ASSERT_TRUE(s.waitFor([&] { return count("rotator connected") > connectionsBefore; }))
        << s.screenText();
    ASSERT_TRUE(s.waitFor([&] { return count("note rotator K") >= 1; }, passRealMs))
        << s.screenText();
    s.type("S");
    ASSERT_TRUE(s.waitForTextAt(22, 10, "{Q} Top Menu")) << s.screenText();
    s.type("Q");
    ASSERT_TRUE(s.waitForTextAt(18, 25, "{Q}  quit")) << s.screenText();
    quit(s);

    struct Command {
        double unixTimeS;
        bool park;
        double azimuthDeg = 0.0, elevationDeg = 0.0;
    };
    std::vector<Command> commands;
    double reconnectedS = 0.0, lostS = 0.0;
    std::vector<double> frequencyFramesS;
    for (const TraceLine& line : trace()) {
        Command command{line.unixTimeS, line.text == "note rotator K"};
        if (command.park || std::sscanf(line.text.c_str(), "note rotator P %lf %lf",
                                        &command.azimuthDeg, &command.elevationDeg) == 2) {
            commands.push_back(command);
        }
        // The first loss after AOS is the stop; refused tries while it is down follow it.
        if (lostS == 0.0 && line.unixTimeS > aosS &&
            line.text.find(kLossNote) != std::string::npos) {
            lostS = line.unixTimeS;
        }
        if (line.text.find("rotator connected") != std::string::npos) {
            reconnectedS = line.unixTimeS;
        }
        if (line.text.rfind("write ", 0) == 0 && (line.text.substr(line.text.size() - 2) == "1E" ||
                                                  line.text.substr(line.text.size() - 2) == "2E")) {
            frequencyFramesS.push_back(line.unixTimeS);
        }
        EXPECT_EQ(line.text.find("rotator answered"), std::string::npos) << line.text;
    }
    ASSERT_GT(commands.size(), 20u);

    // Turned to the AOS point two minutes before AOS, and there by AOS.
    EXPECT_NEAR(commands.front().unixTimeS, aosS - 120.0, 1.5);
    char aim[64];
    std::snprintf(aim, sizeof aim, "AIM AZ %6.1f EL %5.1f  AT AZ %6.1f EL %5.1f",
                  commands.front().azimuthDeg, commands.front().elevationDeg,
                  commands.front().azimuthDeg, commands.front().elevationDeg);
    EXPECT_NE(rowAtAos.find(aim), std::string::npos) << rowAtAos << "\n" << aim;

    // Within the reach, at most one a second, each aim on the satellite half a second on.
    std::string lookInput;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const Command& c = commands[i];
        if (i > 0) {
            EXPECT_GE(c.unixTimeS - commands[i - 1].unixTimeS, 1.0 - 0.002) << i;
        }
        if (c.park) continue;
        EXPECT_TRUE(c.azimuthDeg >= kMinAzimuthDeg && c.azimuthDeg <= kMaxAzimuthDeg &&
                    c.elevationDeg >= kMinElevationDeg && c.elevationDeg <= kMaxElevationDeg)
            << i;
        char times[64];
        std::snprintf(times, sizeof times, "%.3f|%.3f|0|-1\n", c.unixTimeS + 0.5,
                      c.unixTimeS + 0.5);
        lookInput +=
            std::to_string(i) + "|" + kIssLine1 + "|" + kIssLine2 + "|" + kStation + "|" + times;
    }
    std::map<std::size_t, std::pair<double, double>> looks;
    for (const std::string& line : reference(lookInput, drive)) {
        std::size_t id = 0;
        double t = 0, az = 0, el = 0, range = 0, rate = 0;
        if (std::sscanf(line.c_str(), "%zu look %lf %lf %lf %lf %lf", &id, &t, &az, &el, &range,
                        &rate) == 6) {
            looks[id] = {az, el};
        }
    }
    double largestErrorDeg = 0.0;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const Command& c = commands[i];
        if (c.park || c.unixTimeS < aosS || c.unixTimeS > losS) continue;
        ASSERT_TRUE(looks.count(i)) << i;
        const double errorDeg =
            angleDeg(c.azimuthDeg, c.elevationDeg, looks[i].first, looks[i].second);
        largestErrorDeg = std::max(largestErrorDeg, errorDeg);
        EXPECT_LT(errorDeg, 0.5) << "command " << i << " at " << c.unixTimeS - aosS << " s";
    }
    // Followed again within seconds of the new connection.
    ASSERT_GT(lostS, aosS);
    ASSERT_GT(reconnectedS, lostS);
    bool resumed = false;
    for (const Command& c : commands) {
        EXPECT_FALSE(c.unixTimeS > lostS && c.unixTimeS < reconnectedS) << c.unixTimeS;
        resumed = resumed || (c.unixTimeS >= reconnectedS && c.unixTimeS < reconnectedS + 2.0);
    }
    EXPECT_TRUE(resumed);
    // Parked once, just after LOS.
    EXPECT_TRUE(commands.back().park);
    EXPECT_NEAR(commands.back().unixTimeS, losS, 2.0);
    // The Doppler updates went on through the outage as at any other time of the pass.
    ASSERT_GT(frequencyFramesS.size(), 100u);
    double largestGapS = 0.0, largestGapInOutageS = 0.0;
    for (std::size_t i = 1; i < frequencyFramesS.size(); ++i) {
        const double gapS = frequencyFramesS[i] - frequencyFramesS[i - 1];
        const bool inOutage =
            frequencyFramesS[i] > lostS - 2.0 && frequencyFramesS[i - 1] < reconnectedS + 2.0;
        (inOutage ? largestGapInOutageS : largestGapS) =
            std::max(inOutage ? largestGapInOutageS : largestGapS, gapS);
    }
    EXPECT_LE(largestGapInOutageS, std::max(largestGapS, 1.1));
    std::printf("%zu rotator commands, largest aim error %.2f deg, outage %.1f s\n",
                commands.size(), largestErrorDeg, reconnectedS - lostS);
}

// The ways a run ends mid-pass: the scan stopped and the program quit, SIGTERM, SIGHUP,
// Ctrl+C, and SIGTERM with rotctld hung. Each leaves the rotator parked (K after the end
// began) but the hung one, whose end waits no longer than its bound and remarks the park
// unanswered; the end itself is as without a rotator.
TEST_F(RotatorTest, TheRotatorIsParkedWhenTheRunEndsMidPass) {
    if (fakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
    if (!Rotctld::installed()) GTEST_SKIP() << "Hamlib's rotctld is not installed";
    drive.write("iss.tle", "ISS (ZARYA)\n" + kIssLine1 + "\n" + kIssLine2 + "\n");
    const double aosS = firstAosS(drive);
    ASSERT_GT(aosS, 0.0) << "--passes found no pass of the ISS";
    // A minute into the pass, at the real speed: the scan follows it at once.
    const std::string inPass = utcText(aosS + 60.0);

    struct Ending {
        const char* how;
        int signo;  // 0: by keys
        std::string keys;
        bool hung;  // rotctld stops answering first
    };
    const Ending endings[] = {
        {"S, then quit", 0, "S", false},
        {"SIGTERM", SIGTERM, "", false},
        {"SIGHUP", SIGHUP, "", false},
        {"Ctrl+C", 0, "\x03", false},
        {"SIGTERM, rotctld hung", SIGTERM, "", true},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.how);
        TempDir dir;
        SerialLine line;
        std::string data = "\"ISS\",\"ON\",\"USB\",145.9,\"LSB\",435.8,\"AOS\"\r\n";
        for (int k = 2; k <= 24; ++k) data += kDefaultLine;
        dir.write("SATDATA.DAT", data);
        dir.write("iss.tle", "ISS (ZARYA)\n" + kIssLine1 + "\n" + kIssLine2 + "\n");
        const int port = freePort();
        Rotctld rotctld(port, inPass);
        rotctld.start();
        ASSERT_TRUE(rotctld.running());

        LaunchOptions o = options();
        o.com1 = line.path();
        o.drive = dir.path();
        o.fakeTime = inPass;
        o.env = {{"TZ", "UTC"},
                 {"ORBCTL_QTH", "52.5208,13.375,40"},
                 {"ORBCTL_ROTCTLD", std::to_string(port)},
                 {"ORBCTL_TRACE", (dir.path() / "trace.log").string()}};
        Session s(o);
        toMainMenu(s, line);
        s.type("S");
        ASSERT_TRUE(s.waitForTextAt(22, 10, "{Q} Top Menu")) << s.screenText();
        s.type("A");
        const auto count = [&](const std::string& text) {
            int n = 0;
            for (const TraceLine& traced : traceLines(dir.read("trace.log").value_or(""))) {
                n += traced.text.find(text) != std::string::npos;
            }
            return n;
        };
        // Tracked, and the rotator sent after the satellite.
        ASSERT_TRUE(s.waitForTextAt(23, 1, "ISS ")) << s.screenText();
        ASSERT_TRUE(s.waitFor([&] { return count("note rotator P ") >= 1; }, 4 * kDeadline))
            << s.screenText();
        ASSERT_EQ(count("note rotator K"), 0);
        if (ending.hung) rotctld.freeze();

        if (ending.signo != 0) {
            const auto signalled = std::chrono::steady_clock::now();
            s.signal(ending.signo);
            // The park's bound is 1.5 s; the deadline leaves room for a loaded machine.
            EXPECT_EQ(s.waitExit(2 * kDeadline), 128 + ending.signo) << s.screenText();
            std::printf(
                "%s: ended %lld ms after the signal\n", ending.how,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - signalled)
                                           .count()));
        } else if (ending.keys == "S") {
            s.type("S");
            ASSERT_TRUE(s.waitForTextAt(22, 10, "{Q} Top Menu")) << s.screenText();
            // Parked from the satellite menu, before the program ends.
            EXPECT_TRUE(s.waitFor([&] { return count("note rotator K") == 1; }, 2 * kDeadline));
            s.type("Q");
            ASSERT_TRUE(s.waitForTextAt(18, 25, "{Q}  quit")) << s.screenText();
            quit(s);
        } else {
            s.type(ending.keys);
            ASSERT_TRUE(s.waitForText("Hit any key to return to system")) << s.screenText();
            s.type("k");
            EXPECT_EQ(s.waitExit(), 0);
        }
        // CAT off went out first, as without a rotator.
        EXPECT_TRUE(line.waitForTail(kCatOffHex)) << line.hex();
        const std::string trace = dir.read("trace.log").value_or("");
        // A hung rotctld may not have answered the last query, so the park waits behind it.
        if (!ending.hung) {
            EXPECT_EQ(count("note rotator K"), 1) << trace;
        }
        EXPECT_EQ(count("rotator not parked at the end: no answer in 1500 ms"), ending.hung ? 1 : 0)
            << trace;
        EXPECT_EQ(count("rotator answered"), 0) << trace;
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace orbctl::e2e
