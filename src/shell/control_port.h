#pragma once

// The network control port in the running program: the listener's clients, their sessions
// of the control protocol and the CAT link, joined. Client frames wait in a queue and go out
// one at a time, whenever the serial line is idle, so a frame from the screens (a panel key)
// waits behind at most one client frame; every frame the link writes, the screens' included,
// feeds what clients read back. Served from the console's one wait, whichever screen waits;
// no threads.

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
    // a long line).
    static LineListenerLimits listenerLimits();

    // Serves the listener's clients through the link, and observes the link. No client is
    // accepted until the link's port has been opened (the operator has chosen the port).
    // The clock gives the moments the wait is asked to wake at.
    ControlPort(LineListener& listener, CatLink& link, Clock& clock);
    ~ControlPort() override;
    ControlPort(const ControlPort&) = delete;
    ControlPort& operator=(const ControlPort&) = delete;

    // The descriptors the wait watches now: none while the port is closed or client frames
    // wait for the line (the clients are then held back by their own TCP windows).
    std::vector<LineListener::Watch> watches() const;
    // The longest the wait may sleep before service() has work, in milliseconds: 0 for at
    // once, -1 for as long as no watched descriptor becomes ready.
    int wakeInMs() const;
    // Does what can be done now without blocking: queued client frames to an idle line, then
    // new clients, their lines (one per client per call) and their ends. Raises RunError when
    // the serial port fails, as any other write does.
    void service() override;

    // The wait's view of watches() and wakeInMs().
    void addWatches(std::vector<DescriptorWatch>& watches) override;
    std::optional<std::int64_t> serviceDueMs() override;

    // What clients read back.
    const rigctl::RigState& state() const { return rig_.state(); }
    std::size_t queuedFrames() const { return queue_.size(); }
    std::size_t openSessions() const { return sessions_.size(); }

    void frameSent(const FrameBytes& frame) override;
    // Drops the frames still waiting and unkeys the transmitter a client keyed.
    void beforeCatOff() override;
    void beforeFinalCatOff() override;

  private:
    void handle(const LineListener::Event& event);
    void enqueue(const std::vector<rigctl::Frame>& frames);
    void sendQueued();
    void sendNow(const rigctl::Frame& frame);

    LineListener& listener_;
    CatLink& link_;
    Clock& clock_;
    rigctl::SharedRig rig_;
    std::map<LineListener::ClientId, std::unique_ptr<rigctl::Session>> sessions_;
    std::deque<rigctl::Frame> queue_;
    bool sendingSessionFrame_ = false;
};

}  // namespace orbctl
