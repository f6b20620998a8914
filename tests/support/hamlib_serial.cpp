#include "support/hamlib_serial.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace orbctl::testing {

bool hamlibRigctlInstalled() {
    return std::system("rigctl --version > /dev/null 2>&1") == 0;
}

namespace {

// Appends whatever is waiting on a descriptor; false when it is at its end.
bool drain(int fd, std::string& into) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            into.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        return got < 0;  // 0: end of file; -1: nothing more for now (or the pty hung up)
    }
}

}  // namespace

HamlibSerialSession runHamlibSerial(const std::string& commands) {
    HamlibSerialSession session;
    const int line = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (line < 0 || ::grantpt(line) != 0 || ::unlockpt(line) != 0) return session;
    const std::string device = ::ptsname(line);
    termios raw{};
    ::tcgetattr(line, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(line, TCSANOW, &raw);
    // Keep the device side open so that rigctl's close never hangs the line up under us.
    const int held = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);

    char script[] = "/tmp/orbctl-hamlib-XXXXXX";
    const int scriptFd = ::mkstemp(script);
    std::ofstream(script) << commands;
    ::close(scriptFd);
    // No pause between bytes, so that the session takes a moment, not seconds.
    const std::string command =
        "rigctl -m 1010 -C write_delay=0 -r " + device + " < " + script + " 2>&1";
    FILE* child = ::popen(command.c_str(), "r");
    std::string bytes;
    if (child != nullptr) {
        const int out = ::fileno(child);
        ::fcntl(out, F_SETFL, ::fcntl(out, F_GETFL) | O_NONBLOCK);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool outputOpen = true;
        while (outputOpen && std::chrono::steady_clock::now() < deadline) {
            pollfd fds[] = {{line, POLLIN, 0}, {out, POLLIN, 0}};
            ::poll(fds, 2, 100);
            drain(line, bytes);
            outputOpen = drain(out, session.output);
        }
        session.ran = !outputOpen;
        ::pclose(child);
        drain(line, bytes);
    }
    ::unlink(script);
    if (held >= 0) ::close(held);
    ::close(line);
    for (std::size_t at = 0; at + 5 <= bytes.size(); at += 5) {
        FrameBytes frame;
        for (std::size_t i = 0; i < 5; ++i) frame[i] = static_cast<std::uint8_t>(bytes[at + i]);
        session.frames.push_back(frame);
    }
    return session;
}

}  // namespace orbctl::testing
