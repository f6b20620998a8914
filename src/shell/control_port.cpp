/*
 * Couples line-protocol clients to the CAT link through one shared frame queue. service() runs
 * from the console wait: it may send a queued frame, turns listener events into per-client
 * sessions, replies and queued frames, then may send again. The constructor registers the port as
 * the link's observer, so frameSent records every frame in the shared rig state and sets the pace
 * for the next client frame. The two CAT-off hooks empty the queue, by sending or by dropping,
 * before the release frames.
 */
#include "shell/control_port.h"

#include <algorithm>
#include <string>

namespace orbctl {

LineListenerLimits ControlPort::listenerLimits(int idleS) {
    LineListenerLimits limits;
    // Seconds are widened to 64 bits before the multiply; 300 s gives 300000 ms.
    limits.idleMs = std::int64_t{idleS} * 1000;
    limits.maxClients = rigctl::kMaxClients;
    limits.maxLineBytes = rigctl::kMaxLineBytes;
    limits.overlongLineReply = std::string(rigctl::kOverlongLineReply);
    return limits;
}

ControlPort::ControlPort(LineListener& listener, CatLink& link, Clock& clock)
    : listener_(listener), link_(link), clock_(clock) {
    link_.setObserver(this);
}

ControlPort::~ControlPort() {
    // Unregisters, so the link keeps no pointer to a destroyed port.
    link_.setObserver(nullptr);
}

std::vector<LineListener::Watch> ControlPort::watches() const {
    return listener_.watches();
}

int ControlPort::wakeInMs() const {
    const std::int64_t now = clock_.monotonicMs();
    std::optional<std::int64_t> due;
    if (listener_.needsService()) return 0;
    due = listener_.nextDeadlineMs();
    if (!queue_.empty() && link_.isOpen()) {
        // A frame waits for both its pace and an idle line: now 1000, nextFrameAtMs_ 1005 and 10
        // ms busy give 1010, used if earlier than the listener's deadline.
        const std::int64_t frameDue = std::max(nextFrameAtMs_, now + link_.lineBusyMs());
        if (!due || frameDue < *due) due = frameDue;
    }
    if (!due) return -1;
    // A past moment clamps to 0, and the upper bound keeps the cast to int in range.
    return static_cast<int>(std::clamp<std::int64_t>(*due - now, 0, 24 * 3600 * 1000));
}

void ControlPort::addWatches(std::vector<DescriptorWatch>& into) {
    for (const LineListener::Watch& watch : watches()) {
        into.push_back({watch.fd, watch.read, watch.write, false});
    }
}

std::optional<std::int64_t> ControlPort::serviceDueMs() {
    const int wake = wakeInMs();
    if (wake < 0) return std::nullopt;
    return clock_.monotonicMs() + wake;
}

void ControlPort::service() {
    const std::int64_t now = clock_.monotonicMs();
    // Each sendQueued sends at most one frame; the call after the events lets a frame queued by
    // this round's lines go out without another wake, when the pace allows.
    sendQueued(now);
    for (const LineListener::Event& event : listener_.service(now)) handle(event, now);
    sendQueued(now);
}

rigctl::FrameRoom ControlPort::roomFor(LineListener::ClientId client) const {
    if (!link_.isOpen()) return rigctl::FrameRoom::NoPort;
    // The port is checked first, so a closed port is reported even to a client with a full queue.
    if (queuedFor(client) >= kMaxQueuedFramesPerClient) return rigctl::FrameRoom::QueueFull;
    return rigctl::FrameRoom::Open;
}

void ControlPort::handle(const LineListener::Event& event, std::int64_t nowMs) {
    using Kind = LineListener::Event::Kind;
    switch (event.kind) {
        case Kind::Connected:
            sessions_[event.client] = std::make_unique<rigctl::Session>(rig_);
            return;
        case Kind::Line: {
            auto found = sessions_.find(event.client);
            if (found == sessions_.end()) return;
            const rigctl::LineContext context{nowMs, roomFor(event.client)};
            rigctl::Reply reply = found->second->handleLine(event.line, context);
            enqueue(reply.frames, event.client);
            if (!reply.text.empty()) listener_.send(event.client, reply.text);
            if (reply.close) {
                // q: the session ends now; the connection once the reply has gone.
                enqueue(found->second->close(), 0);
                listener_.closeAfterSend(event.client);
            }
            return;
        }
        case Kind::Closed: {
            auto found = sessions_.find(event.client);
            if (found == sessions_.end()) return;
            enqueue(found->second->close(), 0);
            sessions_.erase(found);
            return;
        }
    }
}

void ControlPort::enqueue(const std::vector<rigctl::Frame>& frames, LineListener::ClientId client) {
    for (const rigctl::Frame& frame : frames) queue_.push_back({frame, client});
}

std::size_t ControlPort::queuedFor(LineListener::ClientId client) const {
    return static_cast<std::size_t>(std::count_if(
        queue_.begin(), queue_.end(), [client](const Queued& q) { return q.client == client; }));
}

void ControlPort::sendQueued(std::int64_t nowMs) {
    if (!link_.isOpen() || queue_.empty()) return;
    // Both the pace and an idle line are required; frames of all clients leave in arrival order.
    if (nowMs < nextFrameAtMs_ || link_.lineBusyMs() > 0) return;
    const rigctl::Frame frame = queue_.front().frame;
    queue_.pop_front();
    sendNow(frame);
}

void ControlPort::sendNow(const rigctl::Frame& frame) {
    // Set only while the link writes and cleared even when the write raises, so a frameSent
    // arriving during sendFrame counts the frame as a session's.
    struct Flag {
        bool& flag;
        explicit Flag(bool& f) : flag(f) { flag = true; }
        ~Flag() { flag = false; }
    } sending(sendingSessionFrame_);
    link_.sendFrame(frame);
}

void ControlPort::frameSent(const FrameBytes& frame) {
    const std::int64_t now = clock_.monotonicMs();
    // Every frame takes its time on the line, the screens' included.
    nextFrameAtMs_ = std::max(nextFrameAtMs_, now + kFrameLineMs);
    if (sendingSessionFrame_) {
        rig_.noteSessionFrameSent(frame, now);
    } else {
        rig_.noteSent(frame, now);
    }
}

void ControlPort::beforeCatOff() {
    // The frames clients were answered for go out before the screens' CAT off, so that none
    // of them (a PTT on above all) follows it.
    while (!queue_.empty()) {
        const rigctl::Frame frame = queue_.front().frame;
        queue_.pop_front();
        sendNow(frame);
    }
    for (const rigctl::Frame& frame : rig_.releaseOnExit()) sendNow(frame);
}

void ControlPort::beforeFinalCatOff() {
    // Discards the waiting frames instead of sending them.
    queue_.clear();
    for (const rigctl::Frame& frame : rig_.releaseOnExit()) sendNow(frame);
}

}  // namespace orbctl
