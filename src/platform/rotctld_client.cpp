/*
 * Drives one TCP connection to a rotctld-speaking server as a state machine stepped by service().
 * With no socket it waits for nextAttemptMs_ and starts a non-blocking connect, which
 * finishConnect completes. readReplies then feeds complete lines to the single ReplyReader in
 * flight, and sendNextRequest queues the next request in output_ for flush to write. After each
 * connection the first request is the state dump, then a park, then a point, then a position query
 * once a second. fail() tears everything down, counts lost commands and schedules the next
 * attempt; serviceDueMs tells the shared wait when service() next has work.
 */
#include "platform/rotctld_client.h"

#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace orbctl {
namespace {

// The pause before the next connection after a failure doubles from the first to the last.
constexpr std::int64_t kFirstBackoffMs = 1000;
// After consecutive failures the pauses are 1, 2, 4, 8 and 16 s, then 30 s from then on; any
// complete reply resets the pause to 1 s.
constexpr std::int64_t kLongestBackoffMs = 30000;
// A connection not made in this time has failed.
constexpr std::int64_t kConnectTimeoutMs = 5000;
// A request without a whole reply in this time means the other side has hung.
constexpr std::int64_t kReplyTimeoutMs = 10000;
// How often the rotator is asked where it is.
constexpr std::int64_t kPositionQueryMs = 1000;
// Bounds on what the other side may send: a longer line, or more waiting bytes, is not
// the rotator protocol.
constexpr std::size_t kLongestLineBytes = 1024;
// input_ is read no further than this. Once whole lines are consumed, any remainder over
// kLongestLineBytes fails the connection.
constexpr std::size_t kMostInputBytes = 16 * 1024;
constexpr std::size_t kReadChunk = 4096;
// Turns slower than this between two reports are the rotator standing, not slewing.
constexpr double kSlowestSlewDegPerS = 0.5;

// EAGAIN and EWOULDBLOCK may or may not be the same value, so both are checked.
bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

// The request's name, used in remarks and refusal reports; "?" is reached only for a value outside
// the enumeration.
std::string requestName(rotctl::Request request) {
    switch (request) {
        case rotctl::Request::Point:
            return "P";
        case rotctl::Request::Park:
            return "K";
        case rotctl::Request::Position:
            return "p";
        case rotctl::Request::State:
            return "\\dump_state";
    }
    return "?";
}

}  // namespace

RotctldClient::RotctldClient(const ListenAddress& address, Clock& clock, Trace* trace)
    : clock_(clock), trace_(trace) {
    // A host that contains ':' is taken as an IPv6 literal and bracketed in target_: host ::1 and
    // port 4533 give "[::1]:4533".
    const bool literal6 = address.host.find(':') != std::string::npos;
    target_ =
        (literal6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port is always passed as digits, so no service name lookup is needed.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(address.port);
    if (int error = getaddrinfo(address.host.c_str(), service.c_str(), &hints, &found);
        error != 0) {
        throw SettingsError("ORBCTL_ROTCTLD: cannot find " + target_ + ": " + gai_strerror(error));
    }
    // Every address found is kept; startConnect tries one per attempt, in turn.
    for (addrinfo* candidate = found; candidate != nullptr; candidate = candidate->ai_next) {
        Address entry;
        std::memcpy(&entry.storage, candidate->ai_addr, candidate->ai_addrlen);
        entry.length = candidate->ai_addrlen;
        addresses_.push_back(entry);
    }
    freeaddrinfo(found);
    // nextAttemptMs_ stays 0, so the first service() connects at once.
    backoffMs_ = kFirstBackoffMs;
}

RotctldClient::~RotctldClient() {
    if (fd_ >= 0) ::close(fd_);
}

void RotctldClient::point(const RotatorAngles& position) {
    // A new point replaces any earlier one not yet sent and cancels a waiting park; only the
    // latest wish goes out.
    wantPoint_ = position;
    wantPark_ = false;
}

void RotctldClient::park() {
    wantPark_ = true;
    wantPoint_.reset();
}

// Returns true only once nothing is left to send or to be answered. It returns false on timeout,
// while disconnected or still connecting, or when the connection fails during the wait.
bool RotctldClient::awaitCommands(int boundMs) {
    const std::int64_t deadlineMs = clock_.monotonicMs() + boundMs;
    for (;;) {
        if (fd_ < 0 || connecting_) return false;
        service();
        if (fd_ < 0) return false;
        if (!commandOutstanding()) return true;
        const std::int64_t nowMs = clock_.monotonicMs();
        if (nowMs >= deadlineMs) return false;
        // POLLOUT is asked for only while output_ holds unsent bytes; otherwise a writable socket
        // would end the poll at once.
        pollfd probe{fd_, static_cast<short>(POLLIN | (output_.empty() ? 0 : POLLOUT)), 0};
        // An interruption by a signal only looks again, with the time that is left.
        ::poll(&probe, 1, static_cast<int>(deadlineMs - nowMs));
    }
}

bool RotctldClient::commandOutstanding() const {
    // A position or state request in flight does not count: only point and park are commands.
    const bool commandInFlight = inFlight_ && (inFlight_->request() == rotctl::Request::Point ||
                                               inFlight_->request() == rotctl::Request::Park);
    return wantPark_ || wantPoint_.has_value() || commandInFlight;
}

void RotctldClient::addWatches(std::vector<DescriptorWatch>& watches) {
    if (fd_ < 0) return;
    // While connecting, the socket is watched only for writability, which is how a non-blocking
    // connect signals its outcome. Once connected it is watched for reading, and for writing only
    // while output_ is not empty.
    watches.push_back({fd_, !connecting_, connecting_ || !output_.empty(), false});
}

// Each state has its own deadline: the next attempt, the connect timeout, the reply timeout, now
// when something is waiting to go out, or the next position query.
std::optional<std::int64_t> RotctldClient::serviceDueMs() {
    if (fd_ < 0) return nextAttemptMs_;
    if (connecting_) return connectDeadlineMs_;
    if (inFlight_) return sentAtMs_ + kReplyTimeoutMs;
    // Reached only with nothing in flight; returning now lets the wait end at once, so the state
    // dump, a park or a point goes out without delay.
    if (!stateAsked_ || wantPark_ || wantPoint_) return clock_.monotonicMs();
    return nextQueryMs_;
}

void RotctldClient::service() {
    const std::int64_t nowMs = clock_.monotonicMs();
    if (fd_ < 0) {
        // Before nextAttemptMs_ nothing happens. startConnect may fail and leave fd_ closed, which
        // the next line handles.
        if (nowMs >= nextAttemptMs_) startConnect(nowMs);
        if (fd_ < 0) return;
    }
    // finishConnect returns false both while still connecting and after a failure; either way,
    // nothing more is done this round.
    if (connecting_ && !finishConnect(nowMs)) return;
    if (!readReplies(nowMs)) return;
    // Checked after reading, so a reply that arrived just before the deadline still counts.
    if (inFlight_ && nowMs - sentAtMs_ >= kReplyTimeoutMs) {
        fail("no answer to " + requestName(inFlight_->request()) + " in " +
                 std::to_string(kReplyTimeoutMs / 1000) + " s",
             nowMs);
        return;
    }
    // Only one request is ever outstanding; the next one waits for the reply to the last.
    if (!inFlight_) sendNextRequest(nowMs);
    // flush runs even when nothing new was queued, to push out bytes that an earlier send left
    // behind.
    if (!flush()) fail(std::string("cannot send: ") + std::strerror(errno), nowMs);
}

void RotctldClient::startConnect(std::int64_t nowMs) {
    if (addresses_.empty()) return;
    // The modulo cycles through the addresses: with two, the attempts go to the first, the second,
    // the first again, and so on.
    const Address& address = addresses_[nextAddress_ % addresses_.size()];
    ++nextAddress_;
    fd_ = ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        fail(std::string("cannot make a socket: ") + std::strerror(errno), nowMs);
        return;
    }
    report_.link = RotatorReport::Link::Connecting;
    connecting_ = true;
    connectDeadlineMs_ = nowMs + kConnectTimeoutMs;
    // EINPROGRESS is the usual result of a non-blocking connect; finishConnect learns the outcome
    // later.
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0 &&
        errno != EINPROGRESS) {
        fail(std::string("cannot connect: ") + std::strerror(errno), nowMs);
    }
}

bool RotctldClient::finishConnect(std::int64_t nowMs) {
    pollfd probe{fd_, POLLOUT, 0};
    // A zero-timeout poll only looks: not yet writable means still connecting, until
    // connectDeadlineMs_ has passed.
    if (::poll(&probe, 1, 0) == 0) {
        if (nowMs >= connectDeadlineMs_) fail("no connection in 5 s", nowMs);
        return false;
    }
    int error = 0;
    socklen_t length = sizeof error;
    // Once the socket is writable, SO_ERROR holds the result of the connect; if getsockopt itself
    // fails, its errno is treated as that result.
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error != 0) {
        fail(std::string("cannot connect: ") + std::strerror(error), nowMs);
        return false;
    }
    // A new connection starts afresh. The state dump is asked again, commands asked before it are
    // counted as lost, a position query is due at once, and no earlier position feeds the slew
    // rate.
    connecting_ = false;
    stateAsked_ = false;
    dropCommands();
    nextQueryMs_ = nowMs;
    lastPosition_.reset();
    report_.link = RotatorReport::Link::Up;
    report_.problem.clear();
    ++report_.connections;
    note("rotator connected to " + target_);
    return true;
}

bool RotctldClient::readReplies(std::int64_t nowMs) {
    // What came before an end or an error is read first: a reply may precede a hang-up.
    std::string lost;
    char chunk[kReadChunk];
    // Reading stops at kMostInputBytes, so a peer that never sends a newline cannot grow input_
    // without limit.
    while (input_.size() < kMostInputBytes) {
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got > 0) {
            input_.append(chunk, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && wouldBlock(errno)) break;
        lost = got == 0 ? "rotctld closed the connection"
                        : std::string("connection lost: ") + std::strerror(errno);
        break;
    }
    std::size_t start = 0;
    // Each complete line goes to the reader in flight; take() returns true once its reply is
    // whole, so one reply may span several lines.
    for (std::size_t end; (end = input_.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string_view line(input_.data() + start, end - start);
        if (!inFlight_) continue;  // nothing asked: not a reply
        if (inFlight_->take(line)) {
            // The reader is copied before inFlight_ is cleared, so finishReply sees the finished
            // reply while no request counts as in flight.
            const rotctl::ReplyReader reply = *inFlight_;
            inFlight_.reset();
            finishReply(reply, nowMs);
        }
    }
    // Consumed lines are dropped; what remains is at most one unfinished line.
    input_.erase(0, start);
    // Checked only after the whole lines are gone, so the limit applies to a single unfinished
    // line.
    if (lost.empty() && input_.size() > kLongestLineBytes) {
        lost = "a reply line longer than " + std::to_string(kLongestLineBytes) + " bytes";
    }
    if (lost.empty()) return true;
    fail(lost, nowMs);
    return false;
}

void RotctldClient::finishReply(const rotctl::ReplyReader& reply, std::int64_t nowMs) {
    // Any complete reply, a refusal included, shows the server is answering, so the pause between
    // attempts starts again from the first.
    backoffMs_ = kFirstBackoffMs;
    if (reply.code() != 0) {
        report_.problem =
            "RPRT " + std::to_string(reply.code()) + " to " + requestName(reply.request());
        ++report_.refusals;
        note("rotator answered " + report_.problem);
    }
    switch (reply.request()) {
        case rotctl::Request::State:
            if (reply.code() == 0) report_.reach = reply.reach();
            break;
        case rotctl::Request::Position:
            // Timed from the reply, so each query follows its answer by a second rather than
            // keeping a fixed beat.
            nextQueryMs_ = nowMs + kPositionQueryMs;
            if (!reply.position()) break;
            // The rate needs an earlier position on this connection and some time between the two,
            // so it never divides by zero.
            if (lastPosition_ && nowMs > lastPositionMs_) {
                const double turnedDeg = std::max(
                    std::fabs(reply.position()->azimuthDeg - lastPosition_->azimuthDeg),
                    std::fabs(reply.position()->elevationDeg - lastPosition_->elevationDeg));
                // Degrees per second on the axis that turned more: 3 degrees in 1000 ms gives 3.0.
                // Anything under 0.5 is ignored, and the report keeps the fastest rate seen.
                const double rate =
                    turnedDeg * 1000.0 / static_cast<double>(nowMs - lastPositionMs_);
                if (rate >= kSlowestSlewDegPerS) {
                    report_.slewRateDegPerS = std::max(report_.slewRateDegPerS, rate);
                }
            }
            lastPosition_ = reply.position();
            lastPositionMs_ = nowMs;
            report_.position = reply.position();
            break;
        case rotctl::Request::Point:
        case rotctl::Request::Park:
            break;
    }
}

void RotctldClient::sendNextRequest(std::int64_t nowMs) {
    // Position is the fallback, sent only once its time has come.
    rotctl::Request request = rotctl::Request::Position;
    RotatorAngles position;
    if (!stateAsked_) {
        request = rotctl::Request::State;
        stateAsked_ = true;
    } else if (wantPark_) {
        request = rotctl::Request::Park;
        wantPark_ = false;
    } else if (wantPoint_) {
        request = rotctl::Request::Point;
        position = *wantPoint_;
        wantPoint_.reset();
    } else if (nowMs < nextQueryMs_) {
        return;
    }
    // The position matters only for Point; for the other requests a default RotatorAngles is
    // passed.
    const std::string line = rotctl::commandLine(request, position);
    output_ += line;
    inFlight_.emplace(request);
    sentAtMs_ = nowMs;
    if (request == rotctl::Request::Point || request == rotctl::Request::Park) {
        note("rotator " + line.substr(0, line.size() - 1));
    }
}

bool RotctldClient::flush() {
    while (!output_.empty()) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the error comes back from send
        // and fails the connection.
        const ssize_t sent = ::send(fd_, output_.data(), output_.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            output_.erase(0, static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        // A full socket buffer is not a failure: the rest stays in output_ for a later flush.
        if (sent < 0 && wouldBlock(errno)) return true;
        return false;
    }
    return true;
}

void RotctldClient::fail(const std::string& why, std::int64_t nowMs) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    connecting_ = false;
    input_.clear();
    output_.clear();
    dropCommands();
    report_.link = RotatorReport::Link::Down;
    report_.problem = why;
    // The next attempt uses the current pause, and the remark reports it; only then is the pause
    // doubled for the next failure.
    nextAttemptMs_ = nowMs + backoffMs_;
    note("rotator " + target_ + ": " + why + "; next try in " + std::to_string(backoffMs_ / 1000) +
         " s");
    backoffMs_ = std::min(backoffMs_ * 2, kLongestBackoffMs);
}

void RotctldClient::dropCommands() {
    const bool commandInFlight = inFlight_ && (inFlight_->request() == rotctl::Request::Point ||
                                               inFlight_->request() == rotctl::Request::Park);
    // lostCommands counts occasions, not commands: a point in flight and a park waiting, dropped
    // together, add one.
    if (commandInFlight || wantPark_ || wantPoint_) ++report_.lostCommands;
    inFlight_.reset();
    wantPark_ = false;
    wantPoint_.reset();
}

void RotctldClient::note(const std::string& text) const {
    if (trace_ != nullptr) trace_->note(text);
}

}  // namespace orbctl
