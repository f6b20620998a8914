/*
 * Serves a rigctld-style text protocol for a transceiver that can only be written to.
 * Session::handleLine trims a line, reads the extended-form prefix and looks the command up in
 * kCommands. It then checks the argument count and, for commands that send, whether the line has
 * room, before running the handler. Handlers read and update the SharedRig state that every
 * session shares, and they hand their frames to Session::send, which drops recent repeats and puts
 * a CAT on frame first when CAT is off. SharedRig::apply keeps the state in step with every frame
 * sent, whoever sent it, so reads give the last value set. Session::close releases a PTT the
 * session keyed, and when the last session closes it turns CAT off again if clients turned it on.
 */
#include "rigctl/protocol.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <span>

#include "cat/ctcss_tones.h"
#include "cat/frames.h"
#include "cat/frequency_bytes.h"
#include "cat/transceiver.h"

namespace orbctl::rigctl {
namespace {

// One value of a read, with its label for the extended response form.
struct Field {
    // Shown only in the extended form; the dumps carry one field with an empty label, because Text
    // answers write the value alone.
    std::string_view label;
    std::string value;
};

// What a command did: its status, the values it read, the frames it sends.
struct Outcome {
    // Anything but Ok makes the answer the status alone, whatever fields were gathered.
    Error error = Error::Ok;
    std::vector<Field> fields;
    std::vector<Frame> frames;
    // Set only by quit; handleLine copies it to the reply so the caller ends the connection.
    bool close = false;
};

// How a command's answer is laid out.
enum class Answer {
    Status,  // a set: its status alone ("RPRT 0")
    Values,  // a read: its values, one a line; the status only on an error
    Text,    // a dump: its text as it is
    Bare,    // \chk_vfo: the value alone, labelled in the extended form, never a status
};

using Args = std::span<const std::string_view>;

}  // namespace

// A command by its one-letter name (0 for none) and its long name (after a backslash), with
// its handler. A friend of the session and the shared state: the handlers are the protocol.
struct Command {
    // '\0' marks a command reachable only by its backslashed long name; findCommand never matches
    // it by short name.
    char shortName;
    std::string_view longName;
    // An exact count; any other count answers InvalidArgument without running the handler.
    std::size_t argCount;
    Answer answer;
    // Checked against the line's room before the handler runs, so a refused command changes no
    // shared state.
    bool sends;  // may send frames: refused while the line cannot take them
    Outcome (*run)(Session& session, Args args, std::int64_t nowMs);

    static Outcome setFreq(Session& session, Args args, std::int64_t nowMs);
    static Outcome getFreq(Session& session, Args args, std::int64_t nowMs);
    static Outcome setSplitFreq(Session& session, Args args, std::int64_t nowMs);
    static Outcome getSplitFreq(Session& session, Args args, std::int64_t nowMs);
    static Outcome setSplitFreqMode(Session& session, Args args, std::int64_t nowMs);
    static Outcome getSplitFreqMode(Session& session, Args args, std::int64_t nowMs);
    static Outcome setSplitVfo(Session& session, Args args, std::int64_t nowMs);
    static Outcome getSplitVfo(Session& session, Args args, std::int64_t nowMs);
    static Outcome setMode(Session& session, Args args, std::int64_t nowMs);
    static Outcome getMode(Session& session, Args args, std::int64_t nowMs);
    static Outcome setSplitMode(Session& session, Args args, std::int64_t nowMs);
    static Outcome getSplitMode(Session& session, Args args, std::int64_t nowMs);
    static Outcome setVfo(Session& session, Args args, std::int64_t nowMs);
    static Outcome getVfo(Session& session, Args args, std::int64_t nowMs);
    static Outcome getVfoInfo(Session& session, Args args, std::int64_t nowMs);
    static Outcome getRigInfo(Session& session, Args args, std::int64_t nowMs);
    static Outcome setPtt(Session& session, Args args, std::int64_t nowMs);
    static Outcome getPtt(Session& session, Args args, std::int64_t nowMs);
    static Outcome quit(Session& session, Args args, std::int64_t nowMs);
    static Outcome chkVfo(Session& session, Args args, std::int64_t nowMs);
    static Outcome dumpState(Session& session, Args args, std::int64_t nowMs);
    static Outcome dumpCaps(Session& session, Args args, std::int64_t nowMs);
    static Outcome getPowerstat(Session& session, Args args, std::int64_t nowMs);
    static Outcome getInfo(Session& session, Args args, std::int64_t nowMs);
    static Outcome getLockMode(Session& session, Args args, std::int64_t nowMs);
    static Outcome setCtcssTone(Session& session, Args args, std::int64_t nowMs);
    static Outcome getCtcssTone(Session& session, Args args, std::int64_t nowMs);
    static Outcome setFunc(Session& session, Args args, std::int64_t nowMs);
    static Outcome getFunc(Session& session, Args args, std::int64_t nowMs);
    static Outcome setRptrShift(Session& session, Args args, std::int64_t nowMs);
    static Outcome getRptrShift(Session& session, Args args, std::int64_t nowMs);
    static Outcome setRptrOffs(Session& session, Args args, std::int64_t nowMs);
    static Outcome getRptrOffs(Session& session, Args args, std::int64_t nowMs);
};

namespace {

// The commands served. A new command is one row and its handler.
constexpr Command kCommands[] = {
    {'F', "set_freq", 1, Answer::Status, true, &Command::setFreq},
    {'f', "get_freq", 0, Answer::Values, false, &Command::getFreq},
    {'I', "set_split_freq", 1, Answer::Status, true, &Command::setSplitFreq},
    {'i', "get_split_freq", 0, Answer::Values, false, &Command::getSplitFreq},
    {'K', "set_split_freq_mode", 3, Answer::Status, true, &Command::setSplitFreqMode},
    {'k', "get_split_freq_mode", 0, Answer::Values, false, &Command::getSplitFreqMode},
    {'S', "set_split_vfo", 2, Answer::Status, true, &Command::setSplitVfo},
    {'s', "get_split_vfo", 0, Answer::Values, false, &Command::getSplitVfo},
    {'M', "set_mode", 2, Answer::Status, true, &Command::setMode},
    {'m', "get_mode", 0, Answer::Values, false, &Command::getMode},
    {'X', "set_split_mode", 2, Answer::Status, true, &Command::setSplitMode},
    {'x', "get_split_mode", 0, Answer::Values, false, &Command::getSplitMode},
    {'V', "set_vfo", 1, Answer::Status, false, &Command::setVfo},
    {'v', "get_vfo", 0, Answer::Values, false, &Command::getVfo},
    {'T', "set_ptt", 1, Answer::Status, true, &Command::setPtt},
    {'t', "get_ptt", 0, Answer::Values, false, &Command::getPtt},
    {'q', "quit", 0, Answer::Status, false, &Command::quit},
    {'Q', "quit", 0, Answer::Status, false, &Command::quit},
    {'1', "dump_caps", 0, Answer::Text, false, &Command::dumpCaps},
    {'\0', "chk_vfo", 0, Answer::Bare, false, &Command::chkVfo},
    {'\0', "dump_state", 0, Answer::Text, false, &Command::dumpState},
    {'\0', "get_vfo_info", 1, Answer::Values, false, &Command::getVfoInfo},
    {'\0', "get_rig_info", 0, Answer::Text, false, &Command::getRigInfo},
    {'\0', "get_powerstat", 0, Answer::Values, false, &Command::getPowerstat},
    {'\0', "get_info", 0, Answer::Values, false, &Command::getInfo},
    {'\0', "get_lock_mode", 0, Answer::Values, false, &Command::getLockMode},
    // The tone unit and the repeater shift, as Hamlib's backend for this transceiver sends
    // them; the tone squelch's own tone is the same tone.
    {'C', "set_ctcss_tone", 1, Answer::Status, true, &Command::setCtcssTone},
    {'c', "get_ctcss_tone", 0, Answer::Values, false, &Command::getCtcssTone},
    {'\0', "set_ctcss_sql", 1, Answer::Status, true, &Command::setCtcssTone},
    {'\0', "get_ctcss_sql", 0, Answer::Values, false, &Command::getCtcssTone},
    {'U', "set_func", 2, Answer::Status, true, &Command::setFunc},
    {'u', "get_func", 1, Answer::Values, false, &Command::getFunc},
    {'R', "set_rptr_shift", 1, Answer::Status, true, &Command::setRptrShift},
    {'r', "get_rptr_shift", 0, Answer::Values, false, &Command::getRptrShift},
    {'O', "set_rptr_offs", 1, Answer::Status, true, &Command::setRptrOffs},
    {'o', "get_rptr_offs", 0, Answer::Values, false, &Command::getRptrOffs},
};

// Hamlib's function bits of the tone encoder (TONE) and tone squelch (TSQL).
constexpr unsigned kToneFunctions = (1u << 4) | (1u << 5);

// The text get_info answers.
constexpr std::string_view kInfo = "Yaesu FT-736R, write-only CAT: reads give the last value set";

// The VFO names clients use for each side; the transceiver has no VFO selection of its own,
// but with satellite mode on the second VFO is its transmit side.
constexpr std::string_view kMainVfoNames[] = {"VFOA", "Main", "RX"};
// Selecting one of these needs satellite mode on; without it set_vfo answers NotAvailable.
constexpr std::string_view kSecondVfoNames[] = {"VFOB", "Sub", "TX"};
// Accepted wherever a VFO name is, but it never changes the selection or the recorded transmit
// VFO.
constexpr std::string_view kCurrentVfo = "currVFO";

// Frequencies beyond this are no transceiver's; it keeps the rounding below exact.
constexpr double kHighestHz = 1e12;

// "\set_freq" and "F" both find the set_freq row; "FF" or a lone backslash finds nothing. The
// duplicate "quit" rows are harmless because the first one matches.
const Command* findCommand(std::string_view name) {
    if (name.size() > 1 && name.front() == '\\') {
        name.remove_prefix(1);
        for (const Command& command : kCommands) {
            if (command.longName == name) return &command;
        }
        return nullptr;
    }
    if (name.size() != 1) return nullptr;
    for (const Command& command : kCommands) {
        if (command.shortName != '\0' && command.shortName == name.front()) return &command;
    }
    return nullptr;
}

// Only space and tab separate words; handleLine strips a trailing carriage return before this is
// used.
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Runs of blanks collapse, so "F  145900000 " gives {"F", "145900000"}. The words view the
// caller's line and live no longer than it does.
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
    // The first character must be a digit or '.', which turns away "-1", "inf" and "nan" before
    // from_chars could accept them.
    if (word.empty() ||
        !(std::isdigit(static_cast<unsigned char>(word.front())) != 0 || word.front() == '.')) {
        return std::nullopt;
    }
    double value = 0;
    const char* end = word.data() + word.size();
    auto [stop, error] = std::from_chars(word.data(), end, value);
    // Trailing text such as "145900000Hz" leaves stop short of end and is refused.
    if (error != std::errc() || stop != end || !std::isfinite(value) || value < 0 ||
        value >= kHighestHz) {
        return std::nullopt;
    }
    // Rounds half away from zero: 145900000.5 gives 145900001, and 1.459e8 gives 145900000.
    return std::llround(value);
}

// Decimal, with an optional leading '-', and no '+'; a value outside long long's range is refused.
std::optional<long long> parseWhole(std::string_view word) {
    long long value = 0;
    const char* end = word.data() + word.size();
    auto [stop, error] = std::from_chars(word.data(), end, value);
    if (word.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// The match is exact and case-sensitive, so "vfoa" is not a VFO name.
template <std::size_t N>
bool isOneOf(std::string_view word, const std::string_view (&names)[N]) {
    return std::find(std::begin(names), std::end(names), word) != std::end(names);
}

bool isVfoName(std::string_view word) {
    return word == kCurrentVfo || isOneOf(word, kMainVfoNames) || isOneOf(word, kSecondVfoNames);
}

// A client's mode and passband ("USB 0"): the passband is checked but changes nothing, the
// filters being fixed per mode.
std::optional<Mode> parseMode(std::string_view name, std::string_view passband) {
    // The passband must be a whole number of any value, and it is checked before the name, so "USB
    // x" fails even though USB is known.
    if (!parseWhole(passband)) return std::nullopt;
    return modeNamed(name);
}

// Each of these three helpers fills in one part of an Outcome and leaves the rest at its default.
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

Outcome sending(std::vector<Frame> frames) {
    Outcome outcome;
    outcome.frames = std::move(frames);
    return outcome;
}

// A frequency nobody set reads "0".
std::string hertzText(const std::optional<std::int64_t>& hz) {
    return std::to_string(hz.value_or(0));
}

// A mode's name and passband as reads answer them; a mode nobody set reads "None" and 0, as
// rigctld answers for a transceiver it cannot read.
std::string modeName(const std::optional<Mode>& mode) {
    return mode ? std::string(modeInfo(*mode).hamlibName) : "None";
}

std::string passbandText(const std::optional<Mode>& mode) {
    return std::to_string(mode ? modeInfo(*mode).passbandHz : 0);
}

// The status is the error's enumerator value negated, and Ok answers "RPRT 0".
std::string replyCode(Error error) {
    return "RPRT " + std::to_string(-static_cast<int>(error)) + "\n";
}

// CAT frames are recognised before frame[4] is read as an opcode, so they are never mistaken for
// another command.
bool isCatFrame(const Frame& frame) {
    return cat::isCatOn(frame) || cat::isCatOff(frame);
}

// The slot of a frequency opcode in SharedRig's last frames; nothing for another opcode.
std::optional<std::size_t> frequencySlot(const Frame& frame) {
    // Slot 0 holds the plain frequency, slot 1 the satellite receive frequency and slot 2 the
    // satellite transmit frequency.
    if (isCatFrame(frame)) return std::nullopt;
    switch (frame[4]) {
        case cat::kFrequencyOpcode:
            return 0;
        case cat::kSatRxFrequencyOpcode:
            return 1;
        case cat::kSatTxFrequencyOpcode:
            return 2;
        default:
            return std::nullopt;
    }
}

// The frequency a frame carries, unless the value already held gives the same digits (a
// client's exact hertz are kept when its own frame is noted again).
void noteFrequency(std::optional<std::int64_t>& held, const Frame& frame) {
    // The first four bytes are the frequency digits; digits frequencyOfDigits cannot read leave
    // the held value as it was. If a client set 145900004 and the frame's digits equal those of
    // 145900004, the read stays 145900004.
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

// Every frame on its way to the port passes through here, from sessions and from the rest of the
// program alike, so the shared state tracks what the transceiver was last told.
void SharedRig::apply(const Frame& frame, std::int64_t nowMs) {
    if (isCatFrame(frame)) {
        state_.catOn = cat::isCatOn(frame);
        // After CAT off and on, nothing is assumed about what the transceiver holds.
        lastFrequency_ = {};
        return;
    }
    // Recorded before the switch so that repeats() can recognise this frame for its slot.
    if (auto slot = frequencySlot(frame)) lastFrequency_[*slot] = {frame, nowMs, true};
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
            // The mode code sits in byte 0; a code modeOfCode does not know leaves the mode
            // unchanged.
            if (auto mode = cat::modeOfCode(frame[0])) state_.rxMode = mode;
            break;
        case cat::kSatTxModeOpcode:
            if (auto mode = cat::modeOfCode(frame[0])) state_.txMode = mode;
            break;
        case cat::kDuplexOnOpcode:
        case cat::kDuplexOffOpcode:
            state_.split = frame[4] == cat::kDuplexOnOpcode;
            // Satellite mode on or off changes what the frequency frames address.
            lastFrequency_ = {};
            break;
        case cat::kPttOnOpcode:
            // setPtt writes its own 2 or 3 after sending, so only a PTT on from elsewhere reads as
            // 1.
            if (state_.ptt == 0) state_.ptt = 1;
            break;
        case cat::kPttOffOpcode:
            state_.ptt = 0;
            // PTT off from any source clears the owner, so no session's close sends a second PTT
            // off.
            keyedBy_ = 0;
            break;
        case cat::kCtcssToneOpcode:
            // An unknown tone code leaves the held tone unchanged.
            if (auto tenths = cat::ctcssTenthsOf(frame[0])) state_.ctcssTenthsHz = tenths;
            break;
        case cat::kToneEncoderOpcode:
        case cat::kToneEncoderDecoderOpcode:
        case cat::kToneOffOpcode:
            // Each of the three frames sets both flags, so TONE and TSQL never read as on
            // together: encoder gives 1 and 0, encoder-decoder gives 0 and 1, and off gives 0 and
            // 0.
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
            // '0' is simplex and reads back as "None".
            state_.shift = '0';
            break;
        case cat::kRepeaterOffsetOpcode:
            // The frame holds tens of hertz, so 60000 tens reads as 600000 Hz.
            if (auto tens = tensOfHzIn(std::span<const std::uint8_t, 4>(frame.data(), 4))) {
                state_.offsetHz = *tens * 10;
            }
            break;
        default:
            break;
    }
}

// True only for a frequency frame whose bytes equal those last sent to the same slot within
// kRepeatWindowMs. With the same bytes at 1000 and again at 1000 + kRepeatWindowMs it is a repeat;
// one millisecond later it is not.
bool SharedRig::repeats(const Frame& frame, std::int64_t nowMs) const {
    auto slot = frequencySlot(frame);
    if (!slot) return false;
    const LastFrequency& last = lastFrequency_[*slot];
    return last.known && last.frame == frame && nowMs - last.atMs <= kRepeatWindowMs;
}

// For frames the rest of the program sends: a CAT frame from there leaves CAT in its hands, so the
// last session's close will not turn it off.
void SharedRig::noteSent(const Frame& frame, std::int64_t nowMs) {
    apply(frame, nowMs);
    if (isCatFrame(frame)) clientsTurnedCatOn_ = false;
}

// A session's own CAT on or off decides whether the last session's close turns CAT off.
void SharedRig::noteSessionFrameSent(const Frame& frame, std::int64_t nowMs) {
    apply(frame, nowMs);
    if (cat::isCatOn(frame)) clientsTurnedCatOn_ = true;
    if (cat::isCatOff(frame)) clientsTurnedCatOn_ = false;
}

// PTT off needs CAT on, so CAT on goes first when it is off. Time 0 is harmless here because
// neither frame is a frequency frame.
std::vector<Frame> SharedRig::pttOff() {
    std::vector<Frame> frames;
    if (!state_.catOn) frames.push_back(catOnFrame());
    frames.push_back(pttFrame(false));
    for (const Frame& frame : frames) apply(frame, 0);
    return frames;
}

// Sends nothing while PTT reads off.
std::vector<Frame> SharedRig::releaseOnExit() {
    if (state_.ptt == 0) return {};
    return pttOff();
}

// Each session takes the next id and counts itself open; the destructor uncounts it only if
// close() has not already done so.
Session::Session(SharedRig& rig) : rig_(rig), id_(rig.nextSessionId_++) {
    ++rig_.openSessions_;
}

Session::~Session() {
    if (open_) --rig_.openSessions_;
}

// True only while this session was the last to key PTT and PTT is still on.
bool Session::keyedPtt() const {
    return rig_.keyedBy_ == id_ && rig_.state_.ptt != 0;
}

Side Session::selectedSide() const {
    // Without satellite mode the transceiver has one side to address.
    return selected_ == Side::Tx && rig_.state_.split.value_or(false) ? Side::Tx : Side::Rx;
}

// Runs once; later calls return nothing. For the last session holding PTT with CAT off, it gives
// CAT on, PTT off and CAT off.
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
    // The last session to close takes back a CAT on that clients caused.
    if (rig_.openSessions_ == 0 && rig_.clientsTurnedCatOn_) catOffAfter = true;
    if (catOffAfter && rig_.state_.catOn) {
        frames.push_back(catOffFrame());
        rig_.apply(frames.back(), 0);
        rig_.clientsTurnedCatOn_ = false;
    }
    return frames;
}

// Repeats are dropped first, so a command whose only frame repeats sends nothing and never turns
// CAT on. The frames are applied in order, so the CAT on frame's clearing of the last frequencies
// comes before the new frequency is recorded.
std::vector<Frame> Session::send(std::vector<Frame> frames, std::int64_t nowMs) {
    // A frequency the transceiver was given a moment ago costs line time and changes nothing.
    std::erase_if(frames, [this, nowMs](const Frame& frame) { return rig_.repeats(frame, nowMs); });
    if (frames.empty()) return frames;
    if (!rig_.state_.catOn) {
        frames.insert(frames.begin(), catOnFrame());
        rig_.clientsTurnedCatOn_ = true;
    }
    for (const Frame& frame : frames) rig_.apply(frame, nowMs);
    return frames;
}

// The Tx side uses the satellite transmit frame. The receive side uses the satellite receive frame
// with satellite mode on, and the plain frame otherwise.
Outcome Command::setFreq(Session& session, Args args, std::int64_t nowMs) {
    auto hz = parseHz(args[0]);
    // Refused before any frame is made, including for a frequency outside inBand.
    if (!hz || !inBand(*hz)) return failure(Error::InvalidArgument);
    RigState& state = session.rig_.state_;
    if (session.selectedSide() == Side::Tx) {
        Outcome outcome = sending(session.send({satTxFrequencyFrame(*hz)}, nowMs));
        // The exact hertz are stored after sending, whatever apply decoded from the frame's
        // digits, and even when the frame was dropped as a repeat.
        state.txHz = *hz;
        return outcome;
    }
    const bool split = state.split.value_or(false);
    Outcome outcome =
        sending(session.send({split ? satRxFrequencyFrame(*hz) : frequencyFrame(*hz)}, nowMs));
    state.rxHz = *hz;
    return outcome;
}

// Reads the last value set on the session's effective side, with 0 when unknown.
Outcome Command::getFreq(Session& session, Args, std::int64_t) {
    const RigState& state = session.rig_.state_;
    return values(
        {{"Frequency", hertzText(session.selectedSide() == Side::Tx ? state.txHz : state.rxHz)}});
}

// The transmit side's frames: satellite mode first when it is off.
static std::vector<Frame> withSatelliteMode(const RigState& state, std::vector<Frame> frames) {
    // A state that does not know satellite mode counts as off, so the satellite mode frame is sent
    // and goes ahead of the transmit frames.
    if (!state.split.value_or(false)) frames.insert(frames.begin(), satelliteModeFrame(true));
    return frames;
}

// Always sets the transmit side, whatever VFO the session selected.
Outcome Command::setSplitFreq(Session& session, Args args, std::int64_t nowMs) {
    auto hz = parseHz(args[0]);
    if (!hz || !inBand(*hz)) return failure(Error::InvalidArgument);
    RigState& state = session.rig_.state_;
    Outcome outcome =
        sending(session.send(withSatelliteMode(state, {satTxFrequencyFrame(*hz)}), nowMs));
    state.txHz = *hz;
    return outcome;
}

Outcome Command::getSplitFreq(Session& session, Args, std::int64_t) {
    return values({{"TX Frequency", hertzText(session.rig_.state_.txHz)}});
}

// Both values are checked before anything is sent, so a bad mode sends no frequency either; the
// transmit mode is recorded by apply from the mode frame.
Outcome Command::setSplitFreqMode(Session& session, Args args, std::int64_t nowMs) {
    auto hz = parseHz(args[0]);
    auto mode = parseMode(args[1], args[2]);
    if (!hz || !inBand(*hz) || !mode) return failure(Error::InvalidArgument);
    RigState& state = session.rig_.state_;
    Outcome outcome = sending(session.send(
        withSatelliteMode(state, {satTxFrequencyFrame(*hz), satTxModeFrame(*mode)}), nowMs));
    state.txHz = *hz;
    return outcome;
}

Outcome Command::getSplitFreqMode(Session& session, Args, std::int64_t) {
    const RigState& state = session.rig_.state_;
    return values({{"TX Frequency", hertzText(state.txHz)},
                   {"TX Mode", modeName(state.txMode)},
                   {"TX Passband", passbandText(state.txMode)}});
}

// "S 1 VFOB" turns satellite mode on and makes get_split_vfo answer VFOB. "S 1 currVFO" keeps the
// VFO recorded earlier, and "S 0 VFOA" turns satellite mode off.
Outcome Command::setSplitVfo(Session& session, Args args, std::int64_t nowMs) {
    if ((args[0] != "0" && args[0] != "1") || !isVfoName(args[1])) {
        return failure(Error::InvalidArgument);
    }
    Outcome outcome = sending(session.send({satelliteModeFrame(args[0] == "1")}, nowMs));
    if (args[1] != kCurrentVfo) session.rig_.state_.txVfo = std::string(args[1]);
    return outcome;
}

Outcome Command::getSplitVfo(Session& session, Args, std::int64_t) {
    const RigState& state = session.rig_.state_;
    // With satellite mode off or unknown, the transmit VFO reads "None" whatever was recorded.
    if (!state.split.value_or(false)) return values({{"Split", "0"}, {"TX VFO", "None"}});
    return values({{"Split", "1"}, {"TX VFO", state.txVfo}});
}

// No state is written here, because apply records the mode from the frame; mode frames are never
// dropped as repeats.
Outcome Command::setMode(Session& session, Args args, std::int64_t nowMs) {
    auto mode = parseMode(args[0], args[1]);
    if (!mode) return failure(Error::InvalidArgument);
    const RigState& state = session.rig_.state_;
    if (session.selectedSide() == Side::Tx)
        return sending(session.send({satTxModeFrame(*mode)}, nowMs));
    const bool split = state.split.value_or(false);
    return sending(session.send({split ? satRxModeFrame(*mode) : modeFrame(*mode)}, nowMs));
}

Outcome Command::getMode(Session& session, Args, std::int64_t) {
    const RigState& state = session.rig_.state_;
    const std::optional<Mode>& mode =
        session.selectedSide() == Side::Tx ? state.txMode : state.rxMode;
    return values({{"Mode", modeName(mode)}, {"Passband", passbandText(mode)}});
}

Outcome Command::setSplitMode(Session& session, Args args, std::int64_t nowMs) {
    auto mode = parseMode(args[0], args[1]);
    if (!mode) return failure(Error::InvalidArgument);
    return sending(
        session.send(withSatelliteMode(session.rig_.state_, {satTxModeFrame(*mode)}), nowMs));
}

Outcome Command::getSplitMode(Session& session, Args, std::int64_t) {
    const RigState& state = session.rig_.state_;
    return values(
        {{"TX Mode", modeName(state.txMode)}, {"TX Passband", passbandText(state.txMode)}});
}

// Changes only this session's selection and sends nothing, so it is served even with no port open.
// The client's own name is kept for get_vfo to echo.
Outcome Command::setVfo(Session& session, Args args, std::int64_t) {
    const std::string_view name = args[0];
    if (!isVfoName(name)) return failure(Error::InvalidArgument);
    if (name == kCurrentVfo) return {};
    if (isOneOf(name, kSecondVfoNames)) {
        // Without satellite mode there is no second side to tune.
        if (!session.rig_.state_.split.value_or(false)) return failure(Error::NotAvailable);
        session.selected_ = Side::Tx;
    } else {
        session.selected_ = Side::Rx;
    }
    session.vfoName_ = std::string(name);
    return {};
}

// If VFOB is selected and satellite mode is then turned off, this answers VFOA, though vfoName_
// still holds "VFOB".
Outcome Command::getVfo(Session& session, Args, std::int64_t) {
    // Satellite mode turned off since a second-side selection leaves the main side.
    const bool fellBack = session.selected_ == Side::Tx && session.selectedSide() == Side::Rx;
    return values({{"VFO", fellBack ? std::string("VFOA") : session.vfoName_}});
}

// A named VFO overrides the session's selection; a second-side name reads the main side while
// satellite mode is off, and currVFO follows the selection. Split and SatMode both report the same
// flag.
Outcome Command::getVfoInfo(Session& session, Args args, std::int64_t) {
    if (!isVfoName(args[0])) return failure(Error::InvalidArgument);
    const RigState& state = session.rig_.state_;
    const bool split = state.split.value_or(false);
    Side side = session.selectedSide();
    if (isOneOf(args[0], kMainVfoNames)) side = Side::Rx;
    if (isOneOf(args[0], kSecondVfoNames)) side = split ? Side::Tx : Side::Rx;
    const std::optional<Mode>& mode = side == Side::Tx ? state.txMode : state.rxMode;
    return values({{"Freq", hertzText(side == Side::Tx ? state.txHz : state.rxHz)},
                   {"Mode", modeName(mode)},
                   {"Width", passbandText(mode)},
                   {"Split", split ? "1" : "0"},
                   {"SatMode", split ? "1" : "0"}});
}

// VFOA is the receive side and VFOB the transmit side, and satellite mode moves the TX flag from
// VFOA to VFOB. The text goes out as one unlabelled field.
Outcome Command::getRigInfo(Session& session, Args, std::int64_t) {
    const RigState& state = session.rig_.state_;
    const bool split = state.split.value_or(false);
    auto line = [](std::string_view vfo, const std::optional<std::int64_t>& hz,
                   const std::optional<Mode>& mode, bool rx, bool tx) {
        return "VFO=" + std::string(vfo) + " Freq=" + hertzText(hz) + " Mode=" + modeName(mode) +
               " Width=" + passbandText(mode) + " RX=" + (rx ? "1" : "0") +
               " TX=" + (tx ? "1" : "0") + "\n";
    };
    std::string text = line("VFOA", state.rxHz, state.rxMode, true, !split) +
                       line("VFOB", state.txHz, state.txMode, false, split);
    text += std::string("Split=") + (split ? "1" : "0") + "\nSatMode=" + (split ? "1" : "0") +
            "\nRig=FT-736R\nApp=orbctl\n";
    return values({{"", text}});
}

Outcome Command::setPtt(Session& session, Args args, std::int64_t nowMs) {
    auto ptt = parseWhole(args[0]);
    // 0 off, 1 on, 2 on with the microphone, 3 on with the data input.
    if (!ptt || *ptt < 0 || *ptt > 3) return failure(Error::InvalidArgument);
    // PTT frames are never dropped as repeats, so the frame always goes out.
    Outcome outcome = sending(session.send({pttFrame(*ptt != 0)}, nowMs));
    // Overwrites apply's 1 with the exact value, and makes this session the owner for close() and
    // releaseOnExit to act on.
    session.rig_.state_.ptt = static_cast<int>(*ptt);
    session.rig_.keyedBy_ = *ptt != 0 ? session.id_ : 0;
    return outcome;
}

Outcome Command::getPtt(Session& session, Args, std::int64_t) {
    return values({{"PTT", std::to_string(session.rig_.state_.ptt)}});
}

// Answers "RPRT 0" and leaves closing to the caller through reply.close.
Outcome Command::quit(Session&, Args, std::int64_t) {
    Outcome outcome;
    outcome.close = true;
    return outcome;
}

// Bare answer: "0" in the plain form, "ChkVFO: 0" in the extended one.
Outcome Command::chkVfo(Session&, Args, std::int64_t) {
    return values({{"ChkVFO", "0"}});
}

Outcome Command::dumpState(Session&, Args, std::int64_t) {
    return values({{"", dumpStateText()}});
}

Outcome Command::dumpCaps(Session&, Args, std::int64_t) {
    return values({{"", dumpCapsText()}});
}

// Power cannot be read, so it always reads as on.
Outcome Command::getPowerstat(Session&, Args, std::int64_t) {
    return values({{"Power Status", "1"}});
}

Outcome Command::getInfo(Session&, Args, std::int64_t) {
    return values({{"Info", std::string(kInfo)}});
}

Outcome Command::getLockMode(Session&, Args, std::int64_t) {
    // Hamlib's own lock of frequency changes, which this port never sets.
    return values({{"Locked", "0"}});
}

// The bound keeps the value inside int before the cast; "C 885" asks for 88.5 Hz, and a tone
// missing from the table is refused. The held tone is updated by apply from the frame, and
// set_ctcss_sql shares this handler.
Outcome Command::setCtcssTone(Session& session, Args args, std::int64_t nowMs) {
    const auto tenths = parseWhole(args[0]);
    const auto code = tenths && *tenths > 0 && *tenths < 100'000
                          ? cat::ctcssCodeOf(static_cast<int>(*tenths))
                          : std::nullopt;
    if (!code) return failure(Error::InvalidArgument);
    return sending(session.send({cat::ctcssToneFrame(*code)}, nowMs));
}

Outcome Command::getCtcssTone(Session& session, Args, std::int64_t) {
    const RigState& state = session.rig_.state_;
    // Nothing set yet reads 0, as a transceiver that cannot answer reads.
    return values({{"CTCSS Tone", std::to_string(state.ctcssTenthsHz.value_or(0))}});
}

// TONE 1 gives encoder and TSQL 1 gives encoder-decoder, while either with 0 gives tone off, so "U
// TONE 0" also ends tone squelch.
Outcome Command::setFunc(Session& session, Args args, std::int64_t nowMs) {
    const bool tone = args[0] == "TONE";
    if ((!tone && args[0] != "TSQL") || (args[1] != "0" && args[1] != "1")) {
        return failure(Error::InvalidArgument);
    }
    cat::ToneMode mode = cat::ToneMode::Off;
    if (args[1] == "1") mode = tone ? cat::ToneMode::Encoder : cat::ToneMode::EncoderDecoder;
    return sending(session.send({cat::toneModeFrame(mode)}, nowMs));
}

// The name is checked before reading, and a flag nobody set reads 0.
Outcome Command::getFunc(Session& session, Args args, std::int64_t) {
    const RigState& state = session.rig_.state_;
    if (args[0] != "TONE" && args[0] != "TSQL") return failure(Error::InvalidArgument);
    const std::optional<bool>& on = args[0] == "TONE" ? state.toneOn : state.toneSquelchOn;
    return values({{"Func Status", on.value_or(false) ? "1" : "0"}});
}

// "0" and "None" both mean simplex; the held shift changes only through apply.
Outcome Command::setRptrShift(Session& session, Args args, std::int64_t nowMs) {
    cat::RepeaterShift shift = cat::RepeaterShift::Simplex;
    if (args[0] == "+") {
        shift = cat::RepeaterShift::Plus;
    } else if (args[0] == "-") {
        shift = cat::RepeaterShift::Minus;
    } else if (args[0] != "0" && args[0] != "None") {
        return failure(Error::InvalidArgument);
    }
    return sending(session.send({cat::repeaterShiftFrame(shift)}, nowMs));
}

Outcome Command::getRptrShift(Session& session, Args, std::int64_t) {
    const RigState& state = session.rig_.state_;
    const char shift = state.shift.value_or('0');
    return values({{"Rptr Shift", shift == '0' ? "None" : std::string(1, shift)}});
}

// Negative offsets are refused, as is any value repeaterOffsetFrame gives no frame for.
Outcome Command::setRptrOffs(Session& session, Args args, std::int64_t nowMs) {
    const auto hz = parseWhole(args[0]);
    const auto frame = hz && *hz >= 0 ? cat::repeaterOffsetFrame(*hz) : std::nullopt;
    if (!frame) return failure(Error::InvalidArgument);
    return sending(session.send({*frame}, nowMs));
}

Outcome Command::getRptrOffs(Session& session, Args, std::int64_t) {
    const RigState& state = session.rig_.state_;
    return values({{"Rptr Offset", std::to_string(state.offsetHz.value_or(0))}});
}

namespace {

// The answer's text in the plain or the extended form (with the separator).
std::string answerText(const Command& command, Args args, const Outcome& outcome, bool extended,
                       char separator) {
    std::string text;
    // The bare answer has no command name and no status, so "+\chk_vfo" answers "ChkVFO: 0" and a
    // line end; an error falls through to the usual form.
    if (command.answer == Answer::Bare && outcome.error == Error::Ok) {
        for (const Field& field : outcome.fields) {
            if (extended) text += std::string(field.label) + ": ";
            text += field.value + "\n";
        }
        return text;
    }
    if (extended) {
        // The long name is used even when the client typed the short one, followed by the
        // arguments as given.
        text += command.longName;
        text += ':';
        for (std::string_view arg : args) {
            text += ' ';
            text += arg;
        }
        text += separator;
    }
    // Errors and sets end with the status; in the plain form that is all they answer.
    if (outcome.error != Error::Ok || command.answer == Answer::Status) {
        return text + replyCode(outcome.error);
    }
    // Plain "f" answers "145900000". Extended "+f" answers "get_freq:", "Frequency: 145900000" and
    // "RPRT 0" on three lines, and ";f" gives "get_freq:;Frequency: 145900000;RPRT 0".
    for (const Field& field : outcome.fields) {
        if (command.answer == Answer::Text) {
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
    return text;
}

}  // namespace

// The checks run in this order: the session is open, the line length, the trim, the prefix, the
// lookup, the argument count, and then the line's room; only a line that passes all of them runs a
// handler.
Reply Session::handleLine(std::string_view line, const LineContext& context) {
    Reply reply;
    // After q or the client's end, nothing more is obeyed.
    if (!open_) {
        reply.close = true;
        return reply;
    }
    // An overlong line gets a fixed reply and ends the connection.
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
    // A line holding only the prefix gives no reply.
    if (std::string_view("+;|,").find(line.front()) != std::string_view::npos) {
        extended = true;
        separator = line.front() == '+' ? '\n' : line.front();
        line.remove_prefix(1);
    }
    std::vector<std::string_view> words = splitWords(line);
    if (words.empty()) return reply;
    const Command* command = findCommand(words.front());
    // An unknown command answers the plain status even when the extended form was asked for,
    // because it returns before answerText.
    if (command == nullptr) {
        reply.text = replyCode(Error::NotAvailable);
        return reply;
    }
    const std::vector<std::string_view> args(words.begin() + 1, words.end());
    Outcome outcome;
    if (args.size() != command->argCount) {
        outcome = failure(Error::InvalidArgument);
    } else if (command->sends && context.room == FrameRoom::NoPort) {
        outcome = failure(Error::Io);
    } else if (command->sends && context.room == FrameRoom::QueueFull) {
        outcome = failure(Error::BusBusy);
    } else {
        outcome = command->run(*this, args, context.nowMs);
    }
    reply.frames = std::move(outcome.frames);
    reply.close = outcome.close;
    reply.text = answerText(*command, args, outcome, extended, separator);
    return reply;
}

std::string dumpStateText() {
    // snprintf returns the length it wanted, so add clips that to the buffer and skips a negative
    // result.
    char line[160];
    std::string text;
    auto add = [&text, &line](int length) {
        if (length > 0) text.append(line, std::min(static_cast<std::size_t>(length), sizeof line));
    };
    const auto modes = static_cast<unsigned long long>(allModesMask());
    add(std::snprintf(line, sizeof line, "1\n1010\n0\n"));  // version, Hamlib's model, region
    // Receive ranges come first, then transmit ranges, each list ending in a line of zeros. Each
    // top is the band's top minus one tuning step, and receive lines carry -1 for the powers.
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
    // Modes that share a passband go on one line with their bits ORed together, and the first mode
    // with each width sets the line order.
    for (const ModeInfo& mode : rigctl::modes()) {
        if (std::find(widths.begin(), widths.end(), mode.passbandHz) != widths.end()) continue;
        widths.push_back(mode.passbandHz);
        unsigned long long mask = 0;
        for (const ModeInfo& other : rigctl::modes()) {
            if (other.passbandHz == mode.passbandHz) mask |= other.hamlibBit;
        }
        add(std::snprintf(line, sizeof line, "0x%llx %d\n", mask, mode.passbandHz));
    }
    // The filter list's end; no RIT, XIT or IF shift, no announces, empty preamp and
    // attenuator lists; the tone unit's functions TONE and TSQL, set and read back; no levels
    // or parameters.
    add(std::snprintf(line, sizeof line, "0 0\n0\n0\n0\n0\n\n\n0x%x\n0x%x\n0x0\n0x0\n0x0\n0x0\n",
                      kToneFunctions, kToneFunctions));
    // Version 1 goes on with named values up to "done": PTT by CAT, the frequency served, a
    // read timeout of 2 s. No VFO selection is announced, as rigctld announces none for this
    // transceiver: Hamlib's own client would otherwise select the second VFO around its
    // split commands and leave it selected for its next frequency.
    text +=
        "vfo_ops=0x0\nptt_type=0x1\ntargetable_vfo=0x0\nhas_set_vfo=0\nhas_get_vfo=0\n"
        "has_set_freq=1\nhas_get_freq=1\nhas_set_conf=0\nhas_get_conf=0\nhas_power2mW=0\n"
        "has_mW2power=0\ntimeout=2000\nrig_model=1010\nrigctld_version=orbctl control port\n"
        "agc_levels=\ndone\n";
    // The named values are appended directly, because they need no formatting.
    return text;
}

// Lists the capabilities for a client reading the model's caps; the mode list, the ranges, the
// filters and the tones all come from the same tables as the other answers.
std::string dumpCapsText() {
    std::string modeList;
    for (const ModeInfo& mode : rigctl::modes()) {
        modeList += std::string(mode.hamlibName) + " ";
    }
    std::string text =
        "Caps dump for model: 1010\n"
        "Model name:\tFT-736R\n"
        "Mfg name:\tYaesu\n"
        "Backend version:\torbctl control port\n"
        "Backend status:\tStable\n"
        "Rig type:\tTransceiver\n"
        "PTT type:\tRig capable\n"
        "DCD type:\tNone\n"
        "Port type:\tNetwork link to RS-232 CAT, write only\n"
        "Serial speed: 4800..4800 bauds, 8N2\n"
        "Has targetable VFO: N\n"
        "Has async data support: N\n"
        "Max RIT: -0.0kHz/+0.0kHz\n"
        "Max XIT: -0.0kHz/+0.0kHz\n"
        "Max IF-SHIFT: -0.0kHz/+0.0kHz\n"
        "Preamp: None\n"
        "Attenuator: None\n"
        "Get functions: TONE TSQL \n"
        "Set functions: TONE TSQL \n"
        "Get level: \n"
        "Set level: \n"
        "Mode list: " +
        modeList +
        "\n"
        "VFO list: VFOA VFOB \n";
    // Transmit ranges come first here, and each shows its high power as whole watts, with
    // milliwatts divided by 1000 and the remainder dropped.
    for (bool transmit : {true, false}) {
        text += transmit ? "TX ranges:\n" : "RX ranges:\n";
        for (const TransceiverBand& band : transceiverBands()) {
            text += "\t" + std::to_string(band.lowHz) + " Hz - " +
                    std::to_string(band.highHz - kTuningStepHz) + " Hz\n";
            if (transmit) {
                text += "\t\tLow power: 5 W, High power: " + std::to_string(band.txPowerMw / 1000) +
                        " W\n";
            }
        }
    }
    text += "Tuning steps:\n\t10.0 Hz:   \t" + modeList + "\nFilters:\n";
    for (const ModeInfo& mode : rigctl::modes()) {
        text += "\t" + std::to_string(mode.passbandHz) + " Hz:   \t" +
                std::string(mode.hamlibName) + "\n";
    }
    text +=
        "Can set Frequency:\tY\nCan get Frequency:\tY\n"
        "Can set Mode:\tY\nCan get Mode:\tY\n"
        "Can set VFO:\tY\nCan get VFO:\tY\n"
        "Can set PTT:\tY\nCan get PTT:\tY\n"
        "Can set Split Freq:\tY\nCan get Split Freq:\tY\n"
        "Can set Split Mode:\tY\nCan get Split Mode:\tY\n"
        "Can set Split VFO:\tY\nCan get Split VFO:\tY\n"
        "Can get Info:\tY\n"
        "Can set Repeater Shift:\tY\nCan get Repeater Shift:\tY\n"
        "Can set Repeater Offset:\tY\nCan get Repeater Offset:\tY\n"
        "Can set CTCSS:\tY\nCan get CTCSS:\tY\n"
        "Can set CTCSS Squelch:\tY\nCan get CTCSS Squelch:\tY\n"
        "Can set Func:\tY\nCan get Func:\tY\n";
    // Every tone in the table is listed, followed by their count.
    text += "CTCSS:";
    for (const cat::CtcssTone& tone : cat::ctcssToneTable()) {
        text += " " + cat::ctcssText(tone.tenthsHz);
    }
    text += " Hz, " + std::to_string(cat::ctcssToneTable().size()) + " tones\n";
    return text;
}

}  // namespace orbctl::rigctl
