#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace orbctl {

// The program's one sleep, in poll(2): the descriptors of every source that may need it
// (the terminal, the signal pipe, the network listener and its clients) and a timeout for
// the nearest moment one of them must act. A signal's interruption is a wake-up like any
// other.
class PollWait {
  public:
    // Starts the set of descriptors for the next wait afresh.
    void clear() { fds_.clear(); }
    // Adds a descriptor to the next wait; gives its index for ready() and hungUp().
    std::size_t add(int fd, bool read, bool write);
    // Sleeps until a descriptor is ready or timeoutMs has passed (negative: without limit,
    // 0: only looks). Gives how many are ready; 0 when the time ran out or a signal came.
    // Throws std::runtime_error for any failure but an interruption.
    int wait(int timeoutMs);
    // Whether descriptor i woke the wait: for what was asked, or an error or hang-up.
    bool ready(std::size_t i) const { return fds_[i].revents != 0; }
    // Whether descriptor i has hung up or failed.
    bool hungUp(std::size_t i) const {
        return (fds_[i].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }

  private:
    std::vector<pollfd> fds_;
};

// The poll timeout from nowMs until the nearest of the moments (milliseconds on one steady
// scale): -1 when there is none, 0 when one has passed.
int msUntilNearest(const std::vector<std::optional<std::int64_t>>& moments, std::int64_t nowMs);

}  // namespace orbctl
