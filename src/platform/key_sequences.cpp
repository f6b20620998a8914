/*
 * Builds the table of escape sequences that KeyDecoder turns into PC key events. keySequences
 * first asks the terminal description, through the caller's capability lookup, for each name in
 * kNamedKeys. It then adds the fixed xterm and rxvt forms of kKnownSequences. Since
 * std::map::emplace leaves an existing key alone, a sequence the description already supplied
 * keeps its key. The lookup function is used only during the call and is not kept.
 */
#include "platform/key_sequences.h"

namespace orbctl {
namespace {

// The terminal description's names of the PC keys, and the keys they stand for.
struct NamedKey {
    const char* terminfoName;
    KeyEvent key;
};
// F2 to F9 are taken as kF1 plus 1 to 8, so kf5 maps to kF1 + 4, while F10 to F12 use their own
// constants. The keypad's kent is a carriage return, the same key as Enter.
constexpr NamedKey kNamedKeys[] = {
    {"kcuu1", extendedKey(scan::kUp)},
    {"kcud1", extendedKey(scan::kDown)},
    {"kcub1", extendedKey(scan::kLeft)},
    {"kcuf1", extendedKey(scan::kRight)},
    {"khome", extendedKey(scan::kHome)},
    {"kend", extendedKey(scan::kEnd)},
    {"kpp", extendedKey(scan::kPageUp)},
    {"knp", extendedKey(scan::kPageDown)},
    {"kich1", extendedKey(scan::kInsert)},
    {"kdch1", extendedKey(scan::kDelete)},
    {"kf1", extendedKey(scan::kF1)},
    {"kf2", extendedKey(scan::kF1 + 1)},
    {"kf3", extendedKey(scan::kF1 + 2)},
    {"kf4", extendedKey(scan::kF1 + 3)},
    {"kf5", extendedKey(scan::kF1 + 4)},
    {"kf6", extendedKey(scan::kF1 + 5)},
    {"kf7", extendedKey(scan::kF1 + 6)},
    {"kf8", extendedKey(scan::kF1 + 7)},
    {"kf9", extendedKey(scan::kF1 + 8)},
    {"kf10", extendedKey(scan::kF10)},
    {"kf11", extendedKey(scan::kF11)},
    {"kf12", extendedKey(scan::kF12)},
    // Shift+F1..F10 (named F13..F22) have their own PC scan codes, 84..93.
    {"kf13", extendedKey(84)},
    {"kf14", extendedKey(85)},
    {"kf15", extendedKey(86)},
    {"kf16", extendedKey(87)},
    {"kf17", extendedKey(88)},
    {"kf18", extendedKey(89)},
    {"kf19", extendedKey(90)},
    {"kf20", extendedKey(91)},
    {"kf21", extendedKey(92)},
    {"kf22", extendedKey(93)},
    {"kent", charKey(13)},
    // Extended names: Ctrl with a cursor key, where the description has them.
    {"kLFT5", extendedKey(scan::kCtrlLeft)},
    {"kRIT5", extendedKey(scan::kCtrlRight)},
    {"kEND5", extendedKey(scan::kCtrlEnd)},
    {"kHOM5", extendedKey(scan::kCtrlHome)},
    {"kNXT5", extendedKey(scan::kCtrlPageDown)},
    {"kPRV5", extendedKey(scan::kCtrlPageUp)},
};

// The sequences most terminals send whatever their description says: the xterm and rxvt
// forms in both cursor-key modes.
struct KnownSequence {
    const char* sequence;
    KeyEvent key;
};
// Several sequences give one key because terminals differ. For example, Home is ESC [1~, ESC [7~,
// ESC [H or ESC O H. ESC O M repeats the keypad Enter that KeyDecoder also adds.
constexpr KnownSequence kKnownSequences[] = {
    {"\033[1;5D", extendedKey(scan::kCtrlLeft)},
    {"\033[1;5C", extendedKey(scan::kCtrlRight)},
    {"\033[1;5F", extendedKey(scan::kCtrlEnd)},
    {"\033[1;5H", extendedKey(scan::kCtrlHome)},
    {"\033[6;5~", extendedKey(scan::kCtrlPageDown)},
    {"\033[5;5~", extendedKey(scan::kCtrlPageUp)},
    {"\033Od", extendedKey(scan::kCtrlLeft)},
    {"\033Oc", extendedKey(scan::kCtrlRight)},
    {"\033[8^", extendedKey(scan::kCtrlEnd)},
    {"\033[7^", extendedKey(scan::kCtrlHome)},
    {"\033[1~", extendedKey(scan::kHome)},
    {"\033[4~", extendedKey(scan::kEnd)},
    {"\033[7~", extendedKey(scan::kHome)},
    {"\033[8~", extendedKey(scan::kEnd)},
    {"\033[H", extendedKey(scan::kHome)},
    {"\033[F", extendedKey(scan::kEnd)},
    {"\033OH", extendedKey(scan::kHome)},
    {"\033OF", extendedKey(scan::kEnd)},
    {"\033[A", extendedKey(scan::kUp)},
    {"\033[B", extendedKey(scan::kDown)},
    {"\033[C", extendedKey(scan::kRight)},
    {"\033[D", extendedKey(scan::kLeft)},
    {"\033OA", extendedKey(scan::kUp)},
    {"\033OB", extendedKey(scan::kDown)},
    {"\033OC", extendedKey(scan::kRight)},
    {"\033OD", extendedKey(scan::kLeft)},
    {"\033OM", charKey(13)},
    {"\033[2~", extendedKey(scan::kInsert)},
    {"\033[3~", extendedKey(scan::kDelete)},
    {"\033[5~", extendedKey(scan::kPageUp)},
    {"\033[6~", extendedKey(scan::kPageDown)},
    {"\033OP", extendedKey(scan::kF1)},
    {"\033OQ", extendedKey(scan::kF1 + 1)},
    {"\033OR", extendedKey(scan::kF1 + 2)},
    {"\033OS", extendedKey(scan::kF1 + 3)},
    {"\033[11~", extendedKey(scan::kF1)},
    {"\033[12~", extendedKey(scan::kF1 + 1)},
    {"\033[13~", extendedKey(scan::kF1 + 2)},
    {"\033[14~", extendedKey(scan::kF1 + 3)},
    {"\033[15~", extendedKey(scan::kF1 + 4)},
    {"\033[17~", extendedKey(scan::kF1 + 5)},
    {"\033[18~", extendedKey(scan::kF1 + 6)},
    {"\033[19~", extendedKey(scan::kF1 + 7)},
    {"\033[20~", extendedKey(scan::kF1 + 8)},
    {"\033[21~", extendedKey(scan::kF10)},
    {"\033[23~", extendedKey(scan::kF11)},
    {"\033[24~", extendedKey(scan::kF12)},
};

}  // namespace

// Each name is looked up once; a null result means the description lacks that capability.
KeySequences keySequences(const std::function<const char*(const char*)>& capability) {
    KeySequences sequences;
    for (const NamedKey& named : kNamedKeys) {
        const char* text = capability(named.terminfoName);
        // Only sequences that start with Escape and have more after it are taken. A lone Escape,
        // or a capability such as a ^H Backspace, is left out, because the decoder matches the
        // table only against waiting Escape sequences.
        if (text != nullptr && text[0] == '\033' && text[1] != '\0') {
            // If two names give the same text, the earlier name in kNamedKeys keeps it.
            sequences.emplace(text, named.key);
        }
    }
    for (const KnownSequence& known : kKnownSequences) {
        // These are added after the description's entries, so where a description gives one of
        // these sequences to another key, the description's key stays.
        sequences.emplace(known.sequence, known.key);
    }
    return sequences;
}

}  // namespace orbctl
