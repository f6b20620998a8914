// The control port joined to the CAT link: when clients are served, the order of client and
// screen frames on a busy line, the read-back state fed by the screens, and the frames that
// leave the transceiver safe when a client goes or the program ends.

#include "shell/control_port.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/fake_clock.h"
#include "support/fake_serial.h"

namespace orbctl {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kCatOn = "00 00 00 00 00";
const std::string kCatOff = "80 80 80 80 80";

// A loopback client of the control port.
class Client {
  public:
    explicit Client(std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { close(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return connected_; }
    void write(const std::string& text) {
        ASSERT_EQ(::send(fd_, text.data(), text.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(text.size()));
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Takes what has arrived, without waiting; sets ended when the connection ended.
    void take() {
        char buffer[4096];
        for (;;) {
            ssize_t got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got == 0) ended = true;
            if (got <= 0) return;
            received.append(buffer, static_cast<std::size_t>(got));
        }
    }

    std::string received;
    bool ended = false;

  private:
    int fd_ = -1;
    bool connected_ = false;
};

class ControlPortTest : public ::testing::Test {
  protected:
    // Serves the port the way the one wait does until pred holds; false after a deadline.
    bool serveUntil(const std::function<bool()>& pred) {
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline) {
            // The port's pace runs on the fake clock: each turn lets a frame's time pass.
            clock.advanceMs(ControlPort::kFrameLineMs);
            port.service();
            for (Client* client : clients) client->take();
            if (pred()) return true;
            std::vector<pollfd> fds;
            for (const auto& watch : port.watches()) {
                fds.push_back(
                    {watch.fd,
                     static_cast<short>((watch.read ? POLLIN : 0) | (watch.write ? POLLOUT : 0)),
                     0});
            }
            const int wake = port.wakeInMs();
            ::poll(fds.data(), fds.size(), wake < 0 || wake > 5 ? 5 : wake);
        }
        return false;
    }

    std::unique_ptr<Client> connect() {
        auto client = std::make_unique<Client>(listener.port());
        EXPECT_TRUE(client->connected());
        clients.push_back(client.get());
        return client;
    }

    // Sends a line and serves until `lines` reply lines have come back; gives them.
    std::string ask(Client& client, const std::string& line, std::size_t lines = 1) {
        client.received.clear();
        client.write(line + "\n");
        EXPECT_TRUE(serveUntil([&] {
            return static_cast<std::size_t>(
                       std::count(client.received.begin(), client.received.end(), '\n')) >= lines;
        })) << line;
        return client.received;
    }

    // The frames written since the last call, in hexadecimal, one string per write.
    std::vector<std::string> takeWrites() {
        std::vector<std::string> writes;
        for (std::size_t i = seenEvents; i < serial.events.size(); ++i) {
            if (serial.events[i].rfind("write ", 0) == 0)
                writes.push_back(serial.events[i].substr(6));
        }
        seenEvents = serial.events.size();
        return writes;
    }

    testing::FakeSerialDevice serial;
    CatLink link{serial};
    LineListener listener{ListenAddress{"127.0.0.1", 0}, ControlPort::listenerLimits()};
    testing::FakeClock clock;
    ControlPort port{listener, link, clock};
    std::vector<Client*> clients;
    std::size_t seenEvents = 0;
};

TEST_F(ControlPortTest, BeforeThePortIsChosenClientsAreAnsweredAndNothingIsSent) {
    auto client = connect();
    // The handshake is answered; a command that would send answers an I/O error at once.
    EXPECT_EQ(ask(*client, "\\chk_vfo"), "0\n");
    EXPECT_EQ(ask(*client, "F 145900000"), "RPRT -6\n");
    EXPECT_EQ(ask(*client, "T 1"), "RPRT -6\n");
    EXPECT_EQ(ask(*client, "f"), "0\n");
    EXPECT_EQ(port.queuedFrames(), 0u);
    client->close();
    ASSERT_TRUE(serveUntil([&] { return port.openSessions() == 0; }));
    EXPECT_TRUE(serial.events.empty());

    // Once the port is open, the same command goes out through the link.
    link.catOn();
    takeWrites();
    auto later = connect();
    EXPECT_EQ(ask(*later, "F 145900000"), "RPRT 0\n");
    ASSERT_TRUE(serveUntil([&] { return port.queuedFrames() == 0; }));
    // CAT is on already (the main menu's): the frequency frame alone.
    EXPECT_EQ(takeWrites(), std::vector<std::string>{"14 59 00 00 01"});
    EXPECT_EQ(port.openSessions(), 1u);
}

// Client frames go out no faster than the line carries them; a client whose frames fill
// its share of the queue is answered an error and its command sends nothing.
TEST_F(ControlPortTest, ClientFramesArePacedToTheLineAndAFullQueueAnswersAnError) {
    link.catOn();
    auto client = connect();
    takeWrites();
    std::vector<std::int64_t> writeTimes;
    serial.onEvent = [&](const std::string& event) {
        if (event.rfind("write ", 0) == 0) writeTimes.push_back(clock.monotonicMs());
    };
    // A flood of distinct frequencies in one write, all answered before any frame can go.
    std::string flood;
    const int kLines = 40;
    for (int i = 0; i < kLines; ++i) flood += "F " + std::to_string(145'000'000 + i * 10) + "\n";
    client->write(flood);
    const auto answered = [&] {
        return std::count(client->received.begin(), client->received.end(), '\n') >= kLines;
    };
    // The fake clock stands still meanwhile: no frame may go yet.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!answered()) {
        ASSERT_LT(Clock::now(), deadline) << client->received;
        port.service();
        client->take();
    }
    const std::string ok = "RPRT 0\n";
    const std::string busy = "RPRT -14\n";
    std::size_t oks = 0;
    std::size_t busies = 0;
    for (std::size_t at = 0; at < client->received.size();) {
        if (client->received.compare(at, ok.size(), ok) == 0) {
            ++oks;
            at += ok.size();
        } else if (client->received.compare(at, busy.size(), busy) == 0) {
            ++busies;
            at += busy.size();
        } else {
            FAIL() << client->received;
        }
    }
    EXPECT_EQ(oks, ControlPort::kMaxQueuedFramesPerClient);
    EXPECT_EQ(busies, kLines - ControlPort::kMaxQueuedFramesPerClient);
    // The queued frames leave one per frame time.
    ASSERT_TRUE(serveUntil([&] { return port.queuedFrames() == 0; }));
    EXPECT_EQ(takeWrites().size(), ControlPort::kMaxQueuedFramesPerClient);
    ASSERT_EQ(writeTimes.size(), ControlPort::kMaxQueuedFramesPerClient);
    for (std::size_t i = 1; i < writeTimes.size(); ++i) {
        EXPECT_GE(writeTimes[i] - writeTimes[i - 1], ControlPort::kFrameLineMs);
    }
    // With the queue empty again the client is served.
    EXPECT_EQ(ask(*client, "F 146000000"), "RPRT 0\n");
}

TEST_F(ControlPortTest, ReadsAnswerWhatTheScreensSent) {
    link.catOn();
    auto client = connect();
    EXPECT_EQ(ask(*client, "f"), "0\n");
    // The manual panel: frequency 145.850 MHz, FM narrow with its 0x01 fillers; the set-up:
    // satellite mode on and the uplink 435.250 MHz.
    link.sendFrame(FrameBytes{0x14, 0x58, 0x50, 0x00, 0x01});
    link.sendFrame(FrameBytes{0x88, 0x01, 0x01, 0x01, 0x07});
    link.sendFrame(FrameBytes{0x00, 0x00, 0x00, 0x00, 0x0E});
    link.sendFrame(FrameBytes{0x43, 0x52, 0x50, 0x00, 0x2E});
    EXPECT_EQ(ask(*client, "f"), "145850000\n");
    EXPECT_EQ(ask(*client, "m", 2), "FMN\n8000\n");
    EXPECT_EQ(ask(*client, "i"), "435250000\n");
    EXPECT_EQ(ask(*client, "s", 2), "1\nVFOB\n");
}

TEST_F(ControlPortTest, OnABusyLineAScreenFrameWaitsForNoQueuedClientFrame) {
    link.catOff();
    auto client = connect();
    takeWrites();
    serial.unsent = 12;  // a frame and a bit still leaving the UART
    client->write("I 145900000\n");
    ASSERT_TRUE(serveUntil([&] { return client->received == "RPRT 0\n"; }));
    // CAT on, satellite mode on, the uplink: answered, but queued until the line is idle.
    EXPECT_TRUE(takeWrites().empty());
    EXPECT_EQ(port.queuedFrames(), 3u);
    EXPECT_EQ(port.wakeInMs(), 28);  // 12 bytes of 11 bits at 4800 baud, rounded up

    // A panel key goes out at once, ahead of the queue; the rest wait for the line.
    link.sendFrame(FrameBytes{0x01, 0x01, 0x01, 0x01, 0x07});
    EXPECT_EQ(takeWrites(), std::vector<std::string>{"01 01 01 01 07"});
    serial.unsent = 0;
    ASSERT_TRUE(serveUntil([&] { return port.queuedFrames() == 0; }));
    EXPECT_EQ(takeWrites(), (std::vector<std::string>{kCatOn, "00 00 00 00 0E", "14 59 00 00 2E"}));
    EXPECT_EQ(port.queuedFrames(), 0u);
}

TEST_F(ControlPortTest, QueuedClientFramesAreNotedInLineOrder) {
    link.catOff();
    auto client = connect();
    serial.unsent = 5;
    client->write("F 435800000\n");
    ASSERT_TRUE(serveUntil([&] { return client->received == "RPRT 0\n"; }));
    // A screen's frequency passes the queued CAT on and frequency.
    takeWrites();
    link.sendFrame(FrameBytes{0x14, 0x58, 0x50, 0x00, 0x01});
    EXPECT_EQ(takeWrites(), std::vector<std::string>{"14 58 50 00 01"});
    EXPECT_EQ(port.state().rxHz, 145850000);
    serial.unsent = 0;
    ASSERT_TRUE(serveUntil([&] { return port.queuedFrames() == 0; }));
    EXPECT_EQ(takeWrites(), (std::vector<std::string>{kCatOn, "43 58 00 00 01"}));
    EXPECT_EQ(port.state().rxHz, 435800000);
    EXPECT_TRUE(port.state().catOn);
    // The client's CAT on went out last, so its leaving turns CAT off again.
    client->close();
    ASSERT_TRUE(serveUntil([&] { return port.openSessions() == 0 && port.queuedFrames() == 0; }));
    EXPECT_EQ(takeWrites(), std::vector<std::string>{kCatOff});
}

// A screen's CAT off sends the client frames still queued first: none follows it.
TEST_F(ControlPortTest, AScreensCatOffSendsTheQueuedClientFramesFirst) {
    link.catOn();
    auto client = connect();
    serial.unsent = 5;
    EXPECT_EQ(ask(*client, "F 435800000"), "RPRT 0\n");
    EXPECT_EQ(port.queuedFrames(), 1u);
    takeWrites();
    link.catOff();
    EXPECT_EQ(takeWrites(), (std::vector<std::string>{"43 58 00 00 01", kCatOff}));
    EXPECT_EQ(port.queuedFrames(), 0u);
    EXPECT_FALSE(port.state().catOn);
}

TEST_F(ControlPortTest, AKeyedClientThatLeavesUnkeysThenTurnsCatOff) {
    link.catOff();
    auto client = connect();
    takeWrites();
    EXPECT_EQ(ask(*client, "T 1"), "RPRT 0\n");
    ASSERT_TRUE(serveUntil([&] { return port.queuedFrames() == 0; }));
    EXPECT_EQ(takeWrites(), (std::vector<std::string>{kCatOn, "00 00 00 00 08"}));
    EXPECT_EQ(ask(*client, "t"), "1\n");
    client->close();
    ASSERT_TRUE(serveUntil([&] { return port.openSessions() == 0 && port.queuedFrames() == 0; }));
    EXPECT_EQ(takeWrites(), (std::vector<std::string>{"00 00 00 00 88", kCatOff}));
}

TEST_F(ControlPortTest, QuitEndsTheSessionAndClosesAfterTheReply) {
    link.catOff();
    auto client = connect();
    EXPECT_EQ(ask(*client, "M USB 0"), "RPRT 0\n");
    ASSERT_TRUE(serveUntil([&] { return port.queuedFrames() == 0; }));
    takeWrites();
    client->received.clear();
    client->write("q\n");
    ASSERT_TRUE(serveUntil([&] { return client->ended && port.queuedFrames() == 0; }));
    EXPECT_EQ(client->received, "RPRT 0\n");
    EXPECT_EQ(takeWrites(), std::vector<std::string>{kCatOff});
    EXPECT_EQ(port.openSessions(), 0u);
}

// Gpredict's duplex cycle as raw lines: it selects a VFO before each frequency. With
// satellite mode on, the downlink goes to the receive side and the uplink to the transmit
// side; reads answer each side.
TEST_F(ControlPortTest, ATrackersDuplexCycleTunesEachLinkOnItsOwnSide) {
    link.catOn();
    auto client = connect();
    EXPECT_EQ(ask(*client, "S 1 VFOB"), "RPRT 0\n");
    takeWrites();
    ASSERT_TRUE(serveUntil([&] { return port.queuedFrames() == 0; }));
    takeWrites();
    for (const auto& [line, answer] : std::vector<std::pair<std::string, std::string>>{
             {"V Sub", "RPRT 0\n"},
             {"F 145950000", "RPRT 0\n"},
             {"V Main", "RPRT 0\n"},
             {"F 435850000", "RPRT 0\n"},
             {"f", "435850000\n"},
             {"V Sub", "RPRT 0\n"},
             {"f", "145950000\n"},
             {"V Main", "RPRT 0\n"},
         }) {
        EXPECT_EQ(ask(*client, line), answer) << line;
    }
    ASSERT_TRUE(serveUntil([&] { return port.queuedFrames() == 0; }));
    EXPECT_EQ(takeWrites(), (std::vector<std::string>{"14 59 50 00 2E", "43 58 50 00 1E"}));
}

// The two ways the program ends with its port open: the normal quit's CAT off and the
// release of every other ending. Either way a keyed transmitter is unkeyed first.
class ProgramEndTest : public ControlPortTest,
                       public ::testing::WithParamInterface<void (CatLink::*)()> {};

TEST_P(ProgramEndTest, TheLastCatOffFollowsPttOffWhileAClientKeyed) {
    link.catOn();
    auto client = connect();
    EXPECT_EQ(ask(*client, "T 1"), "RPRT 0\n");
    ASSERT_TRUE(serveUntil([&] { return port.queuedFrames() == 0; }));
    takeWrites();
    (link.*GetParam())();
    EXPECT_EQ(takeWrites(), (std::vector<std::string>{"00 00 00 00 88", kCatOff}));
}

INSTANTIATE_TEST_SUITE_P(Endings, ProgramEndTest,
                         ::testing::Values(&CatLink::finalCatOff, &CatLink::releaseOnExit));

// A screen's CAT off (the panel's X and Q, the scan, the satellite menu) never leaves the
// transmitter keyed under it.
TEST_F(ControlPortTest, EveryCatOffOfTheScreensFollowsPttOffWhileAClientKeyed) {
    const std::pair<const char*, std::function<void()>> offs[] = {
        {"CAT off", [&] { link.catOff(); }},
        {"close, then CAT off",
         [&] {
             link.closeBeforeCatOff();
             link.catOff();
         }},
    };
    for (const auto& [name, off] : offs) {
        SCOPED_TRACE(name);
        link.catOn();
        takeWrites();
        auto client = connect();
        EXPECT_EQ(ask(*client, "T 1"), "RPRT 0\n");
        off();
        EXPECT_EQ(takeWrites(),
                  (std::vector<std::string>{"00 00 00 00 08", "00 00 00 00 88", kCatOff}));
        // Unkeyed once: the next CAT off is CAT off alone.
        link.catOff();
        EXPECT_EQ(takeWrites(), std::vector<std::string>{kCatOff});
        client->close();
        serveUntil([&] { return port.openSessions() == 0; });
        takeWrites();
        std::erase(clients, client.get());
    }
}

TEST_F(ControlPortTest, WithoutAKeyedTransmitterTheEndIsCatOffAlone) {
    link.catOn();
    auto client = connect();
    EXPECT_EQ(ask(*client, "T 1"), "RPRT 0\n");
    EXPECT_EQ(ask(*client, "T 0"), "RPRT 0\n");
    ASSERT_TRUE(serveUntil([&] { return port.queuedFrames() == 0; }));
    takeWrites();
    link.finalCatOff();
    EXPECT_EQ(takeWrites(), std::vector<std::string>{kCatOff});
}

}  // namespace
}  // namespace orbctl
