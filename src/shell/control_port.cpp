#include "shell/control_port.h"

#include <string>

namespace orbctl {

LineListenerLimits ControlPort::listenerLimits() {
    LineListenerLimits limits;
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
    link_.setObserver(nullptr);
}

std::vector<LineListener::Watch> ControlPort::watches() const {
    if (!link_.isOpen() || !queue_.empty()) return {};
    return listener_.watches();
}

int ControlPort::wakeInMs() const {
    if (!link_.isOpen()) return -1;
    if (!queue_.empty()) return link_.lineBusyMs();
    return listener_.needsService() ? 0 : -1;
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
    if (!link_.isOpen()) return;
    sendQueued();
    if (!queue_.empty()) return;
    for (const LineListener::Event& event : listener_.service()) handle(event);
    sendQueued();
}

void ControlPort::handle(const LineListener::Event& event) {
    using Kind = LineListener::Event::Kind;
    switch (event.kind) {
        case Kind::Connected:
            sessions_[event.client] = std::make_unique<rigctl::Session>(rig_);
            return;
        case Kind::Line: {
            auto found = sessions_.find(event.client);
            if (found == sessions_.end()) return;
            rigctl::Reply reply = found->second->handleLine(event.line);
            enqueue(reply.frames);
            if (!reply.text.empty()) listener_.send(event.client, reply.text);
            if (reply.close) {
                // q: the session ends now; the connection once the reply has gone.
                enqueue(found->second->close());
                listener_.closeAfterSend(event.client);
            }
            return;
        }
        case Kind::Closed: {
            auto found = sessions_.find(event.client);
            if (found == sessions_.end()) return;
            enqueue(found->second->close());
            sessions_.erase(found);
            return;
        }
    }
}

void ControlPort::enqueue(const std::vector<rigctl::Frame>& frames) {
    queue_.insert(queue_.end(), frames.begin(), frames.end());
}

void ControlPort::sendQueued() {
    while (!queue_.empty() && link_.lineBusyMs() == 0) {
        const rigctl::Frame frame = queue_.front();
        queue_.pop_front();
        sendNow(frame);
    }
}

void ControlPort::sendNow(const rigctl::Frame& frame) {
    struct Flag {
        bool& flag;
        explicit Flag(bool& f) : flag(f) { flag = true; }
        ~Flag() { flag = false; }
    } sending(sendingSessionFrame_);
    link_.sendFrame(frame);
}

void ControlPort::frameSent(const FrameBytes& frame) {
    if (sendingSessionFrame_) {
        rig_.noteSessionFrameSent(frame);
    } else {
        rig_.noteSent(frame);
    }
}

void ControlPort::beforeCatOff() {
    for (const rigctl::Frame& frame : rig_.releaseOnExit()) sendNow(frame);
}

void ControlPort::beforeFinalCatOff() {
    queue_.clear();
    for (const rigctl::Frame& frame : rig_.releaseOnExit()) sendNow(frame);
}

}  // namespace orbctl
