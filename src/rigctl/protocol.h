#pragma once

// The Hamlib network control protocol (the one rigctld serves), the subset that satellite
// trackers, digital-mode and logging programs use, for a transceiver that cannot be read
// back. A line in gives a reply text and the CAT frames to send; reads answer the last
// value set, by a client or by the program's own screens. Pure: sockets live in platform/.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rigctl/rig_frames.h"

namespace orbctl::rigctl {

// Longest command line taken, in bytes, without its line end.
constexpr std::size_t kMaxLineBytes = 1024;
// Most clients served at once.
constexpr std::size_t kMaxClients = 8;
// The answer to a line longer than kMaxLineBytes, after which the connection is closed.
constexpr std::string_view kOverlongLineReply = "RPRT -8\n";
// A client frequency frame equal to the last one of its opcode sent at most this long ago is
// answered but not sent again: the transceiver already has it, and each frame costs line
// time. A tracker's one-second cycle thus sends an unchanged frequency every other second.
constexpr std::int64_t kRepeatWindowMs = 1000;

// Hamlib's error codes, as the replies carry them (negated): "RPRT -1".
enum class Error {
    Ok = 0,
    InvalidArgument = 1,  // a malformed, missing or out-of-band argument, an unknown mode
    Io = 6,               // no serial port chosen yet: nothing can be sent
    Protocol = 8,         // a line too long
    NotAvailable = 11,    // an unknown command, or the second VFO without satellite mode
    BusBusy = 14,         // the client's frames already fill its share of the line's queue
};

// Whether the frames of a command can go out now.
enum class FrameRoom {
    Open,       // they are queued for the line
    QueueFull,  // the client's earlier frames still wait: answer BusBusy, send nothing
    NoPort,     // the operator has not chosen the serial port: answer Io, send nothing
};

// What a line is handled with besides its text.
struct LineContext {
    std::int64_t nowMs = 0;  // monotonic milliseconds, for the repeat window
    FrameRoom room = FrameRoom::Open;
};

// The two sides of the transceiver as clients address them: the receive (main) side, and
// with satellite mode on the transmit side.
enum class Side { Rx, Tx };

// What the transceiver was last told, by a client or by the program's screens. A value
// that nobody has sent yet is absent.
struct RigState {
    std::optional<std::int64_t> rxHz;  // F, frames 0x01 and 0x1E
    std::optional<std::int64_t> txHz;  // I, frame 0x2E
    std::optional<Mode> rxMode;        // M, frames 0x07 and 0x17
    std::optional<Mode> txMode;        // X, frame 0x27
    std::optional<bool> split;         // S, frames 0x0E and 0x8E (satellite mode)
    int ptt = 0;                       // T, frames 0x08 and 0x88; the program never keys
    bool catOn = false;                // the last CAT on/off frame anyone sent was CAT on
    std::string txVfo = "VFOB";        // S's transmit VFO: accepted and answered
    std::optional<int> ctcssTenthsHz;  // C, frame 0xFA (tenths of a hertz)
    // U TONE and U TSQL, frames 0x4A (TONE), 0x0A (TSQL), 0x8A (both off).
    std::optional<bool> toneOn;
    std::optional<bool> toneSquelchOn;
    std::optional<char> shift;             // R: '+' 0x49, '-' 0x09, '0' 0x89
    std::optional<std::int64_t> offsetHz;  // O, frame 0xF9
};

// The answer to one line.
struct Reply {
    std::string text;           // to the client; empty for an empty line
    std::vector<Frame> frames;  // to the transceiver, in order, each one whole
    bool close = false;         // close the connection once the text has gone out
};

class Session;
struct Command;

// What all client sessions share: the read-back state and who holds CAT and PTT.
class SharedRig {
  public:
    // Takes note of a frame the program's own screens sent (panel, frequency entry, scan,
    // the menus' CAT on and off) at nowMs, so that reads answer it. Frames that sessions
    // produce are noted by the sessions themselves; noting one again does no harm.
    void noteSent(const Frame& frame, std::int64_t nowMs = 0);
    // Takes note of a frame a session produced when it actually goes out: frames wait for
    // the line, and the screens' frames may pass them, so noting it again in line order
    // keeps the state what the transceiver was last told.
    void noteSessionFrameSent(const Frame& frame, std::int64_t nowMs = 0);
    const RigState& state() const { return state_; }
    std::size_t openSessions() const { return openSessions_; }
    // The frames to send before the program ends while a client has the transmitter keyed:
    // CAT on if it is not on, then PTT off. Empty otherwise. The link's own CAT off follows.
    std::vector<Frame> releaseOnExit();

  private:
    friend class Session;
    friend struct Command;
    void apply(const Frame& frame, std::int64_t nowMs);
    std::vector<Frame> pttOff();
    // Whether a frequency frame repeats the last of its opcode within the repeat window.
    bool repeats(const Frame& frame, std::int64_t nowMs) const;

    // The last frame of each frequency opcode and when it was sent.
    struct LastFrequency {
        Frame frame{};
        std::int64_t atMs = 0;
        bool known = false;
    };

    RigState state_;
    std::array<LastFrequency, 3> lastFrequency_{};  // 0x01, 0x1E, 0x2E
    std::size_t openSessions_ = 0;
    int nextSessionId_ = 1;
    int keyedBy_ = 0;                  // the session that keyed the transmitter, 0 for none
    bool clientsTurnedCatOn_ = false;  // a session sent CAT on since the screens' last CAT frame
};

// One client connection. CAT on goes out before the first frame of a session (and again
// if the screens have turned CAT off since); when a session ends, PTT off if it keyed the
// transmitter, and CAT off if it was the last session and clients turned CAT on.
class Session {
  public:
    explicit Session(SharedRig& rig);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Answers one line (without its line end; a trailing carriage return is ignored). After
    // close() (or q) it answers nothing and sends nothing, and asks for the close again.
    Reply handleLine(std::string_view line, const LineContext& context = {});
    // The client has gone (or sent q): the frames that leave the transceiver safe. A second
    // call gives nothing.
    std::vector<Frame> close();
    bool isOpen() const { return open_; }
    // Whether this session keyed the transmitter and it is still keyed.
    bool keyedPtt() const;
    // The side that F, f, M and m address (V selects it).
    Side selectedSide() const;

  private:
    friend struct Command;
    // Frames to the transceiver from this session: CAT on first when it is not on.
    std::vector<Frame> send(std::vector<Frame> frames, std::int64_t nowMs);

    SharedRig& rig_;
    int id_;
    bool open_ = true;
    Side selected_ = Side::Rx;
    std::string vfoName_ = "VFOA";  // the name the client selected it by, for v
};

// The \dump_state answer, protocol version 1: this transceiver's bands, modes, filters and
// 10 Hz tuning step.
std::string dumpStateText();
// The \dump_caps answer: the FT-736R's capabilities as this port serves them.
std::string dumpCapsText();

}  // namespace orbctl::rigctl
