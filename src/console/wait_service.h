#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "console/terminal.h"

namespace orbctl {

// A part of the program that is served from the console's key wait, whichever screen is
// waiting (a menu, a polling screen, a line input, the scan): it names the descriptors to
// watch and the moment it must next run, and the wait calls service() when one of its
// descriptors is ready or that moment has come. service() runs inside a screen's key wait:
// it must not block, read keys or draw.
class WaitService {
  public:
    virtual ~WaitService() = default;

    // Appends the descriptors to watch during the next wait; asked anew before every wait.
    virtual void addWatches(std::vector<DescriptorWatch>& watches) { static_cast<void>(watches); }
    // The moment, on the Clock's monotonic milliseconds, by which service() must run even if
    // no descriptor becomes ready; nothing when there is none. A moment already passed keeps
    // the wait from sleeping, so service() must move it on.
    virtual std::optional<std::int64_t> serviceDueMs() { return std::nullopt; }
    // Does what can be done now without blocking.
    virtual void service() = 0;
};

}  // namespace orbctl
