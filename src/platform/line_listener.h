#pragma once

// A non-blocking TCP server for a line-based protocol, serviced from the program's one wait:
// it tells which descriptors to watch, and service() does whatever can be done without
// blocking. No threads; no protocol knowledge beyond line ends and limits.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings.h"

namespace orbctl {

struct LineListenerLimits {
    std::size_t maxClients = 8;              // a client beyond these is closed at once
    std::size_t maxLineBytes = 1024;         // a longer line is refused and its client closed
    std::size_t maxOutputBytes = 64 * 1024;  // a client whose unsent replies grow beyond this
                                             // has stopped reading and is closed
    std::string overlongLineReply;           // sent before closing a client for a long line
    // A client that sends nothing for this long is closed, so that idle clients cannot hold
    // every place; 0 keeps idle clients for ever.
    std::int64_t idleMs = 180'000;
    // A line begun but not ended within this time closes its client.
    std::int64_t partialLineMs = 10'000;
    // A client whose replies make no progress into its socket for this long is closed.
    std::int64_t drainMs = 10'000;
};

class LineListener {
  public:
    using ClientId = int;

    struct Event {
        enum class Kind { Connected, Line, Closed };
        Kind kind;
        ClientId client;
        std::string line;  // for Line: without its line end
    };

    // A descriptor for poll: POLLIN when read, POLLOUT when write.
    struct Watch {
        int fd;
        bool read;
        bool write;
    };

    // Binds and listens on the address (host name, IPv4 or IPv6 literal; port 0 picks a
    // free one). Raises SettingsError naming ORBCTL_RIGCTLD when it cannot.
    LineListener(const ListenAddress& address, LineListenerLimits limits);
    ~LineListener();
    LineListener(const LineListener&) = delete;
    LineListener& operator=(const LineListener&) = delete;

    // The port it listens on.
    std::uint16_t port() const { return port_; }

    // The descriptors to wait on. A client with a whole line still waiting to be taken is not
    // read from, so a client that floods is held back by its own TCP window; a client that
    // has sent its end of stream is not read from again.
    std::vector<Watch> watches() const;

    // The moment (in the nowMs of service()) by which service() must run to close a client
    // that has been idle, left a line unfinished or stopped taking its replies for too long;
    // nothing without clients.
    std::optional<std::int64_t> nextDeadlineMs() const;

    // True when service() has work to do without any descriptor becoming ready (buffered
    // lines, a client at its end, events from send()): the wait should not sleep.
    bool needsService() const;

    // Accepts, reads and writes what can be done now, and closes the clients past a time
    // limit at nowMs (monotonic milliseconds). Gives the events in order: at most one Line
    // per client per call, so that clients take turns; a client that has sent its end has
    // its remaining lines (a last one without line end included) given before its Closed.
    std::vector<Event> service(std::int64_t nowMs);
    // The same on the system's monotonic clock.
    std::vector<Event> service();

    // Queues text for a client and writes what the socket takes now. A client that has
    // stopped reading (its queue would pass maxOutputBytes) is closed; its Closed event
    // comes with the next service(). Text for a closed or unknown client is dropped.
    void send(ClientId client, std::string_view text);

    // Closes the client once its queued text has gone out (for the protocol's quit).
    void closeAfterSend(ClientId client);

    std::size_t clientCount() const { return clients_.size(); }

  private:
    struct Client {
        ClientId id;
        int fd;
        std::string input;
        std::string output;
        bool ended = false;                    // the client sent its end of stream
        bool closing = false;                  // close once the output has gone; input is discarded
        std::int64_t lastInputMs = 0;          // when it last sent anything
        std::int64_t partialSinceMs = -1;      // when its unfinished line began; -1 for none
        std::int64_t outputStuckSinceMs = -1;  // since when its output has not moved; -1 none
    };

    void acceptClients(std::vector<Event>& events, std::int64_t nowMs);
    // Writes what the socket takes; false when the connection has failed.
    bool flush(Client& client);
    // Reads what is there; false when the connection has failed.
    bool fill(Client& client, std::int64_t nowMs);
    // Whether a time limit has run out for the client at nowMs.
    bool pastALimit(const Client& client, std::int64_t nowMs) const;
    // Notes when the output stopped moving.
    void noteOutput(Client& client, std::int64_t nowMs, std::size_t before);
    // Reads and drops what the client has sent, up to a limit.
    void discardInput(Client& client);
    void closeClient(Client& client);
    // Closes a client outside service(); its Closed event comes with the next call.
    void drop(Client& client);
    // Takes at most one line from a client; marks it closing at its end or on a long line.
    void readStep(Client& client, std::vector<Event>& events, std::int64_t nowMs);
    // Closes a closing client once its output has gone.
    void closingStep(Client& client, std::vector<Event>& events, std::int64_t nowMs);

    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    LineListenerLimits limits_;
    std::vector<Client> clients_;
    std::vector<Event> pending_;  // Closed events of clients dropped outside service()
    ClientId nextId_ = 1;
    std::int64_t nowMs_ = 0;  // the time of the last service(), for send()
};

}  // namespace orbctl
