#pragma once

// A plain TCP client of the program's network control port, for the end-to-end tests and
// the measurements: one line out, one reply line back, every read with a deadline.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "e2e/harness.h"

namespace orbctl::e2e {

// A TCP port that nothing listens on now.
inline std::uint16_t freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A plain client of the control port; every read has a deadline.
class NetClient {
  public:
    explicit NetClient(std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~NetClient() { close(); }
    NetClient(const NetClient&) = delete;
    NetClient& operator=(const NetClient&) = delete;

    bool connected() const { return connected_; }
    int fd() const { return fd_; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool send(std::string_view text) {
        while (!text.empty()) {
            ssize_t sent = ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            text.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }
    // The next reply line with its line end; "" at the deadline or the connection's end.
    std::string readLine(std::chrono::milliseconds timeout = kDeadline) {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            if (auto end = input_.find('\n'); end != std::string::npos) {
                std::string line = input_.substr(0, end + 1);
                input_.erase(0, end + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || !fill(static_cast<int>(left.count()))) return "";
        }
    }
    // Sends a command line and gives its one-line reply.
    std::string ask(const std::string& line) {
        if (!send(line + "\n")) return "";
        return readLine();
    }
    // Whether the program closes the connection before the deadline.
    bool closedByPeer(std::chrono::milliseconds timeout = kDeadline) {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (!fill(static_cast<int>(std::max<long long>(1, left.count())))) return ended_;
        }
        return false;
    }

  private:
    // Reads what arrives within the time; false when nothing came or the connection ended.
    bool fill(int timeoutMs) {
        pollfd one{fd_, POLLIN, 0};
        if (::poll(&one, 1, timeoutMs) != 1) return false;
        char buffer[4096];
        ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got <= 0) {
            ended_ = true;
            return false;
        }
        input_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    int fd_ = -1;
    bool connected_ = false;
    bool ended_ = false;
    std::string input_;
};

}  // namespace orbctl::e2e
