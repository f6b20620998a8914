#include "rigctl/protocol.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <span>

#include "cat/ctcss_tones.h"
#include "cat/frames.h"
#include "cat/frequency_bytes.h"
#include "cat/transceiver.h"

namespace orbctl::rigctl {
namespace detail {

enum class Action {
    SetFreq,
    GetFreq,
    SetSplitFreq,
    GetSplitFreq,
    SetSplitVfo,
    GetSplitVfo,
    SetMode,
    GetMode,
    SetSplitMode,
    GetSplitMode,
    SetVfo,
    GetVfo,
    SetPtt,
    GetPtt,
    Quit,
    ChkVfo,
    DumpState,
    GetPowerstat,
    GetInfo,
    GetLockMode,
    SetCtcssTone,
    GetCtcssTone,
    SetFunc,
    GetFunc,
    SetRptrShift,
    GetRptrShift,
    SetRptrOffs,
    GetRptrOffs,
    DumpCaps,
};

// A command by its one-letter name (0 for none) and its long name (after a backslash).
struct CommandSpec {
    char shortName;
    std::string_view longName;
    std::size_t argCount;
    bool isRead;  // answers values; a set answers only its status
    Action action;
};

// One value of a read, with its label for the extended response form.
struct Field {
    std::string_view label;
    std::string value;
};

struct Outcome {
    Error error = Error::Ok;
    std::vector<Field> fields;
    std::vector<Frame> frames;
    bool close = false;
};

}  // namespace detail

namespace {

using detail::Action;
using detail::CommandSpec;
using detail::Field;
using detail::Outcome;

constexpr CommandSpec kCommands[] = {
    {'F', "set_freq", 1, false, Action::SetFreq},
    {'f', "get_freq", 0, true, Action::GetFreq},
    {'I', "set_split_freq", 1, false, Action::SetSplitFreq},
    {'i', "get_split_freq", 0, true, Action::GetSplitFreq},
    {'S', "set_split_vfo", 2, false, Action::SetSplitVfo},
    {'s', "get_split_vfo", 0, true, Action::GetSplitVfo},
    {'M', "set_mode", 2, false, Action::SetMode},
    {'m', "get_mode", 0, true, Action::GetMode},
    {'X', "set_split_mode", 2, false, Action::SetSplitMode},
    {'x', "get_split_mode", 0, true, Action::GetSplitMode},
    {'V', "set_vfo", 1, false, Action::SetVfo},
    {'v', "get_vfo", 0, true, Action::GetVfo},
    {'T', "set_ptt", 1, false, Action::SetPtt},
    {'t', "get_ptt", 0, true, Action::GetPtt},
    {'q', "quit", 0, false, Action::Quit},
    {'Q', "quit", 0, false, Action::Quit},
    {'\0', "chk_vfo", 0, true, Action::ChkVfo},
    {'\0', "dump_state", 0, true, Action::DumpState},
    {'\0', "dump_caps", 0, true, Action::DumpCaps},
    {'\0', "get_powerstat", 0, true, Action::GetPowerstat},
    {'\0', "get_info", 0, true, Action::GetInfo},
    {'\0', "get_lock_mode", 0, true, Action::GetLockMode},
    // The tone unit and the repeater shift, as Hamlib's backend for this transceiver sends
    // them; the tone squelch's own tone is the same tone.
    {'C', "set_ctcss_tone", 1, false, Action::SetCtcssTone},
    {'c', "get_ctcss_tone", 0, true, Action::GetCtcssTone},
    {'\0', "set_ctcss_sql", 1, false, Action::SetCtcssTone},
    {'\0', "get_ctcss_sql", 0, true, Action::GetCtcssTone},
    {'U', "set_func", 2, false, Action::SetFunc},
    {'u', "get_func", 1, true, Action::GetFunc},
    {'R', "set_rptr_shift", 1, false, Action::SetRptrShift},
    {'r', "get_rptr_shift", 0, true, Action::GetRptrShift},
    {'O', "set_rptr_offs", 1, false, Action::SetRptrOffs},
    {'o', "get_rptr_offs", 0, true, Action::GetRptrOffs},
};

// Hamlib's function bits of the tone encoder (TONE) and tone squelch (TSQL).
constexpr unsigned kToneFunctions = (1u << 4) | (1u << 5);

constexpr std::string_view kInfo = "Yaesu FT-736R, write-only CAT: reads give the last value set";

// The VFO names clients use; the transceiver cannot select a VFO by CAT.
constexpr std::string_view kVfoNames[] = {"VFOA", "VFOB", "Main", "Sub", "currVFO"};

// Frequencies beyond this are no transceiver's; it keeps the rounding below exact.
constexpr double kHighestHz = 1e12;

const CommandSpec* findCommand(std::string_view name) {
    if (name.size() > 1 && name.front() == '\\') {
        name.remove_prefix(1);
        for (const CommandSpec& command : kCommands) {
            if (command.longName == name) return &command;
        }
        return nullptr;
    }
    if (name.size() != 1) return nullptr;
    for (const CommandSpec& command : kCommands) {
        if (command.shortName != '\0' && command.shortName == name.front()) return &command;
    }
    return nullptr;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::vector<std::string_view> splitWords(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !isBlank(text[i])) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// A frequency in hertz, as clients write it ("145900000", "145900000.000000", "1.459e8"),
// rounded to the whole hertz. Nothing for anything else, a negative or a huge value.
std::optional<std::int64_t> parseHz(std::string_view word) {
    if (word.empty() ||
        !(std::isdigit(static_cast<unsigned char>(word.front())) != 0 || word.front() == '.')) {
        return std::nullopt;
    }
    double value = 0;
    const char* end = word.data() + word.size();
    auto [stop, error] = std::from_chars(word.data(), end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value) || value < 0 ||
        value >= kHighestHz) {
        return std::nullopt;
    }
    return std::llround(value);
}

std::optional<long long> parseWhole(std::string_view word) {
    long long value = 0;
    const char* end = word.data() + word.size();
    auto [stop, error] = std::from_chars(word.data(), end, value);
    if (word.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

bool isVfoName(std::string_view word) {
    return std::find(std::begin(kVfoNames), std::end(kVfoNames), word) != std::end(kVfoNames);
}

Outcome failure(Error error) {
    Outcome outcome;
    outcome.error = error;
    return outcome;
}

Outcome values(std::vector<Field> fields) {
    Outcome outcome;
    outcome.fields = std::move(fields);
    return outcome;
}

std::string hertzText(std::int64_t hz) {
    return std::to_string(hz);
}

std::string replyCode(Error error) {
    return "RPRT " + std::to_string(-static_cast<int>(error)) + "\n";
}

bool allBytes(const Frame& frame, std::uint8_t value) {
    return std::all_of(frame.begin(), frame.end(), [value](std::uint8_t b) { return b == value; });
}

bool isCatFrame(const Frame& frame) {
    return allBytes(frame, cat::kCatOnOpcode) || allBytes(frame, cat::kCatOffOpcode);
}

// The frequency a frame carries, unless the value already held gives the same digits (a
// client's exact hertz are kept when its own frame is noted again).
void noteFrequency(std::optional<std::int64_t>& held, const Frame& frame) {
    std::span<const std::uint8_t, 4> digits(frame.data(), 4);
    auto hz = frequencyOfDigits(digits);
    if (!hz) return;
    if (held) {
        auto heldDigits = frequencyDigits(*held);
        if (heldDigits && std::equal(heldDigits->begin(), heldDigits->end(), digits.begin())) {
            return;
        }
    }
    held = *hz;
}

}  // namespace

void SharedRig::apply(const Frame& frame) {
    if (allBytes(frame, cat::kCatOnOpcode)) {
        state_.catOn = true;
        return;
    }
    if (allBytes(frame, cat::kCatOffOpcode)) {
        state_.catOn = false;
        return;
    }
    switch (frame[4]) {
        case cat::kFrequencyOpcode:
        case cat::kSatRxFrequencyOpcode:
            noteFrequency(state_.rxHz, frame);
            break;
        case cat::kSatTxFrequencyOpcode:
            noteFrequency(state_.txHz, frame);
            break;
        case cat::kModeOpcode:
        case cat::kSatRxModeOpcode:
            if (auto mode = modeOfCode(frame[0])) state_.rxMode = mode;
            break;
        case cat::kSatTxModeOpcode:
            if (auto mode = modeOfCode(frame[0])) state_.txMode = mode;
            break;
        case cat::kDuplexOnOpcode:
            state_.split = true;
            break;
        case cat::kDuplexOffOpcode:
            state_.split = false;
            break;
        case cat::kPttOnOpcode:
            if (state_.ptt == 0) state_.ptt = 1;
            break;
        case cat::kPttOffOpcode:
            state_.ptt = 0;
            keyedBy_ = 0;
            break;
        case cat::kCtcssToneOpcode:
            if (auto tenths = cat::ctcssTenthsOf(frame[0])) state_.ctcssTenthsHz = tenths;
            break;
        case cat::kToneEncoderOpcode:
        case cat::kToneEncoderDecoderOpcode:
        case cat::kToneOffOpcode:
            state_.toneOn = frame[4] == cat::kToneEncoderOpcode;
            state_.toneSquelchOn = frame[4] == cat::kToneEncoderDecoderOpcode;
            break;
        case cat::kShiftPlusOpcode:
            state_.shift = '+';
            break;
        case cat::kShiftMinusOpcode:
            state_.shift = '-';
            break;
        case cat::kShiftSimplexOpcode:
            state_.shift = '0';
            break;
        case cat::kRepeaterOffsetOpcode:
            if (auto tens = tensOfHzIn(std::span<const std::uint8_t, 4>(frame.data(), 4))) {
                state_.offsetHz = *tens * 10;
            }
            break;
        default:
            break;
    }
}

void SharedRig::noteSent(const Frame& frame) {
    apply(frame);
    if (isCatFrame(frame)) clientsTurnedCatOn_ = false;
}

void SharedRig::noteSessionFrameSent(const Frame& frame) {
    apply(frame);
    if (allBytes(frame, cat::kCatOnOpcode)) clientsTurnedCatOn_ = true;
    if (allBytes(frame, cat::kCatOffOpcode)) clientsTurnedCatOn_ = false;
}

std::vector<Frame> SharedRig::pttOff() {
    std::vector<Frame> frames;
    if (!state_.catOn) frames.push_back(catOnFrame());
    frames.push_back(pttFrame(false));
    for (const Frame& frame : frames) apply(frame);
    return frames;
}

std::vector<Frame> SharedRig::releaseOnExit() {
    if (state_.ptt == 0) return {};
    return pttOff();
}

Session::Session(SharedRig& rig) : rig_(rig), id_(rig.nextSessionId_++) {
    ++rig_.openSessions_;
}

Session::~Session() {
    if (open_) --rig_.openSessions_;
}

bool Session::keyedPtt() const {
    return rig_.keyedBy_ == id_ && rig_.state_.ptt != 0;
}

std::vector<Frame> Session::close() {
    if (!open_) return {};
    open_ = false;
    --rig_.openSessions_;
    std::vector<Frame> frames;
    bool catOffAfter = false;
    if (keyedPtt()) {
        // PTT off needs CAT on; CAT goes back off after it if it was off.
        catOffAfter = !rig_.state_.catOn;
        frames = rig_.pttOff();
    }
    if (rig_.openSessions_ == 0 && rig_.clientsTurnedCatOn_) catOffAfter = true;
    if (catOffAfter && rig_.state_.catOn) {
        frames.push_back(catOffFrame());
        rig_.apply(frames.back());
        rig_.clientsTurnedCatOn_ = false;
    }
    return frames;
}

std::vector<Frame> Session::send(std::vector<Frame> frames) {
    if (!rig_.state_.catOn) {
        frames.insert(frames.begin(), catOnFrame());
        rig_.clientsTurnedCatOn_ = true;
    }
    for (const Frame& frame : frames) rig_.apply(frame);
    return frames;
}

Outcome Session::run(const CommandSpec& command, const std::vector<std::string_view>& args) {
    RigState& state = rig_.state_;
    const bool split = state.split.value_or(false);
    switch (command.action) {
        case Action::SetFreq:
        case Action::SetSplitFreq: {
            auto hz = parseHz(args[0]);
            if (!hz || !inBand(*hz)) return failure(Error::InvalidArgument);
            Outcome outcome;
            if (command.action == Action::SetFreq) {
                outcome.frames = send({split ? satRxFrequencyFrame(*hz) : frequencyFrame(*hz)});
                state.rxHz = *hz;
            } else {
                std::vector<Frame> frames;
                if (!split) frames.push_back(satelliteModeFrame(true));
                frames.push_back(satTxFrequencyFrame(*hz));
                outcome.frames = send(std::move(frames));
                state.txHz = *hz;
            }
            return outcome;
        }
        case Action::GetFreq:
            if (!state.rxHz) return failure(Error::NotAvailable);
            return values({{"Frequency", hertzText(*state.rxHz)}});
        case Action::GetSplitFreq:
            if (!state.txHz) return failure(Error::NotAvailable);
            return values({{"TX Frequency", hertzText(*state.txHz)}});
        case Action::SetSplitVfo: {
            if ((args[0] != "0" && args[0] != "1") || !isVfoName(args[1])) {
                return failure(Error::InvalidArgument);
            }
            Outcome outcome;
            outcome.frames = send({satelliteModeFrame(args[0] == "1")});
            if (args[1] != "currVFO") state.txVfo = std::string(args[1]);
            return outcome;
        }
        case Action::GetSplitVfo:
            if (!state.split) return failure(Error::NotAvailable);
            return values({{"Split", *state.split ? "1" : "0"}, {"TX VFO", state.txVfo}});
        case Action::SetMode:
        case Action::SetSplitMode: {
            auto mode = modeNamed(args[0]);
            // The passband is checked but changes nothing: the filters are fixed per mode.
            if (!mode || !parseWhole(args[1])) return failure(Error::InvalidArgument);
            Outcome outcome;
            if (command.action == Action::SetMode) {
                outcome.frames = send({split ? satRxModeFrame(*mode) : modeFrame(*mode)});
            } else {
                std::vector<Frame> frames;
                if (!split) frames.push_back(satelliteModeFrame(true));
                frames.push_back(satTxModeFrame(*mode));
                outcome.frames = send(std::move(frames));
            }
            return outcome;
        }
        case Action::GetMode:
            if (!state.rxMode) return failure(Error::NotAvailable);
            return values({{"Mode", std::string(modeInfo(*state.rxMode).hamlibName)},
                           {"Passband", std::to_string(modeInfo(*state.rxMode).passbandHz)}});
        case Action::GetSplitMode:
            if (!state.txMode) return failure(Error::NotAvailable);
            return values({{"TX Mode", std::string(modeInfo(*state.txMode).hamlibName)},
                           {"TX Passband", std::to_string(modeInfo(*state.txMode).passbandHz)}});
        case Action::SetVfo:
            if (!isVfoName(args[0])) return failure(Error::InvalidArgument);
            if (args[0] != "currVFO") state.vfo = std::string(args[0]);
            return {};
        case Action::GetVfo:
            return values({{"VFO", state.vfo}});
        case Action::SetPtt: {
            auto ptt = parseWhole(args[0]);
            // 0 off, 1 on, 2 on with the microphone, 3 on with the data input.
            if (!ptt || *ptt < 0 || *ptt > 3) return failure(Error::InvalidArgument);
            Outcome outcome;
            outcome.frames = send({pttFrame(*ptt != 0)});
            state.ptt = static_cast<int>(*ptt);
            rig_.keyedBy_ = *ptt != 0 ? id_ : 0;
            return outcome;
        }
        case Action::GetPtt:
            return values({{"PTT", std::to_string(state.ptt)}});
        case Action::Quit: {
            Outcome outcome;
            outcome.close = true;
            return outcome;
        }
        case Action::ChkVfo:
            return values({{"ChkVFO", "0"}});
        case Action::DumpState:
            return values({{"", dumpStateText()}});
        case Action::DumpCaps:
            return values({{"", dumpCapsText()}});
        case Action::GetPowerstat:
            return values({{"Power Status", "1"}});
        case Action::GetInfo:
            return values({{"Info", std::string(kInfo)}});
        case Action::GetLockMode:
            // Hamlib's own lock of frequency changes, which this port never sets.
            return values({{"Locked", "0"}});
        case Action::SetCtcssTone: {
            const auto tenths = parseWhole(args[0]);
            const auto code = tenths && *tenths > 0 && *tenths < 100'000
                                  ? cat::ctcssCodeOf(static_cast<int>(*tenths))
                                  : std::nullopt;
            if (!code) return failure(Error::InvalidArgument);
            Outcome outcome;
            outcome.frames = send({cat::ctcssToneFrame(*code)});
            return outcome;
        }
        case Action::GetCtcssTone:
            if (!state.ctcssTenthsHz) return failure(Error::NotAvailable);
            return values({{"CTCSS Tone", std::to_string(*state.ctcssTenthsHz)}});
        case Action::SetFunc: {
            const bool tone = args[0] == "TONE";
            if ((!tone && args[0] != "TSQL") || (args[1] != "0" && args[1] != "1")) {
                return failure(Error::InvalidArgument);
            }
            cat::ToneMode mode = cat::ToneMode::Off;
            if (args[1] == "1")
                mode = tone ? cat::ToneMode::Encoder : cat::ToneMode::EncoderDecoder;
            Outcome outcome;
            outcome.frames = send({cat::toneModeFrame(mode)});
            return outcome;
        }
        case Action::GetFunc: {
            const std::optional<bool>& on = args[0] == "TONE"   ? state.toneOn
                                            : args[0] == "TSQL" ? state.toneSquelchOn
                                                                : std::optional<bool>{};
            if (args[0] != "TONE" && args[0] != "TSQL") return failure(Error::InvalidArgument);
            if (!on) return failure(Error::NotAvailable);
            return values({{"Func Status", *on ? "1" : "0"}});
        }
        case Action::SetRptrShift: {
            cat::RepeaterShift shift = cat::RepeaterShift::Simplex;
            if (args[0] == "+") {
                shift = cat::RepeaterShift::Plus;
            } else if (args[0] == "-") {
                shift = cat::RepeaterShift::Minus;
            } else if (args[0] != "0" && args[0] != "None") {
                return failure(Error::InvalidArgument);
            }
            Outcome outcome;
            outcome.frames = send({cat::repeaterShiftFrame(shift)});
            return outcome;
        }
        case Action::GetRptrShift:
            if (!state.shift) return failure(Error::NotAvailable);
            return values(
                {{"Rptr Shift", *state.shift == '0' ? "None" : std::string(1, *state.shift)}});
        case Action::SetRptrOffs: {
            const auto hz = parseWhole(args[0]);
            const auto frame =
                hz && *hz >= 0 ? cat::repeaterOffsetFrame(*hz) : std::optional<FrameBytes>{};
            if (!frame) return failure(Error::InvalidArgument);
            Outcome outcome;
            outcome.frames = send({*frame});
            return outcome;
        }
        case Action::GetRptrOffs:
            if (!state.offsetHz) return failure(Error::NotAvailable);
            return values({{"Rptr Offset", std::to_string(*state.offsetHz)}});
    }
    return failure(Error::NotAvailable);
}

Reply Session::handleLine(std::string_view line) {
    Reply reply;
    if (line.size() > kMaxLineBytes) {
        reply.text = kOverlongLineReply;
        reply.close = true;
        return reply;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    if (line.empty()) return reply;

    // A leading + ; | or , asks for the extended form: the command's name, each value with
    // its label, and the status, separated by a line end or by that character.
    bool extended = false;
    char separator = '\n';
    if (std::string_view("+;|,").find(line.front()) != std::string_view::npos) {
        extended = true;
        separator = line.front() == '+' ? '\n' : line.front();
        line.remove_prefix(1);
    }
    std::vector<std::string_view> words = splitWords(line);
    if (words.empty()) return reply;
    const CommandSpec* command = findCommand(words.front());
    if (command == nullptr) {
        reply.text = replyCode(Error::NotAvailable);
        return reply;
    }
    std::vector<std::string_view> args(words.begin() + 1, words.end());
    Outcome outcome =
        args.size() == command->argCount ? run(*command, args) : failure(Error::InvalidArgument);
    reply.frames = std::move(outcome.frames);
    reply.close = outcome.close;
    if (command->action == Action::Quit) return reply;

    std::string& text = reply.text;
    if (command->action == Action::ChkVfo && outcome.error == Error::Ok) {
        text = extended ? "ChkVFO: 0\n" : "0\n";
        return reply;
    }
    if (extended) {
        text += command->longName;
        text += ':';
        if (!command->isRead) {
            for (std::string_view arg : args) {
                text += ' ';
                text += arg;
            }
        }
        text += separator;
    }
    if (outcome.error == Error::Ok && command->isRead) {
        for (const Field& field : outcome.fields) {
            if (command->action == Action::DumpState) {
                text += field.value;
                continue;
            }
            if (extended) {
                text += field.label;
                text += ": ";
            }
            text += field.value;
            text += extended ? separator : '\n';
        }
        if (extended) text += replyCode(Error::Ok);
        return reply;
    }
    text += replyCode(outcome.error);
    return reply;
}

std::string dumpStateText() {
    char line[160];
    std::string text;
    auto add = [&text, &line](int length) {
        if (length > 0) text.append(line, std::min(static_cast<std::size_t>(length), sizeof line));
    };
    const auto modes = static_cast<unsigned long long>(allModesMask());
    add(std::snprintf(line, sizeof line, "0\n1010\n2\n"));  // version, Hamlib's model, region
    for (bool transmit : {false, true}) {
        for (const TransceiverBand& band : transceiverBands()) {
            const auto low = static_cast<long long>(band.lowHz);
            const auto high = static_cast<long long>(band.highHz) - kTuningStepHz;
            add(std::snprintf(line, sizeof line, "%lld.000000 %lld.000000 0x%llx %d %d 0x1 0x0\n",
                              low, high, modes, transmit ? 5000 : -1,
                              transmit ? band.txPowerMw : -1));
        }
        add(std::snprintf(line, sizeof line, "0 0 0 0 0 0 0\n"));
    }
    add(std::snprintf(line, sizeof line, "0x%llx %lld\n0 0\n", modes,
                      static_cast<long long>(kTuningStepHz)));
    // Filters: the modes that share a width on one line, in the order of the mode table.
    std::vector<int> widths;
    for (const ModeInfo& mode : rigctl::modes()) {
        if (std::find(widths.begin(), widths.end(), mode.passbandHz) != widths.end()) continue;
        widths.push_back(mode.passbandHz);
        unsigned long long mask = 0;
        for (const ModeInfo& other : rigctl::modes()) {
            if (other.passbandHz == mode.passbandHz) mask |= other.hamlibBit;
        }
        add(std::snprintf(line, sizeof line, "0x%llx %d\n", mask, mode.passbandHz));
    }
    // The filter list's end; no RIT, XIT, IF shift, announces, preamps or attenuators; the
    // tone unit's functions TONE and TSQL (Hamlib's bits 4 and 5), set and read back; no
    // levels or parameters.
    add(std::snprintf(line, sizeof line, "0 0\n0\n0\n0\n0\n0\n0\n0x%x\n0x%x\n0x0\n0x0\n0x0\n0x0\n",
                      kToneFunctions, kToneFunctions));
    return text;
}

std::string dumpCapsText() {
    std::string tones;
    for (const cat::CtcssTone& tone : cat::ctcssToneTable()) {
        tones += cat::ctcssText(tone.tenthsHz) + " ";
    }
    return "Caps dump for model: 1010\n"
           "Model name:\tFT-736R\n"
           "Mfg name:\tYaesu\n"
           "Rig type:\tTransceiver\n"
           "Has targetable VFO: N\n"
           "Get functions: TONE TSQL \n"
           "Set functions: TONE TSQL \n"
           "CTCSS: " +
           tones + "Hz, " + std::to_string(cat::ctcssToneTable().size()) +
           " tones\n"
           "Can set Frequency:\tY\n"
           "Can get Frequency:\tY\n"
           "Can set Mode:\tY\n"
           "Can get Mode:\tY\n"
           "Can set Split VFO:\tY\n"
           "Can get Split VFO:\tY\n"
           "Can set PTT:\tY\n"
           "Can get PTT:\tY\n"
           "Can set Repeater Shift:\tY\n"
           "Can get Repeater Shift:\tY\n"
           "Can set Repeater Offset:\tY\n"
           "Can get Repeater Offset:\tY\n"
           "Can set CTCSS:\tY\n"
           "Can get CTCSS:\tY\n"
           "Can set CTCSS Squelch:\tY\n"
           "Can get CTCSS Squelch:\tY\n"
           "Can set Func:\tY\n"
           "Can get Func:\tY\n"
           "Reads answer the last value set: the transceiver cannot be read back.\n";
}

}  // namespace orbctl::rigctl
