// The protocol side by side with Hamlib's own rigctld for this transceiver (rigctld -m 1010,
// Debian libhamlib-utils) driving a pseudo-terminal: the same lines give the same answers and
// the same frames, except where a difference is written down with its reason.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "rigctl/protocol.h"
#include "support/fake_serial.h"

namespace orbctl::rigctl {
namespace {

using Clock = std::chrono::steady_clock;

// Bytes that arrive on fd within the quiet time after the last one (or the first wait).
std::string readQuiet(int fd, std::chrono::milliseconds first, std::chrono::milliseconds quiet) {
    std::string text;
    auto wait = first;
    for (;;) {
        pollfd one{fd, POLLIN, 0};
        if (::poll(&one, 1, static_cast<int>(wait.count())) != 1) return text;
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(got));
        wait = quiet;
    }
}

// rigctld on a pseudo-terminal it takes for the transceiver's serial port.
class Rigctld {
  public:
    Rigctld() {
        int follower = -1;
        if (::openpty(&leader_, &follower, nullptr, nullptr, nullptr) != 0) return;
        const std::string device = ::ttyname(follower);
        // A free port: bind to 0, note it, let it go for rigctld.
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        const std::string port = std::to_string(ntohs(address.sin_port));
        ::close(probe);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::execlp("rigctld", "rigctld", "-m", "1010", "-r", device.c_str(), "-T", "127.0.0.1",
                     "-t", port.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(follower);
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline) {
            socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
            if (::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                return;
            }
            ::close(socket_);
            socket_ = -1;
            ::poll(nullptr, 0, 20);
        }
    }
    ~Rigctld() {
        if (socket_ >= 0) ::close(socket_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (leader_ >= 0) ::close(leader_);
    }
    bool running() const { return socket_ >= 0; }

    // The answer to a line and the frames it sent, in hexadecimal separated by " | ".
    std::pair<std::string, std::string> ask(const std::string& line) {
        const std::string text = line + "\n";
        ::send(socket_, text.data(), text.size(), MSG_NOSIGNAL);
        const std::string answer =
            readQuiet(socket_, std::chrono::seconds(3), std::chrono::milliseconds(150));
        const std::string bytes =
            readQuiet(leader_, std::chrono::milliseconds(400), std::chrono::milliseconds(200));
        std::string frames;
        for (std::size_t at = 0; at + 5 <= bytes.size(); at += 5) {
            if (!frames.empty()) frames += " | ";
            frames += testing::hexBytes(
                std::vector<std::uint8_t>(bytes.begin() + at, bytes.begin() + at + 5));
        }
        return {answer, frames};
    }

  private:
    int leader_ = -1;
    int socket_ = -1;
    pid_t pid_ = -1;
};

std::string hex(const std::vector<Frame>& frames) {
    return testing::hexFrames(frames);
}

TEST(RigctldOracleTest, AnswersAndFramesSideBySide) {
    if (std::system("rigctld --version > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "Hamlib's rigctld is not installed (Debian libhamlib-utils)";
    }
    Rigctld rigctld;
    ASSERT_TRUE(rigctld.running());
    SharedRig rig;
    Session session(rig);
    struct Row {
        std::string line;
        // Empty: ours equals rigctld's. Otherwise ours, and why it differs.
        std::string ours = "";
        std::string why = "";
        // Our frames where they differ from rigctld's (the reason is the row's why).
        std::optional<std::string> ourFrames = std::nullopt;
    };
    const std::string readBack = "the transceiver cannot be read: ours answers the last value set";
    const Row rows[] = {
        {"\\chk_vfo"},
        {"f"},
        {"i"},
        {"t"},
        {"s"},
        {"m", "None\n0\n", "a read never looks like a dead rig: nothing set reads None and 0"},
        {"v", "VFOA\n", "the VFO selection is served"},
        {"F 145900000"},
        {"f"},
        {"M USB 0", "RPRT 0\n", "", "01 01 01 01 07"},  // the panel's 0x01 fillers, as the
                                                        // panel's own mode keys send it
        {"m", "USB\n2200\n", readBack},
        {"S 1 VFOB"},
        {"s"},
        {"F 435800000"},
        {"I 145850000"},
        {"i", "145850000\n", readBack},
        {"X LSB 0"},
        {"x", "LSB\n2200\n", readBack},
        {"M FM 0"},
        {"V Sub", "RPRT 0\n", "with satellite mode on, the second VFO selects the transmit side"},
        {"V Main", "RPRT 0\n", "the main VFO selects the receive side"},
        {"F 145950000"},
        {"T 1"},
        {"t"},
        {"T 0"},
        {"\\set_split_freq_mode 145900000 FM 0"},
        {"\\get_split_freq_mode", "145900000\nFM\n12000\n", readBack},
        {"S 0 VFOA"},
        {"V Sub", "RPRT -11\n", ""},  // the same as rigctld's, for the same reason
        {"\\get_powerstat"},
        {"F 1296000000"},
        {"F 100000000", "RPRT -1\n", "a frequency outside the bands is refused, not sent", ""},
        {"M AM 0"},
        {"q"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const auto [theirs, theirFrames] = rigctld.ask(row.line);
        Reply reply = session.handleLine(row.line, LineContext{0, FrameRoom::Open});
        // rigctld's first frame is its own CAT on at start; ours comes with the first frame.
        std::string ourFrames = hex(reply.frames);
        if (ourFrames.rfind("00 00 00 00 00 | ", 0) == 0) ourFrames.erase(0, 17);
        std::string their = theirFrames;
        if (their.rfind("00 00 00 00 00", 0) == 0) their.erase(0, their.size() > 14 ? 17 : 14);
        if (row.ours.empty()) {
            EXPECT_EQ(reply.text, theirs);
        } else {
            EXPECT_EQ(reply.text, row.ours) << "rigctld: " << theirs;
            if (!row.why.empty()) {
                EXPECT_NE(reply.text, theirs) << "written down as a difference: " << row.why;
            }
        }
        EXPECT_EQ(ourFrames, row.ourFrames.value_or(their));
    }
}

}  // namespace
}  // namespace orbctl::rigctl
