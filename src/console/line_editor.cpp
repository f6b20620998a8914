/*
 * Turns key events into edits of a one-line reply that has an edit position and an insert or
 * overwrite mode. handle sends Ctrl+Break to Break, extended keys to handleExtended, characters
 * below 32 to handleControl, and every other character to put at the position. Each Result carries
 * the outcome (Editing, Done or Break) and whether to beep. put refuses to grow the reply past
 * kMaxLength, and each caller turns that refusal into a beep.
 */
#include "console/line_editor.h"

namespace orbctl {
namespace {

// Control characters that stand for editing keys.
constexpr std::uint8_t kCtrlB = 2;
constexpr std::uint8_t kCtrlC = 3;
constexpr std::uint8_t kCtrlE = 5;
constexpr std::uint8_t kCtrlF = 6;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kCtrlK = 11;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kCtrlN = 14;
constexpr std::uint8_t kCtrlR = 18;
constexpr std::uint8_t kCtrlU = 21;
constexpr std::uint8_t kEscape = 27;

// Tab puts at least one blank, then keeps going until the position is a multiple of 8: from 3 it
// adds 5 blanks, and from 8 it adds 8.
constexpr std::size_t kTabStop = 8;

// Only ASCII letters and digits count, so punctuation, blanks and bytes above 127 separate words.
bool isWordChar(char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

}  // namespace

LineEditor::Result LineEditor::handle(const KeyEvent& key) {
    // Checked before isExtended, so a Ctrl+Break event is never handled as an edit.
    if (key.ctrlBreak) return {Outcome::Break, false};
    if (key.isExtended()) return handleExtended(key.scanCode);
    if (key.ch < 32) return handleControl(key.ch);
    // A character that put refuses beeps and leaves the reply unchanged.
    return {Outcome::Editing, !put(static_cast<char>(key.ch))};
}

// Overwrite mode replaces the character under the position but appends at the end; only growth
// meets kMaxLength, so overwriting still works in a full reply.
bool LineEditor::put(char ch) {
    bool grows = insert_ || position_ == reply_.size();
    if (grows && reply_.size() >= kMaxLength) return false;
    if (grows) {
        reply_.insert(position_, 1, ch);
    } else {
        reply_[position_] = ch;
    }
    ++position_;
    return true;
}

LineEditor::Result LineEditor::handleControl(std::uint8_t ch) {
    switch (ch) {
        case kEnter:
            return {Outcome::Done, false};
        case kCtrlC:
            return {Outcome::Break, false};
        // At position 0, backspace deletes the character under the cursor instead, and the
        // position stays at 0.
        case kBackspace:
            if (position_ > 0) {
                reply_.erase(--position_, 1);
            } else if (!reply_.empty()) {
                reply_.erase(0, 1);
            }
            break;
        case kCtrlB:
            previousWord();
            break;
        case kCtrlF:
            nextWord();
            break;
        case kCtrlK:
            position_ = 0;
            break;
        case kCtrlN:
            position_ = reply_.size();
            break;
        case kCtrlR:
            insert_ = !insert_;
            break;
        case kTab:
            // A full reply stops the padding with a beep, keeping the blanks already put.
            do {
                if (!put(' ')) return {Outcome::Editing, true};
            } while (position_ % kTabStop != 0);
            break;
        case kEscape:
        case kCtrlU:
            reply_.clear();
            position_ = 0;
            break;
        case kCtrlE:
            reply_.erase(position_);
            break;
        // Other control characters beep and never enter the reply.
        default:
            return {Outcome::Editing, true};
    }
    return {};
}

LineEditor::Result LineEditor::handleExtended(std::uint8_t scanCode) {
    switch (scanCode) {
        case scan::kLeft:
            if (position_ > 0) --position_;
            break;
        // At the end, Right appends a blank so the cursor can move on; a full reply refuses this
        // with a beep.
        case scan::kRight:
            if (position_ < reply_.size()) {
                ++position_;
            } else if (!put(' ')) {
                return {Outcome::Editing, true};
            }
            break;
        case scan::kCtrlLeft:
            previousWord();
            break;
        case scan::kCtrlRight:
            nextWord();
            break;
        case scan::kHome:
            position_ = 0;
            break;
        case scan::kEnd:
            position_ = reply_.size();
            break;
        case scan::kInsert:
            insert_ = !insert_;
            break;
        case scan::kDelete:
            if (position_ < reply_.size()) reply_.erase(position_, 1);
            break;
        case scan::kCtrlEnd:
            reply_.erase(position_);
            break;
        default:
            // F1 to F10 carry no editing function but are common keys to press: they pass
            // silently; every other key is refused with a beep.
            return {Outcome::Editing, scanCode < scan::kF1 || scanCode > scan::kF10};
    }
    return {};
}

// Skips the gap left of the position, then the word: in "ab  cd" it moves from 6 to 4, and from 4
// to 0.
void LineEditor::previousWord() {
    while (position_ > 0 && !isWordChar(reply_[position_ - 1])) --position_;
    while (position_ > 0 && isWordChar(reply_[position_ - 1])) --position_;
}

// Skips the rest of the current word, then the gap, and lands on the next word or the end: in "ab
// cd" it moves from 0 to 4.
void LineEditor::nextWord() {
    std::size_t p = position_;
    while (p < reply_.size() && isWordChar(reply_[p])) ++p;
    while (p < reply_.size() && !isWordChar(reply_[p])) ++p;
    position_ = p;
}

}  // namespace orbctl
