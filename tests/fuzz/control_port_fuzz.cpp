// libFuzzer target: the control protocol's line handling. The input is split into lines
// (each a client's line, as the listener gives them) and handed to two sessions in turn; the
// first byte of each line chooses its session, its room on the line and a moment. Checked:
// every frame is one the transceiver knows, nothing is sent or answered after a close, and
// the transmitter is unkeyed once every session has ended.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "cat/transceiver.h"
#include "rigctl/protocol.h"

namespace {

bool knownOpcode(std::uint8_t opcode) {
    using namespace orbctl::cat;
    for (std::uint8_t known :
         {kCatOnOpcode, kCatOffOpcode, kFrequencyOpcode, kModeOpcode, kDuplexOnOpcode,
          kDuplexOffOpcode, kSatRxModeOpcode, kSatRxFrequencyOpcode, kSatTxModeOpcode,
          kSatTxFrequencyOpcode, kPttOnOpcode, kPttOffOpcode}) {
        if (opcode == known) return true;
    }
    return false;
}

void check(const std::vector<orbctl::rigctl::Frame>& frames) {
    for (const orbctl::rigctl::Frame& frame : frames) {
        if (!knownOpcode(frame[4])) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orbctl::rigctl;
    SharedRig rig;
    std::unique_ptr<Session> sessions[2] = {std::make_unique<Session>(rig),
                                            std::make_unique<Session>(rig)};
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::int64_t nowMs = 0;
    while (!input.empty()) {
        const std::size_t end = input.find('\n');
        std::string_view line = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        if (line.empty()) continue;
        const auto choice = static_cast<std::uint8_t>(line.front());
        line.remove_prefix(1);
        Session& session = *sessions[choice & 1];
        const FrameRoom room = (choice & 6) == 2   ? FrameRoom::QueueFull
                               : (choice & 6) == 4 ? FrameRoom::NoPort
                                                   : FrameRoom::Open;
        nowMs += (choice >> 3) * 100;
        const bool wasOpen = session.isOpen();
        Reply reply = session.handleLine(line, LineContext{nowMs, room});
        check(reply.frames);
        if (!wasOpen && (!reply.text.empty() || !reply.frames.empty())) std::abort();
        if (room != FrameRoom::Open && !reply.frames.empty()) std::abort();
        if (reply.close) check(session.close());
    }
    for (auto& session : sessions) check(session->close());
    if (rig.state().ptt != 0) std::abort();
    return 0;
}
