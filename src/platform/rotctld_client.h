#pragma once

// A client of Hamlib's rotctld (or anything that speaks its protocol) over TCP, served from
// the program's one wait: a non-blocking connect, one request in flight with its reply read
// line by line, bounded buffers, a position query every second, and a new connection after
// a pause that doubles with each failure. No threads; nothing here blocks.

#include <sys/socket.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/clock.h"
#include "console/trace.h"
#include "console/wait_service.h"
#include "platform/settings.h"
#include "rigctl/rotator_port.h"
#include "rigctl/rotctl_replies.h"

namespace orbctl {

class RotctldClient : public RotatorPort, public WaitService {
  public:
    // Looks the address up now, so a host name that cannot be found is a settings error
    // (SettingsError naming ORBCTL_ROTCTLD); the first connection is made by the first
    // service(). Commands, refusals and connection changes are remarked in the trace; none:
    // no remarks.
    RotctldClient(const ListenAddress& address, Clock& clock, Trace* trace);
    ~RotctldClient() override;
    RotctldClient(const RotctldClient&) = delete;
    RotctldClient& operator=(const RotctldClient&) = delete;

    void point(const RotatorAngles& position) override;
    void park() override;
    const RotatorReport& report() const override { return report_; }
    // Serves the connection alone, in its own poll, until the commands asked have been
    // answered or boundMs (on the clock's monotonic scale) has passed; no new connection is
    // made.
    bool awaitCommands(int boundMs) override;

    void addWatches(std::vector<DescriptorWatch>& watches) override;
    std::optional<std::int64_t> serviceDueMs() override;
    void service() override;

  private:
    struct Address {
        sockaddr_storage storage{};
        socklen_t length = 0;
    };

    void startConnect(std::int64_t nowMs);
    // True once the connection is made; false while it is still being made or has failed.
    bool finishConnect(std::int64_t nowMs);
    // Reads what is there and hands complete lines to the reply; false when the connection
    // failed.
    bool readReplies(std::int64_t nowMs);
    void finishReply(const rotctl::ReplyReader& reply, std::int64_t nowMs);
    void sendNextRequest(std::int64_t nowMs);
    // Writes what the socket takes; false when the connection failed.
    bool flush();
    // Closes the connection and sets the time of the next attempt.
    void fail(const std::string& why, std::int64_t nowMs);
    // Forgets the commands asked or in flight, counting them as lost when there were any.
    void dropCommands();
    void note(const std::string& text) const;
    // True while a position or park request waits to go out or for its answer.
    bool commandOutstanding() const;

    std::string target_;  // "HOST:PORT", for remarks
    std::vector<Address> addresses_;
    std::size_t nextAddress_ = 0;
    Clock& clock_;
    Trace* trace_;

    int fd_ = -1;
    bool connecting_ = false;
    std::int64_t connectDeadlineMs_ = 0;
    std::int64_t nextAttemptMs_ = 0;
    std::int64_t backoffMs_ = 0;
    std::string input_;
    std::string output_;
    std::optional<rotctl::ReplyReader> inFlight_;
    std::int64_t sentAtMs_ = 0;

    bool stateAsked_ = false;
    bool wantPark_ = false;
    std::optional<RotatorAngles> wantPoint_;
    std::int64_t nextQueryMs_ = 0;
    std::optional<RotatorAngles> lastPosition_;
    std::int64_t lastPositionMs_ = 0;
    RotatorReport report_;
};

}  // namespace orbctl
