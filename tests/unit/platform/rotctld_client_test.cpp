#include "platform/rotctld_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_clock.h"

namespace orbctl {
namespace {

using Link = RotatorReport::Link;
// Long enough for a loopback connection or line to arrive, for checks that none does.
constexpr std::chrono::milliseconds kBrief(200);

// A loopback listener standing in for rotctld; the test answers for it line by line.
class Peer {
  public:
    Peer() {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listenFd_, 4);
        socklen_t length = sizeof address;
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Peer() {
        hangUp();
        if (listenFd_ >= 0) ::close(listenFd_);
    }
    std::uint16_t port() const { return port_; }

    bool accept() {
        pollfd probe{listenFd_, POLLIN, 0};
        if (::poll(&probe, 1, 0) != 1) return false;
        fd_ = ::accept(listenFd_, nullptr, nullptr);
        return fd_ >= 0;
    }
    // The next whole line the client sent, if one has come.
    std::optional<std::string> line() {
        char chunk[512];
        pollfd probe{fd_, POLLIN, 0};
        while (::poll(&probe, 1, 0) == 1) {
            const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
            if (got <= 0) break;
            input_.append(chunk, static_cast<std::size_t>(got));
        }
        const std::size_t end = input_.find('\n');
        if (end == std::string::npos) return std::nullopt;
        std::string text = input_.substr(0, end);
        input_.erase(0, end + 1);
        return text;
    }
    void send(const std::string& text) const {
        ASSERT_EQ(::send(fd_, text.data(), text.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(text.size()));
    }
    void hangUp() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        input_.clear();
    }
    void stopListening() {
        ::close(listenFd_);
        listenFd_ = -1;
    }

  private:
    int listenFd_ = -1;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::string input_;
};

// The fake clock, whose monotonic scale can be made to follow real time as well, so that a
// wait bounded on it ends.
class TestClock : public testing::FakeClock {
  public:
    std::int64_t monotonicMs() override {
        if (!realFrom_) return FakeClock::monotonicMs();
        return FakeClock::monotonicMs() + std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - *realFrom_)
                                              .count();
    }
    void followRealTime() { realFrom_ = std::chrono::steady_clock::now(); }

  private:
    std::optional<std::chrono::steady_clock::time_point> realFrom_;
};

class RotctldClientTest : public ::testing::Test, public Trace {
  protected:
    RotctldClientTest() : client(ListenAddress{"127.0.0.1", peer.port()}, clock, this) {}

    void note(const std::string& text) override { notes.push_back(text); }

    // Services the client until a condition holds, for at most a limit of real time.
    bool serviceUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(2)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            client.service();
            if (done()) return true;
            ::usleep(1000);
        }
        return false;
    }
    // The next line the client sends, servicing it meanwhile.
    std::string nextLine() {
        std::optional<std::string> line;
        serviceUntil([&] { return (line = peer.line()).has_value(); });
        return line.value_or("(nothing)");
    }
    void connect() {
        ASSERT_TRUE(serviceUntil([&] { return peer.accept(); }));
        ASSERT_TRUE(serviceUntil([&] { return client.report().link == Link::Up; }));
        ASSERT_EQ(nextLine(), "\\dump_state");
        peer.send(
            "1\n1\nmin_az=-180.000000\nmax_az=450.000000\nmin_el=0.000000\n"
            "max_el=180.000000\nsouth_zero=0\nrot_type=AzEl\ndone\n");
    }

    Peer peer;
    TestClock clock;
    std::vector<std::string> notes;
    RotctldClient client;
};

TEST_F(RotctldClientTest, ReadsTheReachThenQueriesThePositionEachSecondAndSendsCommands) {
    connect();
    EXPECT_EQ(nextLine(), "p");
    EXPECT_EQ(client.report().reach.maxAzimuthDeg, 450.0);
    EXPECT_EQ(client.report().reach.maxElevationDeg, 180.0);
    peer.send("10.00\n20.00\n");
    ASSERT_TRUE(serviceUntil([&] { return client.report().position.has_value(); }));
    EXPECT_EQ(*client.report().position, (RotatorAngles{10.0, 20.0}));

    // A position asked while none is in flight goes before the next query; a second one
    // replaces the first while that waits.
    client.point({100.0, 5.0});
    client.point({120.5, 6.25});
    EXPECT_EQ(nextLine(), "P 120.50 6.25");
    peer.send("RPRT 0\n");
    // The next query waits for the second to be over.
    EXPECT_FALSE(serviceUntil([&] { return peer.line().has_value(); }, kBrief));
    clock.advanceMs(1000);
    EXPECT_EQ(nextLine(), "p");
    peer.send("16.00\n20.00\n");  // six degrees in a second
    ASSERT_TRUE(serviceUntil([&] { return client.report().position->azimuthDeg == 16.0; }));
    EXPECT_DOUBLE_EQ(client.report().slewRateDegPerS, 6.0);

    client.park();
    EXPECT_EQ(nextLine(), "K");
    peer.send("RPRT -1\n");
    ASSERT_TRUE(serviceUntil([&] { return client.report().refusals == 1; }));
    EXPECT_EQ(client.report().problem, "RPRT -1 to K");
    // The trace has every command and the refusal.
    std::string trace;
    for (const std::string& note : notes) trace += note + "\n";
    EXPECT_NE(trace.find("rotator P 120.50 6.25\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("rotator K\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("rotator answered RPRT -1 to K\n"), std::string::npos) << trace;
}

TEST_F(RotctldClientTest, ALostConnectionIsMadeAgainAfterAPauseThatGrows) {
    connect();
    EXPECT_EQ(nextLine(), "p");
    peer.hangUp();
    ASSERT_TRUE(serviceUntil([&] { return client.report().link == Link::Down; }));
    EXPECT_EQ(client.report().problem, "rotctld closed the connection");
    // Nothing before the pause is over.
    EXPECT_FALSE(serviceUntil([&] { return peer.accept(); }, kBrief));
    clock.advanceMs(1000);
    connect();
    EXPECT_EQ(client.report().connections, 2u);

    // With nothing listening, the pauses double: 1 s, 2 s, 4 s.
    peer.hangUp();
    peer.stopListening();
    std::vector<std::int64_t> attempts;
    for (int i = 0; i < 8000 && attempts.size() < 4; ++i) {
        const auto due = client.serviceDueMs();
        const std::size_t notesBefore = notes.size();
        client.service();
        for (std::size_t n = notesBefore; n < notes.size(); ++n) {
            if (notes[n].find("next try") != std::string::npos) {
                attempts.push_back(clock.monotonicMs());
            }
        }
        if (due && *due > clock.monotonicMs()) clock.advanceMs(*due - clock.monotonicMs());
        ::usleep(200);
    }
    ASSERT_EQ(attempts.size(), 4u);
    EXPECT_EQ(attempts[2] - attempts[1], 2000);
    EXPECT_EQ(attempts[3] - attempts[2], 4000);
}

// A park or position still unanswered when the connection goes is counted as lost; a lost
// position query is not.
TEST_F(RotctldClientTest, CommandsUnansweredWhenTheConnectionGoesAreCountedLost) {
    connect();
    EXPECT_EQ(nextLine(), "p");
    peer.hangUp();
    ASSERT_TRUE(serviceUntil([&] { return client.report().link == Link::Down; }));
    EXPECT_EQ(client.report().lostCommands, 0u);

    clock.advanceMs(1000);
    connect();
    EXPECT_EQ(nextLine(), "p");
    peer.send("0.00\n0.00\n");
    client.park();
    EXPECT_EQ(nextLine(), "K");
    peer.hangUp();
    ASSERT_TRUE(serviceUntil([&] { return client.report().link == Link::Down; }));
    EXPECT_EQ(client.report().lostCommands, 1u);
}

TEST_F(RotctldClientTest, APeerThatHangsOrSendsNonsenseIsLeft) {
    connect();
    EXPECT_EQ(nextLine(), "p");
    clock.advanceMs(10000);  // no answer to the query
    ASSERT_TRUE(serviceUntil([&] { return client.report().link == Link::Down; }));
    EXPECT_EQ(client.report().problem, "no answer to p in 10 s");

    peer.hangUp();
    clock.advanceMs(1000);
    connect();
    EXPECT_EQ(nextLine(), "p");
    peer.send(std::string(5000, 'x'));  // a line without end, longer than any reply
    ASSERT_TRUE(serviceUntil([&] { return client.report().link == Link::Down; }));
    EXPECT_EQ(client.report().problem, "a reply line longer than 1024 bytes");
}

// The program's end: the park asked goes out and its answer is awaited; with nothing asked
// the wait ends at once.
TEST_F(RotctldClientTest, AwaitingCommandsSendsWhatWaitsAndEndsWithItsAnswer) {
    connect();
    EXPECT_EQ(nextLine(), "p");
    peer.send("10.00\n20.00\n");
    ASSERT_TRUE(serviceUntil([&] { return client.report().position.has_value(); }));
    clock.followRealTime();

    client.park();
    std::thread rotctld([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            if (const auto line = peer.line()) {
                if (*line == "K") peer.send("RPRT 0\n");
                return;
            }
            ::usleep(1000);
        }
    });
    const bool answered = client.awaitCommands(10000);
    rotctld.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(notes.back(), "rotator K");
    EXPECT_EQ(client.report().refusals, 0u);

    EXPECT_TRUE(client.awaitCommands(10000));
    EXPECT_FALSE(peer.line().has_value());
}

// A rotctld that does not answer holds the end no longer than the bound; one that hangs up
// or is not connected ends the wait at once.
TEST_F(RotctldClientTest, AwaitingCommandsEndsWithinTheBoundWhateverThePeerDoes) {
    connect();
    EXPECT_EQ(nextLine(), "p");  // never answered: the park waits behind it
    clock.followRealTime();
    client.park();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.awaitCommands(300));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_EQ(client.report().link, Link::Up);

    peer.hangUp();
    EXPECT_FALSE(client.awaitCommands(60000));
    EXPECT_EQ(client.report().link, Link::Down);
    client.park();
    EXPECT_FALSE(client.awaitCommands(60000));
    EXPECT_FALSE(peer.accept()) << "no new connection is made for it";
}

TEST(RotctldClientSetupTest, AnUnknownHostIsASettingsErrorNamingTheVariable) {
    testing::FakeClock clock;
    try {
        RotctldClient client(ListenAddress{"no-such-host.invalid", 4533}, clock, nullptr);
        ADD_FAILURE() << "accepted";
    } catch (const SettingsError& error) {
        EXPECT_NE(std::string(error.what()).find("ORBCTL_ROTCTLD"), std::string::npos);
    }
}

}  // namespace
}  // namespace orbctl
