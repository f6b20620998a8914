/*
 * Builds the descriptor set for one poll(2) call and turns a set of optional deadlines into its
 * timeout. Callers clear(), add() each descriptor, call wait(), then ask ready() or hungUp() by
 * the index that add() returned.
 */
#include "platform/poll_wait.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>

namespace orbctl {

std::size_t PollWait::add(int fd, bool read, bool write) {
    short events = 0;
    if (read) events |= POLLIN;
    if (write) events |= POLLOUT;
    fds_.push_back({fd, events, 0});
    return fds_.size() - 1;
}

int PollWait::wait(int timeoutMs) {
    // Cleared first, so that ready() cannot report events left over from an earlier wait after an
    // interrupted one.
    for (pollfd& fd : fds_) fd.revents = 0;
    const int ready = poll(fds_.data(), fds_.size(), timeoutMs);
    if (ready >= 0) return ready;
    if (errno == EINTR) return 0;
    throw std::runtime_error(std::string("waiting: ") + std::strerror(errno));
}

int msUntilNearest(const std::vector<std::optional<std::int64_t>>& moments, std::int64_t nowMs) {
    std::optional<std::int64_t> nearest;
    for (const auto& moment : moments) {
        if (moment && (!nearest || *moment < *nearest)) nearest = moment;
    }
    if (!nearest) return -1;
    // A moment already past gives 0, and one more than INT_MAX ms away is capped so that it fits
    // poll's int timeout.
    return static_cast<int>(std::clamp<std::int64_t>(*nearest - nowMs, 0, INT_MAX));
}

}  // namespace orbctl
