#include "platform/serial_diagnosis.h"

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace orbctl {
namespace {

std::string processName(long pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

std::string describe(long pid) {
    std::string text = "held by process " + std::to_string(pid);
    if (std::string name = processName(pid); !name.empty()) text += " (" + name + ")";
    return text;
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

// Another process with the device open, found through /proc/<pid>/fd (own processes, or
// every process for root).
long openHolder(const struct stat& device) {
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
        const std::string fdDir = "/proc/" + std::string(entry->d_name) + "/fd";
        DIR* fds = opendir(fdDir.c_str());
        if (fds == nullptr) continue;
        while (dirent* fd = readdir(fds)) {
            struct stat target {};
            if (fd->d_name[0] == '.') continue;
            if (stat((fdDir + "/" + fd->d_name).c_str(), &target) == 0 && S_ISCHR(target.st_mode) &&
                target.st_rdev == device.st_rdev) {
                found = pid;
                break;
            }
        }
        closedir(fds);
    }
    closedir(proc);
    return found;
}

}  // namespace

std::string permissionHint(const std::string& devicePath) {
    std::string groupName = "dialout";
    struct stat device {};
    if (stat(devicePath.c_str(), &device) == 0) {
        if (const struct group* owner = getgrgid(device.st_gid); owner != nullptr) {
            groupName = owner->gr_name;
        } else {
            groupName = std::to_string(device.st_gid);
        }
    }
    return "the user must be in the group that owns the device (usually dialout; here \"" +
           groupName + "\"): sudo usermod -aG " + groupName + " \"$USER\", then log in again";
}

std::string portHolder(const std::string& devicePath) {
    struct stat device {};
    if (stat(devicePath.c_str(), &device) != 0) return {};
    long pid = flockHolder(device);
    if (pid == 0) pid = openHolder(device);
    return pid == 0 ? std::string() : describe(pid);
}

}  // namespace orbctl
