/*
 * Exercises LineListener, a TCP line server driven by its owner: the owner polls the descriptors
 * from watches(), then calls service(), which returns Connected, Line and Closed events, and
 * replies go out through send(). Each test drives both ends in one thread. Plain-socket Client
 * objects write and read, and keep servicing the listener while they wait, since nothing else
 * does. The fixture listens on a system-chosen loopback port with a recognisable overlong-line
 * reply. The limits tests pass their own millisecond clock to service() to reach idle,
 * partial-line and drain deadlines without real waiting.
 */
#include "platform/line_listener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orbctl {
namespace {

using Event = LineListener::Event;
using Kind = LineListener::Event::Kind;
using Clock = std::chrono::steady_clock;

constexpr auto kDeadline = std::chrono::seconds(5);

// Only the overlong-line reply is set. The other limits keep their defaults, which the tests below
// show include eight clients and 1024-byte lines.
LineListenerLimits testLimits() {
    LineListenerLimits limits;
    limits.overlongLineReply = "TOO LONG\n";
    return limits;
}

// A loopback client on a plain socket; reads wait at most the deadline.
class Client {
  public:
    // The connect blocks, and only its outcome is kept in connected_; a successful connect does
    // not mean the listener will keep the client.
    explicit Client(std::uint16_t port, int family = AF_INET) {
        fd_ = ::socket(family, SOCK_STREAM, 0);
        if (family == AF_INET6) {
            sockaddr_in6 address{};
            address.sin6_family = AF_INET6;
            address.sin6_port = htons(port);
            address.sin6_addr = in6addr_loopback;
            connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        } else {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        }
    }
    ~Client() { ::close(fd_); }
    bool connected() const { return connected_; }
    int fd() const { return fd_; }

    void write(const std::string& text) {
        // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE; a
        // short write fails the test.
        ASSERT_EQ(::send(fd_, text.data(), text.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(text.size()));
    }
    // Half-closes the stream: the listener sees the end of input while this side can still read
    // replies.
    void endWriting() { ::shutdown(fd_, SHUT_WR); }

    // Reads until the text has the length or the connection ends; servicing the listener
    // meanwhile. Sets ended when the connection ended.
    std::string read(LineListener& listener, std::vector<Event>& events, std::size_t length,
                     bool* ended = nullptr) {
        std::string text;
        const auto deadline = Clock::now() + kDeadline;
        // Each pass polls the socket for up to 10 ms and then services the listener, because
        // replies only move when service() runs on this same thread.
        while (text.size() < length && Clock::now() < deadline) {
            pollfd one{fd_, POLLIN, 0};
            if (::poll(&one, 1, 10) == 1) {
                char buffer[4096];
                ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
                // Zero is an orderly close and a negative value an error such as a reset; both
                // count as the end.
                if (got <= 0) {
                    if (ended != nullptr) *ended = true;
                    return text;
                }
                text.append(buffer, static_cast<std::size_t>(got));
            }
            for (Event& event : listener.service()) events.push_back(std::move(event));
        }
        return text;
    }

    // True when the peer closes within the deadline (a reset counts as a close).
    bool seesEnd(LineListener& listener, std::vector<Event>& events) {
        bool ended = false;
        // Asks for 1 MiB, so the loop ends only at the peer's close or at the deadline.
        read(listener, events, 1 << 20, &ended);
        return ended;
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

// Services the listener (waiting in poll on its descriptors, as the program's wait does)
// until the condition on the events so far holds or the deadline passes.
bool serviceUntil(LineListener& listener, std::vector<Event>& events,
                  const std::function<bool(const std::vector<Event>&)>& done) {
    const auto deadline = Clock::now() + kDeadline;
    while (!done(events)) {
        if (Clock::now() > deadline) return false;
        // Builds the poll set from watches(). The timeout is zero when needsService() reports
        // buffered work and 20 ms otherwise. The poll result is not used, because service() runs
        // on every pass anyway.
        std::vector<pollfd> fds;
        for (const auto& watch : listener.watches()) {
            short wanted =
                static_cast<short>((watch.read ? POLLIN : 0) | (watch.write ? POLLOUT : 0));
            fds.push_back({watch.fd, wanted, 0});
        }
        ::poll(fds.data(), fds.size(), listener.needsService() ? 0 : 20);
        for (Event& event : listener.service()) events.push_back(std::move(event));
    }
    return true;
}

std::size_t countOf(const std::vector<Event>& events, Kind kind) {
    std::size_t count = 0;
    for (const Event& event : events) count += event.kind == kind ? 1 : 0;
    return count;
}

std::vector<std::string> linesOf(const std::vector<Event>& events, LineListener::ClientId id) {
    std::vector<std::string> lines;
    for (const Event& event : events) {
        if (event.kind == Kind::Line && event.client == id) lines.push_back(event.line);
    }
    return lines;
}

class LineListenerTest : public ::testing::Test {
  protected:
    // Port 0 lets the system pick a free port, which port() then reports.
    LineListener listener{ListenAddress{"127.0.0.1", 0}, testLimits()};
    std::vector<Event> events;

    void serviceFor(std::chrono::milliseconds time) {
        const auto end = Clock::now() + time;
        serviceUntil(listener, events, [end](const auto&) { return Clock::now() > end; });
    }

    // Counts are totals over all events so far, so waiting for a second Closed needs a count of 2.
    bool waitFor(Kind kind, std::size_t count) {
        return serviceUntil(listener, events,
                            [&](const std::vector<Event>& e) { return countOf(e, kind) >= count; });
    }
};

TEST_F(LineListenerTest, LinesAcrossReadsAndRepliesBack) {
    ASSERT_NE(listener.port(), 0);
    Client client(listener.port());
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(waitFor(Kind::Connected, 1));
    const auto id = events.front().client;

    // No line end has been sent yet, so 50 ms of servicing must yield no Line event.
    client.write("F 145");
    serviceFor(std::chrono::milliseconds(50));
    EXPECT_EQ(countOf(events, Kind::Line), 0u);
    client.write("850000\r\nf");
    client.write("\n\n");
    ASSERT_TRUE(waitFor(Kind::Line, 3));
    // Lines split on LF only: the CR stays in the first line, and "\n\n" gives "f" and then an
    // empty line.
    EXPECT_EQ(linesOf(events, id), (std::vector<std::string>{"F 145850000\r", "f", ""}));

    listener.send(id, "RPRT 0\n");
    listener.send(id, "145850000\n");
    // 17 is the 7 bytes of "RPRT 0\n" plus the 10 of "145850000\n"; both sends arrive in the order
    // given.
    EXPECT_EQ(client.read(listener, events, 17), "RPRT 0\n145850000\n");
    EXPECT_EQ(listener.clientCount(), 1u);
}

TEST_F(LineListenerTest, ClientsTakeTurnsOneLineEach) {
    Client a(listener.port());
    Client b(listener.port());
    ASSERT_TRUE(waitFor(Kind::Connected, 2));
    a.write("a1\na2\na3\n");
    b.write("b1\nb2\n");
    ASSERT_TRUE(waitFor(Kind::Line, 5));
    // Every service() call gives at most one line per client, in each client's order.
    std::vector<std::string> all;
    for (const Event& event : events) {
        if (event.kind == Kind::Line) all.push_back(event.line);
    }
    // events[0] and events[1] are the two Connected events from the wait above, so their ids split
    // the five lines between a and b.
    EXPECT_EQ(linesOf(events, events[0].client).size() + linesOf(events, events[1].client).size(),
              5u);
    auto position = [&all](const std::string& line) {
        return std::find(all.begin(), all.end(), line) - all.begin();
    };
    EXPECT_LT(position("a1"), position("a2"));
    EXPECT_LT(position("a2"), position("a3"));
    EXPECT_LT(position("b1"), position("b2"));
    // b's two lines are not both behind all of a's.
    EXPECT_LT(position("b1"), position("a3"));
    // Once all five lines are handed out, nothing is left buffered.
    EXPECT_FALSE(listener.needsService());
}

TEST_F(LineListenerTest, TheNinthClientIsClosed) {
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 8; ++i) clients.push_back(std::make_unique<Client>(listener.port()));
    ASSERT_TRUE(waitFor(Kind::Connected, 8));
    // The ninth connect succeeds at the socket level; the listener then closes it without
    // reporting Connected.
    Client ninth(listener.port());
    EXPECT_TRUE(ninth.seesEnd(listener, events));
    EXPECT_EQ(countOf(events, Kind::Connected), 8u);
    EXPECT_EQ(listener.clientCount(), 8u);

    // The eight are still served, and a place freed is taken again.
    clients[3]->write("still here\n");
    ASSERT_TRUE(waitFor(Kind::Line, 1));
    // Destroying the Client closes its socket; the listener reports this as Closed, which frees a
    // place for the tenth.
    clients[0].reset();
    ASSERT_TRUE(waitFor(Kind::Closed, 1));
    Client tenth(listener.port());
    ASSERT_TRUE(waitFor(Kind::Connected, 9));
    EXPECT_EQ(listener.clientCount(), 8u);
}

TEST_F(LineListenerTest, ALongLineIsRefusedAndItsClientClosed) {
    Client client(listener.port());
    Client other(listener.port());
    ASSERT_TRUE(waitFor(Kind::Connected, 2));
    // 2000 bytes with no newline pass the 1024-byte limit. The listener answers with the
    // configured text, closes the connection and produces no Line.
    client.write(std::string(2000, 'F'));
    bool ended = false;
    EXPECT_EQ(client.read(listener, events, 100, &ended), "TOO LONG\n");
    EXPECT_TRUE(ended);
    ASSERT_TRUE(waitFor(Kind::Closed, 1));
    EXPECT_EQ(countOf(events, Kind::Line), 0u);

    // A line of exactly the limit is a line.
    other.write(std::string(1024, 'x') + "\n");
    ASSERT_TRUE(waitFor(Kind::Line, 1));
    // 1024 characters and an LF give a 1024-byte line, so the LF does not count against the limit.
    EXPECT_EQ(events.back().line.size(), 1024u);
}

TEST_F(LineListenerTest, ASixtyFourKilobyteLineEndsTheConnection) {
    Client client(listener.port());
    ASSERT_TRUE(waitFor(Kind::Connected, 1));
    // Sent without blocking, while the listener is serviced.
    const std::string line(64 * 1024, 'A');
    std::size_t sent = 0;
    const auto deadline = Clock::now() + kDeadline;
    // MSG_DONTWAIT returns EAGAIN on a full socket buffer instead of blocking, so each pass can
    // service the listener. The loop stops once everything is sent, on any other error, or at the
    // deadline.
    while (sent < line.size() && Clock::now() < deadline) {
        ssize_t n = ::send(client.fd(), line.data() + sent, line.size() - sent,
                           MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) sent += static_cast<std::size_t>(n);
        if (n < 0 && errno != EAGAIN) break;  // the listener has closed
        for (Event& event : listener.service()) events.push_back(std::move(event));
    }
    // The listener ends the connection instead of reporting the 64 KiB as a line.
    EXPECT_TRUE(client.seesEnd(listener, events));
    ASSERT_TRUE(waitFor(Kind::Closed, 1));
    EXPECT_EQ(countOf(events, Kind::Line), 0u);
}

TEST_F(LineListenerTest, AClientThatStopsReadingIsClosedWithoutStallingOthers) {
    Client slow(listener.port());
    Client other(listener.port());
    ASSERT_TRUE(waitFor(Kind::Connected, 2));
    const auto slowId = events[0].client;
    const auto otherId = events[1].client;
    const std::string reply(1000, 'r');
    // Far more than the socket buffers and the output limit take.
    for (int i = 0; i < 10000 && listener.clientCount() == 2; ++i) listener.send(slowId, reply);
    // The loop only calls send(), so send() itself drops the client once its queued output passes
    // the limit; the full 10000 sends would queue about 10 MB.
    EXPECT_EQ(listener.clientCount(), 1u);
    // The Closed event comes out only from a later service() call.
    ASSERT_TRUE(waitFor(Kind::Closed, 1));
    EXPECT_EQ(events.back().client, slowId);

    other.write("f\n");
    ASSERT_TRUE(waitFor(Kind::Line, 1));
    listener.send(otherId, "ok\n");
    EXPECT_EQ(other.read(listener, events, 3), "ok\n");
}

TEST_F(LineListenerTest, CloseAfterSendDeliversTheReplyFirst) {
    Client client(listener.port());
    ASSERT_TRUE(waitFor(Kind::Connected, 1));
    // Two lines arrive, but the closeAfterSend after the first keeps "ignored" from ever becoming
    // a Line event, as the final count checks.
    client.write("q\nignored\n");
    ASSERT_TRUE(waitFor(Kind::Line, 1));
    listener.send(events.back().client, "bye\n");
    // The reply queued before the close request reaches the client before the connection ends.
    listener.closeAfterSend(events.back().client);
    bool ended = false;
    EXPECT_EQ(client.read(listener, events, 100, &ended), "bye\n");
    EXPECT_TRUE(ended);
    ASSERT_TRUE(waitFor(Kind::Closed, 1));
    EXPECT_EQ(countOf(events, Kind::Line), 1u);
}

TEST_F(LineListenerTest, AClientsLastLinesAreTakenBeforeItsEnd) {
    Client client(listener.port());
    ASSERT_TRUE(waitFor(Kind::Connected, 1));
    const auto id = events.front().client;
    client.write("F 145850000\nf");  // the last line has no line end
    // Ending the write side lets the unterminated "f" count as a line. The connection stays open
    // until the reply is sent, and closes after it.
    client.endWriting();
    ASSERT_TRUE(waitFor(Kind::Line, 2));
    EXPECT_EQ(linesOf(events, id), (std::vector<std::string>{"F 145850000", "f"}));
    EXPECT_EQ(countOf(events, Kind::Closed), 0u);
    listener.send(id, "145850000\n");
    bool ended = false;
    EXPECT_EQ(client.read(listener, events, 100, &ended), "145850000\n");
    EXPECT_TRUE(ended);
    ASSERT_TRUE(waitFor(Kind::Closed, 1));
}

// Time limits on the listener's own clock (service's nowMs): an idle client, a line left
// unfinished and replies that do not drain each close their client; a client that keeps
// talking stays.
TEST(LineListenerLimitsTest, IdleClientsAndUnfinishedLinesAreClosed) {
    LineListenerLimits limits = testLimits();
    limits.idleMs = 60'000;
    limits.partialLineMs = 5'000;
    LineListener listener(ListenAddress{"127.0.0.1", 0}, limits);
    std::vector<Event> events;
    auto serviceAt = [&](std::int64_t nowMs) {
        for (Event& event : listener.service(nowMs)) events.push_back(std::move(event));
    };
    // Real time passes only so that the kernel delivers the data; the listener's clock stays at
    // nowMs throughout.
    auto settle = [&](std::int64_t nowMs) {
        // Lets the sockets deliver what the clients wrote, at one moment of the fake clock.
        const auto deadline = Clock::now() + std::chrono::milliseconds(200);
        while (Clock::now() < deadline) serviceAt(nowMs);
    };
    Client idle(listener.port());
    Client partial(listener.port());
    Client talker(listener.port());
    settle(0);
    ASSERT_EQ(countOf(events, Kind::Connected), 3u);
    const auto idleId = events[0].client;
    const auto partialId = events[1].client;
    partial.write("F 1458");
    settle(1'000);
    // "F 1458" was first serviced at 1000, so the partial-line deadline is 1000 + 5000 = 6000:
    // nothing closes at 5999, and partial closes at 6000.
    EXPECT_EQ(listener.nextDeadlineMs(), 6'000);
    settle(5'999);
    EXPECT_EQ(countOf(events, Kind::Closed), 0u);
    settle(6'000);
    ASSERT_EQ(countOf(events, Kind::Closed), 1u);
    EXPECT_EQ(events.back().client, partialId);
    char byte = 0;
    pollfd ended{partial.fd(), POLLIN, 0};
    // The closed socket must turn readable within 5 s, and recv must report an end or an error.
    ASSERT_EQ(::poll(&ended, 1, 5000), 1);
    EXPECT_LE(::recv(partial.fd(), &byte, 1, 0), 0);

    // Writes at 10000, 30000, 50000 and 70000. The talker's gaps are 20000, under the 60000 idle
    // limit. idle has been silent since 0 and passes 60000 at the 70000 step.
    for (std::int64_t at = 10'000; at <= 70'000; at += 20'000) {
        talker.write("f\n");
        settle(at);
    }
    ASSERT_EQ(countOf(events, Kind::Closed), 2u);
    auto closed = std::find_if(events.rbegin(), events.rend(),
                               [](const Event& event) { return event.kind == Kind::Closed; });
    EXPECT_EQ(closed->client, idleId);
    EXPECT_EQ(listener.clientCount(), 1u);
    // Only the talker is left, last active at 70000, so its idle deadline is 70000 + 60000.
    EXPECT_EQ(listener.nextDeadlineMs(), 70'000 + 60'000);
}

// A client that sends a line, ends its side of the stream and never reads: once its lines
// are taken nothing of it is watched for reading (its end would make every wait return at
// once), and replies it does not take close it after the drain limit.
TEST(LineListenerLimitsTest, AHalfClosedClientThatNeverReadsIsNotPolledAndIsClosed) {
    LineListenerLimits limits = testLimits();
    // A 1 GiB output cap keeps send() from closing the client, so only the 10 s drain limit can
    // close it.
    limits.maxOutputBytes = std::size_t{1} << 30;
    limits.drainMs = 10'000;
    LineListener listener(ListenAddress{"127.0.0.1", 0}, limits);
    std::vector<Event> events;
    Client client(listener.port());
    client.write("f\n");
    client.endWriting();
    ASSERT_TRUE(serviceUntil(
        listener, events, [](const std::vector<Event>& e) { return countOf(e, Kind::Line) == 1; }));
    const auto id = events.back().client;
    // Far more reply than the sockets hold.
    const std::string chunk(64 * 1024, 'r');
    // 256 chunks of 64 KiB queue 16 MiB.
    for (int i = 0; i < 256; ++i) listener.send(id, chunk);
    for (Event& event : listener.service(1'000)) events.push_back(std::move(event));
    ASSERT_EQ(listener.clientCount(), 1u);
    EXPECT_FALSE(listener.needsService());
    std::vector<pollfd> fds;
    for (const auto& watch : listener.watches()) {
        fds.push_back({watch.fd,
                       static_cast<short>((watch.read ? POLLIN : 0) | (watch.write ? POLLOUT : 0)),
                       0});
    }
    EXPECT_EQ(::poll(fds.data(), fds.size(), 50), 0) << "the wait would not sleep";
    ASSERT_TRUE(listener.nextDeadlineMs().has_value());
    // Servicing exactly at nextDeadlineMs() is enough to close the client.
    for (Event& event : listener.service(*listener.nextDeadlineMs())) {
        events.push_back(std::move(event));
    }
    EXPECT_EQ(countOf(events, Kind::Closed), 1u);
    EXPECT_EQ(listener.clientCount(), 0u);
}

TEST(LineListenerSetupTest, BindFailuresAreSettingsErrors) {
    LineListener first(ListenAddress{"127.0.0.1", 0}, testLimits());
    // The first address is already held by first; the second is not assigned to this host. Binding
    // to either must fail.
    for (const ListenAddress& address :
         {ListenAddress{"127.0.0.1", first.port()}, ListenAddress{"192.0.2.1", 4532}}) {
        SCOPED_TRACE(address.host);
        // Any exception other than SettingsError escapes and fails the test; the message must name
        // ORBCTL_RIGCTLD.
        try {
            LineListener second(address, testLimits());
            ADD_FAILURE() << "listening";
        } catch (const SettingsError& error) {
            EXPECT_NE(std::string(error.what()).find("ORBCTL_RIGCTLD"), std::string::npos);
        }
    }
}

TEST(LineListenerSetupTest, ListensOnIpv6Loopback) {
    std::unique_ptr<LineListener> listener;
    // A host without an IPv6 loopback makes the constructor throw SettingsError, which skips the
    // test instead of failing it.
    try {
        listener = std::make_unique<LineListener>(ListenAddress{"::1", 0}, testLimits());
    } catch (const SettingsError& error) {
        GTEST_SKIP() << "no IPv6 loopback here: " << error.what();
    }
    // AF_INET6 takes Client's sockaddr_in6 branch and connects to ::1.
    Client client(listener->port(), AF_INET6);
    ASSERT_TRUE(client.connected());
    client.write("v\n");
    std::vector<Event> events;
    ASSERT_TRUE(serviceUntil(*listener, events, [](const std::vector<Event>& e) {
        return countOf(e, Kind::Line) == 1;
    }));
    EXPECT_EQ(events.back().line, "v");
}

}  // namespace
}  // namespace orbctl
