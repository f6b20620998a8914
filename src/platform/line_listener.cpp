/*
 * Serves line-oriented TCP clients from one non-blocking listening socket without threads. The
 * caller polls the descriptors from watches(), then calls service() when one is ready, when
 * needsService() reports queued work, or once nextDeadlineMs() has passed. Each service() call
 * accepts a bounded number of connections and closes clients past their idle, partial-line or
 * drain limits. Every other client has its output flushed and gets one read, producing at most one
 * Line event. send() queues replies and writes at once where it can, and its Closed events wait in
 * pending_ for the next service().
 */
#include "platform/line_listener.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/steady_time.h"

namespace orbctl {
namespace {

// Bytes taken from one client per read.
constexpr std::size_t kReadChunk = 4096;
// Connections taken per service() call, so a connection flood cannot hold the wait.
constexpr int kAcceptsPerService = 32;
// Most input discarded from a client that is being closed.
constexpr std::size_t kMaxDiscardBytes = 256 * 1024;

// IPv6 literals contain colons, so they are bracketed: host "::1" with port 4532 reads
// "[::1]:4532".
std::string hostText(const ListenAddress& address) {
    return address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host;
}

SettingsError listenError(const ListenAddress& address, const std::string& why) {
    return SettingsError("ORBCTL_RIGCTLD: cannot listen on " + hostText(address) + ":" +
                         std::to_string(address.port) + ": " + why);
}

bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace

LineListener::LineListener(const ListenAddress& address, LineListenerLimits limits)
    : limits_(std::move(limits)) {
    // AF_UNSPEC lets the host resolve to IPv4 or IPv6 addresses, and AI_NUMERICSERV keeps the port
    // from being looked up as a service name.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(address.port);
    if (int error = getaddrinfo(address.host.c_str(), service.c_str(), &hints, &found);
        error != 0) {
        throw listenError(address, gai_strerror(error));
    }
    // Reported when the lookup gives no usable candidate; otherwise this holds the last socket,
    // bind or listen failure.
    int lastError = EADDRNOTAVAIL;
    // The first address that both binds and listens is kept, and the remaining candidates are not
    // tried.
    for (addrinfo* candidate = found; candidate != nullptr; candidate = candidate->ai_next) {
        int fd =
            ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                     candidate->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        // Lets the program listen again at once after a restart; a port another program
        // listens on still fails to bind.
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, candidate->ai_addr, candidate->ai_addrlen) == 0 && ::listen(fd, 16) == 0) {
            listenFd_ = fd;
            break;
        }
        lastError = errno;
        ::close(fd);
    }
    freeaddrinfo(found);
    if (listenFd_ < 0) throw listenError(address, std::strerror(lastError));

    // Reads back the bound port, so port 0 in the address reports the port the system chose.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &length);
    if (bound.ss_family == AF_INET6) {
        port_ = ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    } else {
        port_ = ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    }
}

LineListener::~LineListener() {
    for (Client& client : clients_) ::close(client.fd);
    if (listenFd_ >= 0) ::close(listenFd_);
}

// The listening socket is always watched for reading. A client is watched for writing only while
// output waits.
std::vector<LineListener::Watch> LineListener::watches() const {
    std::vector<Watch> result;
    result.push_back({listenFd_, true, false});
    for (const Client& client : clients_) {
        // A client holding a whole line is not read until service() takes that line. A closing
        // client is still read so its input can be discarded.
        const bool lineWaiting = client.input.find('\n') != std::string::npos;
        // After its end of stream a socket is always readable: watching it would spin.
        const bool read = !client.ended && (client.closing || !lineWaiting);
        result.push_back({client.fd, read, !client.output.empty()});
    }
    return result;
}

// Reports work a poll would not show: Closed events queued by send(), a buffered line, an end of
// stream not yet handled, or a closing client with nothing left to send.
bool LineListener::needsService() const {
    if (!pending_.empty()) return true;
    return std::any_of(clients_.begin(), clients_.end(), [](const Client& client) {
        return (!client.closing && client.input.find('\n') != std::string::npos) ||
               (client.ended && !client.closing) || (client.closing && client.output.empty());
    });
}

// Gives the earliest moment any client's limit runs out, for the caller's poll timeout, or nothing
// when no client has one. For example, idleMs 60000 with last input at 1000 gives 61000.
std::optional<std::int64_t> LineListener::nextDeadlineMs() const {
    std::optional<std::int64_t> earliest;
    auto consider = [&earliest](std::int64_t moment) {
        if (!earliest || moment < *earliest) earliest = moment;
    };
    for (const Client& client : clients_) {
        // Idle time stops counting once a client is closing, since it is then only waiting for its
        // output to drain.
        if (limits_.idleMs > 0 && !client.closing) consider(client.lastInputMs + limits_.idleMs);
        if (client.partialSinceMs >= 0) consider(client.partialSinceMs + limits_.partialLineMs);
        if (client.outputStuckSinceMs >= 0) consider(client.outputStuckSinceMs + limits_.drainMs);
    }
    return earliest;
}

// Tests the same three limits that nextDeadlineMs reports, so a client is closed on the first
// service() at or after that deadline.
bool LineListener::pastALimit(const Client& client, std::int64_t nowMs) const {
    if (limits_.idleMs > 0 && !client.closing && nowMs - client.lastInputMs >= limits_.idleMs) {
        return true;
    }
    if (client.partialSinceMs >= 0 && nowMs - client.partialSinceMs >= limits_.partialLineMs) {
        return true;
    }
    return client.outputStuckSinceMs >= 0 && nowMs - client.outputStuckSinceMs >= limits_.drainMs;
}

// before is the output size before this step's writes. The stuck clock restarts whenever output
// shrank, so drainMs measures time without progress. Going from 500 to 200 bytes restarts it;
// staying at 500 lets an already running clock continue.
void LineListener::noteOutput(Client& client, std::int64_t nowMs, std::size_t before) {
    if (client.output.empty()) {
        client.outputStuckSinceMs = -1;
    } else if (client.output.size() < before || client.outputStuckSinceMs < 0) {
        client.outputStuckSinceMs = nowMs;
    }
}

void LineListener::acceptClients(std::vector<Event>& events, std::int64_t nowMs) {
    // At most kAcceptsPerService connections are taken per call; the rest wait for the next call.
    for (int i = 0; i < kAcceptsPerService; ++i) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;  // none waiting (or one that gave up meanwhile)
        // Beyond maxClients, a connection is accepted and closed at once instead of being left in
        // the backlog.
        if (clients_.size() >= limits_.maxClients) {
            ::close(fd);
            continue;
        }
        // lastInputMs starts at the accept time, so the idle limit counts from the connection.
        Client client{nextId_++, fd, {}, {}};
        client.lastInputMs = nowMs;
        clients_.push_back(std::move(client));
        events.push_back({Event::Kind::Connected, clients_.back().id, {}});
    }
}

// Sends until the output is empty or the socket would block. It returns false only on another send
// error, and MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
bool LineListener::flush(Client& client) {
    while (!client.output.empty()) {
        ssize_t sent = ::send(client.fd, client.output.data(), client.output.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return wouldBlock(errno);
        }
        client.output.erase(0, static_cast<std::size_t>(sent));
    }
    return true;
}

// Reads once, at most kReadChunk bytes, and zero bytes marks the end of the stream. It returns
// false on any read error other than would-block.
bool LineListener::fill(Client& client, std::int64_t nowMs) {
    char buffer[kReadChunk];
    for (;;) {
        ssize_t got = ::recv(client.fd, buffer, sizeof buffer, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return wouldBlock(errno);
        }
        if (got == 0) client.ended = true;
        client.lastInputMs = nowMs;
        client.input.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
}

void LineListener::discardInput(Client& client) {
    char buffer[kReadChunk];
    // Discards at most kMaxDiscardBytes per call, so a client that keeps sending cannot hold up
    // service(). It stops at would-block, end of stream or an error.
    for (std::size_t discarded = 0; discarded < kMaxDiscardBytes; discarded += sizeof buffer) {
        ssize_t got = ::recv(client.fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
    }
}

// fd -1 marks the client for removal; service() and drop() erase such clients.
void LineListener::closeClient(Client& client) {
    ::close(client.fd);
    client.fd = -1;
}

// Output is flushed before reading, and a new read happens only when no whole line is buffered.
void LineListener::readStep(Client& client, std::vector<Event>& events, std::int64_t nowMs) {
    std::size_t lineEnd = client.input.find('\n');
    const std::size_t unsent = client.output.size();
    bool alive = flush(client);
    noteOutput(client, nowMs, unsent);
    if (alive && lineEnd == std::string::npos && !client.ended) {
        alive = fill(client, nowMs);
        lineEnd = client.input.find('\n');
    }
    if (!alive) {
        closeClient(client);
        events.push_back({Event::Kind::Closed, client.id, {}});
        return;
    }
    // The limit applies to the line found or, when there is none, to the unfinished input. With
    // maxLineBytes 1024, 2000 bytes without a newline get the overlong reply and a close.
    const std::size_t lineLength = lineEnd == std::string::npos ? client.input.size() : lineEnd;
    if (lineLength > limits_.maxLineBytes) {
        client.input.clear();
        // Any output still unsent is replaced by this reply.
        client.output = limits_.overlongLineReply;
        client.closing = true;
    } else if (lineEnd != std::string::npos) {
        events.push_back({Event::Kind::Line, client.id, client.input.substr(0, lineEnd)});
        client.input.erase(0, lineEnd + 1);
    } else if (client.ended && !client.input.empty()) {
        // A last line without its line end; the close follows on the next call, after the
        // reply to it has been queued.
        events.push_back({Event::Kind::Line, client.id, std::move(client.input)});
        client.input.clear();
    } else if (client.ended) {
        // The stream ended with nothing left, so the client closes once its output drains.
        client.closing = true;
    }
    // partialSinceMs starts at the first call that sees an unfinished line. It is cleared once the
    // line completes, the stream ends or the client starts closing.
    const bool unfinished = !client.closing && !client.ended && !client.input.empty() &&
                            client.input.find('\n') == std::string::npos;
    if (!unfinished) {
        client.partialSinceMs = -1;
    } else if (client.partialSinceMs < 0) {
        client.partialSinceMs = nowMs;
    }
}

void LineListener::closingStep(Client& client, std::vector<Event>& events, std::int64_t nowMs) {
    const std::size_t unsent = client.output.size();
    const bool alive = flush(client);
    noteOutput(client, nowMs, unsent);
    // Input left unread at the close would reset the connection under the last reply.
    if (alive && !client.ended) discardInput(client);
    if (!alive || client.output.empty()) {
        closeClient(client);
        events.push_back({Event::Kind::Closed, client.id, {}});
    }
}

// Events left by drop() in an earlier send() come first, then new connections, then each client's
// step. nowMs is kept for send(), which has no clock of its own.
std::vector<LineListener::Event> LineListener::service(std::int64_t nowMs) {
    nowMs_ = nowMs;
    // A moved-from vector is only valid, not known to be empty, so it is cleared before it is used
    // again.
    std::vector<Event> events = std::move(pending_);
    pending_.clear();
    acceptClients(events, nowMs);
    for (Client& client : clients_) {
        if (pastALimit(client, nowMs)) {
            closeClient(client);
            events.push_back({Event::Kind::Closed, client.id, {}});
            continue;
        }
        // A client that readStep has just marked closing also gets its closing step at once, so a
        // short reply can be flushed and closed in the same call.
        if (!client.closing) readStep(client, events, nowMs);
        if (client.fd >= 0 && client.closing) closingStep(client, events, nowMs);
    }
    // Removal waits until after the loop, because erasing inside it would invalidate the
    // range-for.
    std::erase_if(clients_, [](const Client& client) { return client.fd < 0; });
    return events;
}

std::vector<LineListener::Event> LineListener::service() {
    return service(steadyNowMs());
}

// Erases the client while send() still holds a reference to it; send() returns straight after,
// without using that reference.
void LineListener::drop(Client& client) {
    closeClient(client);
    pending_.push_back({Event::Kind::Closed, client.id, {}});
    std::erase_if(clients_, [](const Client& c) { return c.fd < 0; });
}

// Ids that are unknown or already closed are ignored. A send that would take the queue past
// maxOutputBytes drops the client instead of cutting the text.
void LineListener::send(ClientId id, std::string_view text) {
    for (Client& client : clients_) {
        if (client.id != id || client.fd < 0) continue;
        if (client.output.size() + text.size() > limits_.maxOutputBytes) {
            drop(client);
        } else {
            const std::size_t unsent = client.output.size();
            client.output.append(text);
            if (!flush(client)) {
                drop(client);
            } else {
                noteOutput(client, nowMs_, unsent + text.size());
            }
        }
        return;
    }
}

// Clears the input so that nothing already read turns into further Line events.
void LineListener::closeAfterSend(ClientId id) {
    for (Client& client : clients_) {
        if (client.id == id) {
            client.closing = true;
            client.input.clear();
        }
    }
}

}  // namespace orbctl
