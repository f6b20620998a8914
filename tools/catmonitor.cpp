// catmonitor: a stand-in for the transceiver. Opens a pseudo-terminal, prints its device path
// on the first line, and prints every CAT frame that arrives there in words. With --decode it
// prints the frames of a port trace (ORBCTL_TRACE) or a raw byte capture in the same words.
//
//   catmonitor [--log FILE] [--quiet] [--link PATH] [--intervals]
//   ORBCTL_COM1=/dev/pts/N orbctlc
//   catmonitor --decode FILE
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cat/frame_names.h"
#include "cat/trace_decode.h"
#include "platform/serial_diagnosis.h"

namespace {

// A frame cut short (a lost byte, a program stopped mid-frame) is shown after this quiet
// time; longer than the longest byte gap the program may be given.
constexpr int kQuietMs = 1500;

// How often a quiet line is checked for an exclusive mark that nobody holds any more.
constexpr int kStaleCheckMs = 2000;

volatile std::sig_atomic_t stopSignal = 0;

void onSignal(int signal) {
    stopSignal = signal;
}

struct Options {
    std::string logPath;
    std::string linkPath;
    std::string decodePath;
    bool quiet = false;
    bool intervals = false;
};

void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: catmonitor [--log FILE] [--quiet] [--link PATH] [--intervals]\n"
                 "       catmonitor --decode FILE\n"
                 "  Opens a pseudo-terminal, prints its path on the first line and then every\n"
                 "  CAT frame received there, decoded, with the time it arrived.\n"
                 "  --log FILE   also append the decoded frames to FILE\n"
                 "  --quiet      print only the path (use with --log)\n"
                 "  --link PATH  make PATH a symbolic link to the pseudo-terminal\n"
                 "  --intervals  add to each frame the time since the frame before it\n"
                 "  --decode FILE  print the frames in FILE, a port trace written through\n"
                 "               ORBCTL_TRACE or the raw bytes of a serial line, and exit\n"
                 "  A frequency outside the FT736R's bands is flagged.\n");
}

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "--log" || arg == "--link") && i + 1 < argc) {
            (arg == "--log" ? options.logPath : options.linkPath) = argv[++i];
        } else if (arg == "--decode" && i + 1 < argc) {
            options.decodePath = argv[++i];
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--intervals") {
            options.intervals = true;
        } else if (arg == "--help" || arg == "-h") {
            usage(stdout);
            std::exit(0);
        } else {
            std::fprintf(stderr, "catmonitor: unknown or incomplete option \"%s\"\n", arg.c_str());
            usage(stderr);
            return false;
        }
    }
    return true;
}

std::string timestamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const int millis =
        static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::size_t length = std::strftime(text, sizeof text, "%H:%M:%S", &local);
    std::snprintf(text + length, sizeof text - length, ".%03d", millis);
    return text;
}

// Makes the link name point at the pseudo-terminal, replacing an older link but never a file.
bool makeLink(const std::string& link, const char* target) {
    struct stat existing {};
    if (lstat(link.c_str(), &existing) == 0) {
        if (!S_ISLNK(existing.st_mode)) {
            std::fprintf(stderr, "catmonitor: %s exists and is not a symbolic link\n",
                         link.c_str());
            return false;
        }
        unlink(link.c_str());
    }
    if (symlink(target, link.c_str()) != 0) {
        std::fprintf(stderr, "catmonitor: cannot create %s: %s\n", link.c_str(),
                     std::strerror(errno));
        return false;
    }
    return true;
}

// Removes the link only while it still points at this monitor's pseudo-terminal.
void removeLink(const std::string& link, const char* target) {
    char current[256];
    ssize_t length = readlink(link.c_str(), current, sizeof current - 1);
    if (length < 0) return;
    current[length] = '\0';
    if (std::strcmp(current, target) == 0) unlink(link.c_str());
}

// The time between two frames as the monitor shows it: "  (+0.250 s)".
std::string intervalText(std::chrono::steady_clock::duration since) {
    using namespace std::chrono;
    char text[40];
    std::snprintf(text, sizeof text, "  (+%.3f s)", duration<double>(since).count());
    return text;
}

class Output {
  public:
    Output(const Options& options, std::FILE* log)
        : quiet_(options.quiet), intervals_(options.intervals), log_(log) {}
    // A line of the monitor's own ("listening on ..."): no interval.
    void note(const std::string& text) { write(timestamp() + "  " + text + "\n"); }
    // A decoded frame, with the time since the previous one when asked for.
    void line(const std::string& text) {
        std::string stamped = timestamp() + "  " + orbctl::flagOutOfBand(text);
        const auto now = std::chrono::steady_clock::now();
        if (intervals_ && lastFrame_) stamped += intervalText(now - *lastFrame_);
        lastFrame_ = now;
        write(stamped + "\n");
    }
    void lines(const std::vector<std::string>& texts) {
        for (const auto& text : texts) line(text);
    }

  private:
    void write(const std::string& stamped) {
        if (!quiet_) {
            std::fputs(stamped.c_str(), stdout);
            std::fflush(stdout);
        }
        if (log_ != nullptr) {
            std::fputs(stamped.c_str(), log_);
            std::fflush(log_);
        }
    }

    bool quiet_;
    bool intervals_;
    std::FILE* log_;
    std::optional<std::chrono::steady_clock::time_point> lastFrame_;
};

// A program that died without giving up its claim (killed, crashed) leaves TIOCEXCL set on
// the line, which this monitor keeps alive; that would lock every later run out.
void clearStaleExclusive(int device, const std::string& path) {
    int exclusive = 0;
    if (ioctl(device, TIOCGEXCL, &exclusive) != 0 || exclusive == 0) return;
    if (orbctl::portHolder(path).empty()) ioctl(device, TIOCNXCL);
}

int decodeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "catmonitor: cannot open %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return 2;
    }
    const std::string content(std::istreambuf_iterator<char>(in), {});
    for (const std::string& line : orbctl::decodeCapture(content))
        std::printf("%s\n", line.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) return 2;
    if (!options.decodePath.empty()) return decodeFile(options.decodePath);

    std::FILE* log = nullptr;
    if (!options.logPath.empty()) {
        log = std::fopen(options.logPath.c_str(), "a");
        if (log == nullptr) {
            std::fprintf(stderr, "catmonitor: cannot open %s: %s\n", options.logPath.c_str(),
                         std::strerror(errno));
            return 2;
        }
    }

    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::fprintf(stderr, "catmonitor: cannot open a pseudo-terminal: %s\n",
                     std::strerror(errno));
        return 1;
    }
    const char* name = ptsname(master);
    if (name == nullptr) {
        std::fprintf(stderr, "catmonitor: no pseudo-terminal name: %s\n", std::strerror(errno));
        return 1;
    }
    const std::string path = name;
    // Holding the device side ourselves keeps the line up while the program closes and
    // reopens it, and between runs.
    int device = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (device < 0) {
        std::fprintf(stderr, "catmonitor: cannot open %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return 1;
    }
    termios raw{};
    if (tcgetattr(device, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(device, TCSANOW, &raw);
    }

    if (!options.linkPath.empty() && !makeLink(options.linkPath, path.c_str())) return 1;

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);

    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    Output out(options, log);
    if (log != nullptr) out.note("listening on " + path);

    orbctl::FrameSplitter splitter;
    while (stopSignal == 0) {
        pollfd ready{master, POLLIN, 0};
        int count = poll(&ready, 1, splitter.holding() ? kQuietMs : kStaleCheckMs);
        if (count < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (count == 0) {
            out.lines(splitter.flush());
            clearStaleExclusive(device, path);
            continue;
        }
        std::uint8_t chunk[256];
        ssize_t got = read(master, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            std::fprintf(stderr, "catmonitor: read: %s\n", std::strerror(errno));
            break;
        }
        for (ssize_t i = 0; i < got; ++i) out.lines(splitter.feed(chunk[i]));
    }
    out.lines(splitter.flush());
    if (!options.linkPath.empty()) removeLink(options.linkPath, path.c_str());
    if (log != nullptr) std::fclose(log);
    close(device);
    close(master);
    return 0;
}
