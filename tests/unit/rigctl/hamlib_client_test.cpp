// Hamlib's own network client (rigctl -m 2, Debian libhamlib-utils) against the protocol
// served through the listener adapter, as the program will serve it: the handshake must
// parse, the commands must reach us, the frames and read-backs must be right.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/line_listener.h"
#include "rigctl/protocol.h"
#include "support/fake_serial.h"
#include "support/hamlib_serial.h"

namespace orbctl::rigctl {
namespace {

using Event = LineListener::Event;

struct Served {
    std::string clientOutput;
    std::vector<std::string> lines;   // what the client sent
    std::vector<std::string> frames;  // what went to the transceiver, in hexadecimal
    bool finished = false;
};

// Runs rigctl with the commands on its standard input, serving it until it ends.
Served serveRigctl(const std::string& commands) {
    LineListenerLimits limits;
    limits.maxClients = kMaxClients;
    limits.maxLineBytes = kMaxLineBytes;
    limits.overlongLineReply = kOverlongLineReply;
    LineListener listener(ListenAddress{"127.0.0.1", 0}, limits);

    char script[] = "/tmp/orbctl-rigctl-XXXXXX";
    int scriptFd = ::mkstemp(script);
    std::ofstream(script) << commands;
    ::close(scriptFd);
    const std::string command =
        "rigctl -m 2 -r 127.0.0.1:" + std::to_string(listener.port()) + " < " + script + " 2>&1";
    FILE* child = ::popen(command.c_str(), "r");
    Served served;
    if (child == nullptr) return served;
    const int out = ::fileno(child);
    ::fcntl(out, F_SETFL, ::fcntl(out, F_GETFL) | O_NONBLOCK);

    SharedRig rig;
    std::map<LineListener::ClientId, std::unique_ptr<Session>> sessions;
    auto sendFrames = [&served](const std::vector<Frame>& frames) {
        for (const Frame& frame : frames) {
            served.frames.push_back(
                testing::hexBytes(std::vector<std::uint8_t>(frame.begin(), frame.end())));
        }
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool childDone = false;
    while (std::chrono::steady_clock::now() < deadline && (!childDone || !sessions.empty())) {
        std::vector<pollfd> fds{{out, POLLIN, 0}};
        for (const auto& watch : listener.watches()) {
            fds.push_back(
                {watch.fd,
                 static_cast<short>((watch.read ? POLLIN : 0) | (watch.write ? POLLOUT : 0)), 0});
        }
        ::poll(fds.data(), fds.size(), listener.needsService() ? 0 : 50);
        char buffer[4096];
        for (ssize_t got; !childDone && (got = ::read(out, buffer, sizeof buffer)) != 0;) {
            if (got < 0) break;
            served.clientOutput.append(buffer, static_cast<std::size_t>(got));
        }
        if (!childDone && (fds[0].revents & POLLHUP) != 0) childDone = true;
        for (const Event& event : listener.service()) {
            switch (event.kind) {
                case Event::Kind::Connected:
                    sessions[event.client] = std::make_unique<Session>(rig);
                    break;
                case Event::Kind::Line: {
                    served.lines.push_back(event.line);
                    Reply reply = sessions[event.client]->handleLine(event.line);
                    sendFrames(reply.frames);
                    listener.send(event.client, reply.text);
                    if (reply.close) listener.closeAfterSend(event.client);
                    break;
                }
                case Event::Kind::Closed:
                    sendFrames(sessions[event.client]->close());
                    sessions.erase(event.client);
                    break;
            }
        }
    }
    served.finished = childDone && sessions.empty();
    ::pclose(child);
    ::unlink(script);
    return served;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class HamlibClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("rigctl --version > /dev/null 2>&1") != 0) {
            GTEST_SKIP() << "Hamlib's rigctl is not installed (Debian libhamlib-utils)";
        }
    }
};

TEST_F(HamlibClientTest, SatelliteSessionFramesAndReadBacks) {
    Served served = serveRigctl(
        "S 1 VFOB\nF 435800000\nI 145900000\nM USB 0\nX LSB 0\nf\ni\nm\nx\ns\nT 1\nt\nT 0\n"
        "F 1000\n");
    SCOPED_TRACE(served.clientOutput);
    std::string sent;
    for (const std::string& line : served.lines) sent += line + " / ";
    SCOPED_TRACE(sent);
    ASSERT_TRUE(served.finished);
    // Its handshake reached us and parsed (else rigctl would have ended with an error).
    ASSERT_FALSE(served.lines.empty());
    EXPECT_EQ(served.lines.front(), "\\chk_vfo");
    EXPECT_NE(std::find(served.lines.begin(), served.lines.end(), "\\dump_state"),
              served.lines.end());
    EXPECT_EQ(served.frames, (std::vector<std::string>{
                                 "00 00 00 00 00",  // CAT on before the first frame
                                 "00 00 00 00 0E",  // S 1 VFOB
                                 "43 58 00 00 1E",  // F 435800000
                                 "14 59 00 00 2E",  // I 145900000
                                 "01 00 00 00 17",  // M USB 0
                                 "00 00 00 00 27",  // X LSB 0
                                 "00 00 00 00 08",  // T 1
                                 "00 00 00 00 88",  // T 0
                                 "80 80 80 80 80",  // CAT off when it leaves
                             }));
    // Read-backs (rigctl answers m and t from its own cache, the others from us).
    for (const char* answer :
         {"Frequency: 435800000\n", "TX Frequency: 145900000\n", "Mode: USB\n",
          "TX Mode: LSB\nTX Passband: 2200\n", "Split: 1\nTX VFO: VFOB\n", "PTT: 1\n"}) {
        EXPECT_TRUE(contains(served.clientOutput, answer)) << answer;
    }
    // A frequency outside the bands is refused.
    EXPECT_TRUE(contains(served.clientOutput, "set_freq: error"));
}

// The command sequences of common clients, as rigctl -m 2 scripts: each gets the answers it
// looks for and sends exactly its frames (CAT on first, CAT off when it leaves).
TEST_F(HamlibClientTest, CommonClientSequences) {
    struct Script {
        const char* client;
        std::string commands;
        std::vector<std::string> answers;
        std::vector<std::string> frames;
    };
    const Script scripts[] = {
        // A digital-mode program: frequency and mode, split by the transmit VFO, keying.
        {"digital modes",
         "F 144174000\nM USB 0\nf\nm\nS 1 VFOB\nI 144175500\ni\ns\nT 1\nt\nT 0\nt\n",
         {"Frequency: 144174000\n", "Mode: USB\n", "TX Frequency: 144175500\n",
          "Split: 1\nTX VFO: VFOB\n", "PTT: 0\n"},
         {"00 00 00 00 00", "14 41 74 00 01", "01 01 01 01 07", "00 00 00 00 0E", "14 41 75 50 2E",
          "00 00 00 00 08", "00 00 00 00 88", "80 80 80 80 80"}},
        // A keyboard-mode program: reads, a mode and a frequency, reads again.
        {"keyboard modes",
         "f\nm\nt\nM FM 0\nF 145500000\nf\nm\n",
         {"Frequency: 0\n", "Frequency: 145500000\n", "Mode: FM\n", "PTT: 0\n"},
         {"00 00 00 00 00", "08 01 01 01 07", "14 55 00 00 01", "80 80 80 80 80"}},
        // A logger: polls and sends nothing.
        {"logger", "f\nm\ns\nf\nm\ns\n", {"Frequency: 0\n", "Split: 0\nTX VFO: None\n"}, {}},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.client);
        Served served = serveRigctl(script.commands);
        SCOPED_TRACE(served.clientOutput);
        ASSERT_TRUE(served.finished);
        EXPECT_FALSE(contains(served.clientOutput, "error")) << "an error reply";
        for (const std::string& answer : script.answers) {
            EXPECT_TRUE(contains(served.clientOutput, answer)) << answer;
        }
        EXPECT_EQ(served.frames, script.frames);
    }
}

// The tone unit and the repeater shift: a client's commands give the frames Hamlib's own
// backend for this transceiver (rigctl -m 1010) sends down a serial line for the same
// commands, and the reads answer what was set; \dump_caps shows the functions advertised.
TEST_F(HamlibClientTest, ToneAndShiftFramesAreHamlibsOwn) {
    if (!testing::hamlibRigctlInstalled()) GTEST_SKIP();
    const std::string sets =
        "C 670\nC 744\nU TONE 1\nU TSQL 1\nU TONE 0\nR +\nR -\nR 0\nO 600000\nO 12345\n"
        "C 885\nU TONE 1\nR +\nO 5000000\n";
    const auto serial = testing::runHamlibSerial(sets);
    ASSERT_TRUE(serial.ran) << serial.output;
    std::vector<std::string> expected;
    for (const FrameBytes& frame : serial.frames) {
        expected.push_back(
            testing::hexBytes(std::vector<std::uint8_t>(frame.begin(), frame.end())));
    }
    Served served = serveRigctl(sets + "c\nu TONE\nu TSQL\nr\no\n\\dump_caps\n");
    SCOPED_TRACE(served.clientOutput);
    ASSERT_TRUE(served.finished);
    // Both open with CAT on and end with CAT off around the same frames.
    EXPECT_EQ(served.frames, expected);
    for (const char* answer :
         {"CTCSS Tone: 885\n", "Func Status: 1\n", "Func Status: 0\n", "Rptr Shift: +\n",
          "Rptr Offset: 5000000\n", "Set functions: TONE TSQL \n"}) {
        EXPECT_TRUE(contains(served.clientOutput, answer)) << answer;
    }
}

}  // namespace
}  // namespace orbctl::rigctl
