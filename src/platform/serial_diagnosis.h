#pragma once

#include <sys/types.h>

#include <string>

namespace orbctl {

// Who may open a device: its owning group's number and name, and its permission bits.
struct DeviceAccess {
    gid_t group = 0;
    std::string groupName;
    mode_t mode = 0;
};

// The hint for a serial device the user may not open. Joining the owning group helps only
// when that group is not root and may read and write the device; otherwise the device
// needs a udev rule or a mode change.
std::string permissionHint(const DeviceAccess& access);

// permissionHint for the device at the path, as it is now; the dialout hint when the device
// cannot be examined.
std::string permissionHint(const std::string& devicePath);

// "held by process 1234 (picocom)": the process's number and, when readable, its name.
std::string describeProcess(long pid);

// Which other process holds the device ("held by process 1234 (picocom)"), learned from the
// flock table and the open files in /proc; "" when that cannot be learned.
std::string portHolder(const std::string& devicePath);

// Another process that has the device open, as portHolder says it; a process that also
// holds the master side of this same pseudo-terminal is not counted, since a virtual
// transceiver or a test rig holds both ends by design. "" when there is none (or none this
// user may see).
std::string sharingHolder(const std::string& devicePath);

}  // namespace orbctl
