#include "platform/serial_diagnosis.h"

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace orbctl {
namespace {

// The character device of the pseudo-terminal multiplexer (/dev/ptmx and /dev/pts/ptmx).
constexpr unsigned kPtmxMajor = 5;
constexpr unsigned kPtmxMinor = 2;
// Unix 98 pseudo-terminal slaves: majors 136 to 143, 256 minors each, numbered in order.
constexpr unsigned kFirstPtsMajor = 136;
constexpr unsigned kLastPtsMajor = 143;

std::string processName(long pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The number of a pseudo-terminal slave (/dev/pts/N gives N); nothing for other devices.
std::optional<long> ptsIndex(dev_t device) {
    const unsigned major = ::major(device);
    if (major < kFirstPtsMajor || major > kLastPtsMajor) return std::nullopt;
    return static_cast<long>((major - kFirstPtsMajor) * 256 + ::minor(device));
}

// The pseudo-terminal a master descriptor serves: the "tty-index:" line of its fdinfo.
std::optional<long> masterIndex(const std::string& fdinfoPath) {
    std::ifstream info(fdinfoPath);
    std::string line;
    while (std::getline(info, line)) {
        long index = 0;
        if (std::sscanf(line.c_str(), "tty-index: %ld", &index) == 1) return index;
    }
    return std::nullopt;
}

// A flock on the device's inode, from /proc/locks ("1: FLOCK ADVISORY WRITE 1234 00:05:87 0
// EOF"); readable by every user, so it names holders that /proc/<pid>/fd hides.
long flockHolder(const struct stat& device) {
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string index, kind, mode, access, inode;
        long pid = 0;
        fields >> index >> kind;
        if (kind == "->") fields >> kind;  // a waiter, listed under the holder
        fields >> mode >> access >> pid >> inode;
        if (kind != "FLOCK" || pid <= 0) continue;
        unsigned major = 0, minor = 0;
        unsigned long number = 0;
        if (std::sscanf(inode.c_str(), "%x:%x:%lu", &major, &minor, &number) != 3) continue;
        if (makedev(major, minor) == device.st_dev && number == device.st_ino) return pid;
    }
    return 0;
}

// What one process has open, as far as the device is concerned.
struct ProcessUse {
    bool device = false;      // the device itself
    bool sameMaster = false;  // the master side of the same pseudo-terminal
};

ProcessUse useOf(const std::string& pid, const struct stat& device) {
    ProcessUse use;
    const std::optional<long> index = ptsIndex(device.st_rdev);
    const std::string fdDir = "/proc/" + pid + "/fd";
    DIR* fds = opendir(fdDir.c_str());
    if (fds == nullptr) return use;
    while (dirent* fd = readdir(fds)) {
        if (fd->d_name[0] == '.') continue;
        struct stat target {};
        if (stat((fdDir + "/" + fd->d_name).c_str(), &target) != 0 || !S_ISCHR(target.st_mode)) {
            continue;
        }
        if (target.st_rdev == device.st_rdev) {
            use.device = true;
        } else if (index && ::major(target.st_rdev) == kPtmxMajor &&
                   ::minor(target.st_rdev) == kPtmxMinor &&
                   masterIndex("/proc/" + pid + "/fdinfo/" + fd->d_name) == index) {
            use.sameMaster = true;
        }
    }
    closedir(fds);
    return use;
}

// Another process with the device open, found through /proc/<pid>/fd (own processes, or
// every process for root); with skipMasters, one that also holds the same pseudo-terminal's
// master side does not count.
long openHolder(const struct stat& device, bool skipMasters) {
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return 0;
    long found = 0;
    const long self = static_cast<long>(getpid());
    while (found == 0) {
        dirent* entry = readdir(proc);
        if (entry == nullptr) break;
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || pid <= 0 || pid == self) continue;
        const ProcessUse use = useOf(entry->d_name, device);
        if (use.device && !(skipMasters && use.sameMaster)) found = pid;
    }
    closedir(proc);
    return found;
}

bool holdsSameMaster(long pid, const struct stat& device) {
    return useOf(std::to_string(pid), device).sameMaster;
}

}  // namespace

std::string permissionHint(const DeviceAccess& access) {
    const bool groupMayUse = (access.mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    if (access.group != 0 && groupMayUse) {
        return "the user must be in the group that owns the device (\"" + access.groupName +
               "\"): sudo usermod -aG " + access.groupName + " \"$USER\", then log in again";
    }
    return "no group other than root may read and write the device (group \"" + access.groupName +
           "\"): it needs a udev rule that gives it to a group such as dialout, or a mode change";
}

std::string permissionHint(const std::string& devicePath) {
    struct stat device {};
    if (stat(devicePath.c_str(), &device) != 0) {
        return "the user must be allowed to open the device (usually by being in the group "
               "dialout)";
    }
    DeviceAccess access{device.st_gid, std::to_string(device.st_gid), device.st_mode};
    if (const struct group* owner = getgrgid(device.st_gid); owner != nullptr) {
        access.groupName = owner->gr_name;
    }
    return permissionHint(access);
}

std::string describeProcess(long pid) {
    std::string text = "held by process " + std::to_string(pid);
    if (std::string name = processName(pid); !name.empty()) text += " (" + name + ")";
    return text;
}

std::string portHolder(const std::string& devicePath) {
    struct stat device {};
    if (stat(devicePath.c_str(), &device) != 0) return {};
    long pid = flockHolder(device);
    if (pid == 0) pid = openHolder(device, false);
    return pid == 0 ? std::string() : describeProcess(pid);
}

std::string sharingHolder(const std::string& devicePath) {
    struct stat device {};
    if (stat(devicePath.c_str(), &device) != 0) return {};
    long pid = flockHolder(device);
    if (pid == static_cast<long>(getpid()) || (pid != 0 && holdsSameMaster(pid, device))) pid = 0;
    if (pid == 0) pid = openHolder(device, true);
    return pid == 0 ? std::string() : describeProcess(pid);
}

}  // namespace orbctl
