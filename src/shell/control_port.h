#pragma once

// The network control port in the running program: the listener's clients, their sessions
// of the control protocol and the CAT link, joined. Client frames wait in a queue and go out
// one at a time, whenever the serial line is idle and no faster than the line carries them
// (4800 baud, 8N2: a five-byte frame every 12 ms), so a frame from the screens (a panel key)
// waits behind at most one client frame; a client whose frames fill its share of the queue
// is answered an error for the next command that would send. Every frame the link writes,
// the screens' included, feeds what clients read back. Served from the console's one wait,
// whichever screen waits; no threads.

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "cat/cat_link.h"
#include "console/clock.h"
#include "console/wait_service.h"
#include "platform/line_listener.h"
#include "rigctl/protocol.h"

namespace orbctl {

class ControlPort : public LinkObserver, public WaitService {
  public:
    // The listener's limits that the protocol asks for (clients, line length, its answer to
    // a long line), with clients closed after idleS seconds without a line (0: never).
    static LineListenerLimits listenerLimits(int idleS = 300);

    // The time a frame takes on the line, and so the least time between two client frames.
    static constexpr std::int64_t kFrameLineMs = 12;
    // Most frames of one client waiting for the line.
    static constexpr std::size_t kMaxQueuedFramesPerClient = 16;

    // Serves the listener's clients through the link, and observes the link. Clients are
    // answered from the start; until the link's port has been opened (the operator has chosen
    // the port) every command that would send a frame answers an error. The clock gives the
    // moments the wait is asked to wake at and the pace of the frames.
    ControlPort(LineListener& listener, CatLink& link, Clock& clock);
    ~ControlPort() override;
    ControlPort(const ControlPort&) = delete;
    ControlPort& operator=(const ControlPort&) = delete;

    // The descriptors the wait watches now: the listener's.
    std::vector<LineListener::Watch> watches() const;
    // The longest the wait may sleep before service() has work, in milliseconds: 0 for at
    // once, -1 for as long as no watched descriptor becomes ready.
    int wakeInMs() const;
    // Does what can be done now without blocking: the next queued client frame when the line
    // is idle and its pace allows, then new clients, their lines (one per client per call),
    // their time limits and their ends. Raises RunError when the serial port fails, as any
    // other write does.
    void service() override;

    // The wait's view of watches() and wakeInMs().
    void addWatches(std::vector<DescriptorWatch>& watches) override;
    std::optional<std::int64_t> serviceDueMs() override;

    // What clients read back.
    const rigctl::RigState& state() const { return rig_.state(); }
    std::size_t queuedFrames() const { return queue_.size(); }
    std::size_t openSessions() const { return sessions_.size(); }

    void frameSent(const FrameBytes& frame) override;
    // Before a screen's CAT off: sends the client frames still waiting, then unkeys the
    // transmitter a client keyed.
    void beforeCatOff() override;
    // Before the program's last CAT off: drops the frames still waiting and unkeys the
    // transmitter a client keyed.
    void beforeFinalCatOff() override;

  private:
    // A frame waiting for the line, with the client it came from (0: a session's closing
    // frames, which no limit holds back).
    struct Queued {
        rigctl::Frame frame;
        LineListener::ClientId client;
    };

    void handle(const LineListener::Event& event, std::int64_t nowMs);
    void enqueue(const std::vector<rigctl::Frame>& frames, LineListener::ClientId client);
    std::size_t queuedFor(LineListener::ClientId client) const;
    rigctl::FrameRoom roomFor(LineListener::ClientId client) const;
    void sendQueued(std::int64_t nowMs);
    void sendNow(const rigctl::Frame& frame);

    LineListener& listener_;
    CatLink& link_;
    Clock& clock_;
    rigctl::SharedRig rig_;
    std::map<LineListener::ClientId, std::unique_ptr<rigctl::Session>> sessions_;
    std::deque<Queued> queue_;
    std::int64_t nextFrameAtMs_ = 0;  // the earliest moment for the next client frame
    bool sendingSessionFrame_ = false;
};

}  // namespace orbctl
