// The network control port of the real program (ORBCTL_RIGCTLD): Hamlib's own client against
// it, checked frame by frame against Hamlib's own FT-736R backend; clients and panel keys
// sharing the line; malformed lines; the transmitter unkeyed on every way out.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "e2e/net_client.h"
#include "e2e/program_fixture.h"

namespace orbctl::e2e {
namespace {

bool hamlibInstalled() {
    return std::system("rigctl --version > /dev/null 2>&1") == 0;
}

// Runs a shell command with the text on its standard input; gives what it wrote.
std::string runWithInput(const std::string& command, const std::string& input) {
    TempDir dir;
    dir.write("input", input);
    const std::string line = command + " < " + (dir.path() / "input").string() + " 2>&1";
    FILE* child = ::popen(line.c_str(), "r");
    std::string output;
    if (child == nullptr) return output;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, child)) > 0;) {
        output.append(buffer, got);
    }
    ::pclose(child);
    return output;
}

// The bytes of a serial line from a mark, cut into frames of five in hexadecimal.
std::vector<std::string> framesFrom(const SerialLine& line, std::size_t mark) {
    std::vector<std::string> frames;
    const std::string hex = line.hexFrom(mark);
    // "XX XX XX XX XX" is 14 characters, plus the blank between frames.
    for (std::size_t at = 0; at + 14 <= hex.size(); at += 15) frames.push_back(hex.substr(at, 14));
    return frames;
}

// The program with its control port on a free loopback port.
class RigctlTest : public ProgramTest {
  protected:
    LaunchOptions options() const {
        LaunchOptions o = ProgramTest::options();
        o.env.push_back({"ORBCTL_RIGCTLD", std::to_string(port)});
        return o;
    }
    std::unique_ptr<Session> launch() { return ProgramTest::launch(options()); }

    void toManualPanel(Session& s) {
        toMainMenu(s);
        s.type("M");
        ASSERT_TRUE(s.waitForTextAt(22, 10, "{Q} TOP MENU")) << s.screenText();
    }

    const std::uint16_t port = freePort();
};

// The frames of the session commands below as Hamlib's own backend for the FT-736R (model
// 1010) sends them to a serial line, its own CAT on and CAT off included.
std::vector<std::string> hamlibBackendFrames(const std::string& commands) {
    SerialLine rig;
    runWithInput("rigctl -m 1010 -r " + rig.path(), commands);
    // Its last frame is CAT off; the line's reader may still be taking the bytes before it.
    const auto deadline = Clock::now() + kDeadline;
    while (Clock::now() < deadline && !rig.hex().ends_with(kCatOffHex)) {
        rig.waitForCount(rig.count() + 1, 100ms);
    }
    return framesFrom(rig, 0);
}

TEST_F(RigctlTest, HamlibClientDrivesTheTransceiverThroughThePanelsCatOff) {
    if (!hamlibInstalled()) GTEST_SKIP() << "Hamlib's rigctl is not installed (libhamlib-utils)";
    auto s = launch();
    toManualPanel(*s);
    // X: CAT off, so the client's session must turn CAT on first and off again after.
    s->type("X");
    ASSERT_TRUE(com1.waitForCount(10)) << com1.hex();
    const std::size_t mark = com1.count();

    const std::string sets = "S 1 VFOB\nF 435800000\nI 145900000\nM USB 0\nX LSB 0\n";
    const std::string output =
        runWithInput("rigctl -m 2 -r 127.0.0.1:" + std::to_string(port), sets + "f\ni\ns\nx\n");
    SCOPED_TRACE(output);
    const std::vector<std::string> expected = {
        kCatOnHex,         // before the session's first frame
        "00 00 00 00 0E",  // S 1 VFOB: satellite mode on
        "43 58 00 00 1E",  // F 435800000: the downlink, satellite mode being on
        "14 59 00 00 2E",  // I 145900000: the uplink
        "01 00 00 00 17",  // M USB 0: the downlink's mode
        "00 00 00 00 27",  // X LSB 0: the uplink's mode
        kCatOffHex,        // the client has gone
    };
    ASSERT_TRUE(com1.waitForCount(mark + 5 * expected.size())) << com1.hexFrom(mark);
    EXPECT_EQ(framesFrom(com1, mark), expected);
    // Hamlib's backend, driving a serial line itself, sends the very same frames.
    EXPECT_EQ(hamlibBackendFrames(sets), expected);
    for (const char* answer : {"Frequency: 435800000\n", "TX Frequency: 145900000\n",
                               "Split: 1\nTX VFO: VFOB\n", "TX Mode: LSB\n"}) {
        EXPECT_NE(output.find(answer), std::string::npos) << answer;
    }
    // The panel went on as before: its keys still send their frames.
    s->type("U");
    ASSERT_TRUE(com1.waitForCount(mark + 5 * expected.size() + 5));
    EXPECT_EQ(framesFrom(com1, mark).back(), "01 01 01 01 07");
}

// Two clients tune, each waiting for its answers as Hamlib's clients do, while the operator
// changes the mode on the panel: every frame arrives whole, in each sender's order, none lost.
// The clients send faster than the line carries frames: a command refused for a full queue
// (RPRT -14) sends nothing and is sent again after a moment, as a client would.
TEST_F(RigctlTest, TwoClientsAndThePanelKeysShareTheLineFrameByFrame) {
    auto s = launch();
    toManualPanel(*s);
    const std::size_t mark = com1.count();
    constexpr int kCommands = 60;
    // The frame of base MHz plus i times 10 kHz: eight packed digits down to the tens of hertz.
    auto frequencyFrame = [](int baseMHz, int i) {
        std::string digits = std::to_string(baseMHz * 100000 + i * 1000);
        digits.insert(0, 8 - digits.size(), '0');
        std::string frame;
        for (std::size_t k = 0; k < 8; k += 2) frame += digits.substr(k, 2) + " ";
        return frame + "01";
    };
    auto client = [&](int baseMHz, std::vector<std::string>* failures) {
        NetClient c(port);
        if (!c.connected()) failures->push_back("no connection");
        for (int i = 0; i < kCommands; ++i) {
            const std::string line = "F " + std::to_string(baseMHz * 1000000LL + i * 10000LL);
            std::string reply = c.ask(line);
            for (int retry = 0; reply == "RPRT -14\n" && retry < 1000; ++retry) {
                std::this_thread::sleep_for(10ms);
                reply = c.ask(line);
            }
            if (reply != "RPRT 0\n") failures->push_back("reply " + reply);
        }
    };
    std::vector<std::string> failuresA;
    std::vector<std::string> failuresB;
    std::thread a(client, 145, &failuresA);
    std::thread b(client, 435, &failuresB);
    // Panel keys meanwhile, each one shown before the next.
    const char* keys[] = {"U", "L"};
    const char* shown[] = {" USB   ", " LSB   "};
    constexpr int kKeys = 20;
    for (int k = 0; k < kKeys; ++k) {
        s->type(keys[k % 2]);
        EXPECT_TRUE(s->waitForTextAt(3, 54, shown[k % 2])) << s->row(3);
    }
    a.join();
    b.join();
    EXPECT_TRUE(failuresA.empty()) << failuresA.front();
    EXPECT_TRUE(failuresB.empty()) << failuresB.front();

    const std::size_t total = 2 * kCommands + kKeys;
    ASSERT_TRUE(com1.waitForCount(mark + 5 * total)) << com1.count() - mark;
    std::map<std::string, std::vector<std::string>> bySender;
    for (const std::string& frame : framesFrom(com1, mark)) {
        const std::string sender = frame.substr(0, 2) == "14"   ? "145"
                                   : frame.substr(0, 2) == "43" ? "435"
                                                                : "panel";
        bySender[sender].push_back(frame);
    }
    std::vector<std::string> expected145;
    std::vector<std::string> expected435;
    std::vector<std::string> expectedPanel;
    for (int i = 0; i < kCommands; ++i) {
        expected145.push_back(frequencyFrame(145, i));
        expected435.push_back(frequencyFrame(435, i));
    }
    for (int k = 0; k < kKeys; ++k) {
        expectedPanel.push_back(k % 2 == 0 ? "01 01 01 01 07" : "00 01 01 01 07");
    }
    EXPECT_EQ(bySender["145"], expected145);
    EXPECT_EQ(bySender["435"], expected435);
    EXPECT_EQ(bySender["panel"], expectedPanel);
    EXPECT_EQ(com1.count() - mark, 5 * total);
}

TEST_F(RigctlTest, MalformedLinesAreAnsweredWithAnErrorAndSendNothing) {
    auto s = launch();
    toManualPanel(*s);
    s->type("X");
    ASSERT_TRUE(com1.waitForCount(10));
    const std::size_t mark = com1.count();
    NetClient c(port);
    ASSERT_TRUE(c.connected());
    struct Case {
        std::string line;
        const char* reply;
    };
    const Case cases[] = {
        {"garbage", "RPRT -11\n"},
        {"F", "RPRT -1\n"},
        {"F 145900000 1", "RPRT -1\n"},
        {"F 999999999999999999999999", "RPRT -1\n"},
        {"F -145900000", "RPRT -1\n"},
        {"F 100000000", "RPRT -1\n"},   // between the bands
        {"F 2400000000", "RPRT -1\n"},  // above them
        {"F 145.9e", "RPRT -1\n"},
        {"F nan", "RPRT -1\n"},
        {"I 0x8a", "RPRT -1\n"},
        {"M AM 0", "RPRT -1\n"},
        {"M usb 0", "RPRT -1\n"},
        {"X USB wide", "RPRT -1\n"},
        {"S 2 VFOB", "RPRT -1\n"},
        {"S 1 VFOC", "RPRT -1\n"},
        {"T 7", "RPRT -1\n"},
        {"V VFOC", "RPRT -1\n"},
        {std::string("\x01\x02\xff\xfe F", 6), "RPRT -11\n"},
        {std::string("F\0 145900000", 12), "RPRT -11\n"},
        {"\\set_level AF 0.5", "RPRT -11\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.line);
        EXPECT_EQ(c.ask(test.line), test.reply);
    }
    // A line of 64 kB is refused and the connection closed.
    EXPECT_TRUE(c.send(std::string(64 * 1024, '1') + "\n"));
    EXPECT_EQ(c.readLine(), "RPRT -8\n");
    EXPECT_TRUE(c.closedByPeer());
    // Nothing reached the transceiver, not even CAT on; a good command still works after.
    NetClient d(port);
    EXPECT_EQ(d.ask("F 145900000"), "RPRT 0\n");
    ASSERT_TRUE(com1.waitForCount(mark + 10));
    EXPECT_EQ(com1.hexFrom(mark), stream({kCatOnHex, "14 59 00 00 01"}));
}

// A client keys the transmitter and stays connected; whichever way the program ends, PTT off
// goes out before its last CAT off. The normal quit is keyed on the closing screen, during
// its line input; the others on the automatic scan.
TEST_F(RigctlTest, EveryWayOutUnkeysTheTransmitterBeforeCatOff) {
    struct Case {
        const char* how;
        std::function<void(Session&)> end;
        int status;
    };
    const Case cases[] = {
        {"quit", [](Session& s) { s.type("\r"); }, 0},
        {"Ctrl+C",
         [](Session& s) {
             s.type("\x03");
             ASSERT_TRUE(s.waitForText("Hit any key to return to system")) << s.screenText();
             s.type("k");
         },
         0},
        {"SIGTERM", [](Session& s) { s.signal(SIGTERM); }, 128 + SIGTERM},
        {"SIGHUP", [](Session& s) { s.signal(SIGHUP); }, 128 + SIGHUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TempDir dir;
        SerialLine line;
        LaunchOptions o = options();
        o.com1 = line.path();
        o.drive = dir.path();
        Session s(o);
        toMainMenu(s, line);
        if (std::string(c.how) == "quit") {
            s.type("Q");
            ASSERT_TRUE(s.waitForText("Press enter to exit ?")) << s.screenText();
        } else {
            s.type("S");
            ASSERT_TRUE(s.waitForTextAt(22, 10, "{Q} Top Menu")) << s.screenText();
            s.type("A");
            ASSERT_TRUE(s.waitForTextAt(24, 23, "SCAN ON AT FILE ")) << s.screenText();
        }
        const std::size_t mark = line.count();
        NetClient client(port);
        ASSERT_EQ(client.ask("T 1"), "RPRT 0\n");
        ASSERT_EQ(client.ask("t"), "1\n");
        // The keying frame is on the line (queued frames still waiting at the end are dropped).
        while (line.hexFrom(mark).find("00 00 00 00 08") == std::string::npos) {
            ASSERT_TRUE(line.waitForCount(line.count() + 1)) << line.hexFrom(mark);
        }
        c.end(s);
        EXPECT_EQ(s.waitExit(), c.status);
        const std::vector<std::string> frames = framesFrom(line, mark);
        ASSERT_GE(frames.size(), 3u) << line.hexFrom(mark);
        // Keyed (after CAT on where the scan had turned it off), then unkeyed, then CAT off.
        EXPECT_EQ(std::count(frames.begin(), frames.end(), "00 00 00 00 08"), 1);
        EXPECT_EQ(frames[frames.size() - 2], "00 00 00 00 88") << line.hexFrom(mark);
        EXPECT_EQ(frames.back(), kCatOffHex);
    }
}

// At the port prompt clients are answered at once: the handshake as usual, a command that
// would send a frame an error, and nothing of theirs reaches the transceiver later. Listening
// beyond loopback is warned about on standard error.
TEST_F(RigctlTest, AtThePortPromptClientsAreAnsweredAndNothingIsSent) {
    LaunchOptions o = options();
    for (auto& [name, value] : o.env) {
        if (name == "ORBCTL_RIGCTLD") value = "0.0.0.0:" + std::to_string(port);
    }
    o.stderrFile = drive.path() / "stderr.txt";
    auto s = ProgramTest::launch(o);
    ASSERT_TRUE(s->waitForTextAt(13, 1, " WHICH COM: PORT ? ( 1 or 2 )")) << s->screenText();
    {
        NetClient c(port);
        ASSERT_TRUE(c.connected());
        EXPECT_EQ(c.ask("\\chk_vfo"), "0\n");
        EXPECT_EQ(c.ask("F 145900000"), "RPRT -6\n");
        EXPECT_EQ(c.ask("T 1"), "RPRT -6\n");
        EXPECT_EQ(c.ask("f"), "0\n");
    }
    toMainMenu(*s);
    // The main menu's CAT on alone; then a new client's frame goes out.
    NetClient d(port);
    EXPECT_EQ(d.ask("F 145900000"), "RPRT 0\n");
    ASSERT_TRUE(com1.waitForCount(10)) << com1.hex();
    EXPECT_EQ(com1.hex(), stream({kCatOnHex, "14 59 00 00 01"}));
    quit(*s);
    const auto error = drive.read("stderr.txt");
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("orbctlc: warning: the control port listens on 0.0.0.0"),
              std::string::npos)
        << *error;
}

// The panel's own CAT off (X, and Q on its way back to the main menu) never leaves a
// client's keyed transmitter under it: CAT on, PTT on, PTT off, CAT off.
TEST_F(RigctlTest, ThePanelsCatOffUnkeysAClientsTransmitterFirst) {
    for (const char* key : {"X", "Q"}) {
        SCOPED_TRACE(key);
        TempDir dir;
        SerialLine line;
        LaunchOptions o = options();
        o.com1 = line.path();
        o.drive = dir.path();
        Session s(o);
        toMainMenu(s, line);
        s.type("M");
        ASSERT_TRUE(s.waitForTextAt(22, 10, "{Q} TOP MENU")) << s.screenText();
        const std::size_t mark = line.count() - 5;  // the main menu's CAT on
        NetClient client(port);
        ASSERT_EQ(client.ask("T 1"), "RPRT 0\n");
        s.type(key);
        ASSERT_TRUE(line.waitForCount(mark + 20)) << line.hexFrom(mark);
        const std::vector<std::string> frames = framesFrom(line, mark);
        const std::vector<std::string> expected = {kCatOnHex, "00 00 00 00 08", "00 00 00 00 88",
                                                   kCatOffHex};
        EXPECT_EQ(std::vector<std::string>(frames.begin(), frames.begin() + 4), expected)
            << line.hexFrom(mark);
        EXPECT_EQ(client.ask("t"), "0\n");
        s.signal(SIGTERM);
        s.waitExit();
    }
}

TEST_F(RigctlTest, APortInUseIsASettingsErrorBeforeTheScreen) {
    // Another program listens on the port.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    LaunchOptions o = options();
    o.stderrFile = drive.path() / "stderr.txt";
    auto s = ProgramTest::launch(o);
    EXPECT_EQ(s->waitExit(), 2);
    ::close(fd);
    const auto error = drive.read("stderr.txt");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "orbctlc: ORBCTL_RIGCTLD: cannot listen on 127.0.0.1:" +
                          std::to_string(port) + ": Address already in use\n");
    // The screen never started and no port was opened.
    EXPECT_EQ(s->output().find("WHICH COM"), std::string::npos);
    EXPECT_EQ(com1.count(), 0u);
}

}  // namespace
}  // namespace orbctl::e2e
