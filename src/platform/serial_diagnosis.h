#pragma once

#include <string>

namespace orbctl {

// The hint for a serial device the user may not open: the group that owns it (usually
// dialout) and how to join it.
std::string permissionHint(const std::string& devicePath);

// Which other process holds the device ("held by process 1234 (picocom)"), learned from the
// flock table and the open files in /proc; "" when that cannot be learned.
std::string portHolder(const std::string& devicePath);

}  // namespace orbctl
