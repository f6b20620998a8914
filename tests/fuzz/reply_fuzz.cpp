// libFuzzer target: the line editor on any key stream, then the reply split into fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "console/line_editor.h"
#include "console/reply_fields.h"
#include "console/run_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orbctl;
    if (size == 0) return 0;
    // The first byte chooses the targets: up to 8, each a text or a number by its bit.
    std::vector<FieldKind> kinds;
    const int count = 1 + (data[0] & 7);
    for (int i = 0; i < count; ++i) {
        kinds.push_back((data[0] >> (i % 8)) & 1 ? FieldKind::Number : FieldKind::Text);
    }
    LineEditor editor;
    // Then keys: a byte 0 takes the next byte as a scan code, a byte 0xFF is Ctrl+Break.
    for (std::size_t i = 1; i < size; ++i) {
        KeyEvent key = charKey(data[i]);
        if (data[i] == 0 && i + 1 < size) key = extendedKey(data[++i]);
        if (data[i] == 0xFF) key = KeyEvent{0, 0, true};
        LineEditor::Result result = editor.handle(key);
        if (editor.reply().size() > LineEditor::kMaxLength) std::abort();
        if (editor.position() > editor.reply().size()) std::abort();
        if (result.outcome == LineEditor::Outcome::Break) return 0;
        if (result.outcome == LineEditor::Outcome::Done) break;
    }
    try {
        auto fields = splitReply(editor.reply(), kinds);
        if (fields && fields->size() != kinds.size()) std::abort();
    } catch (const RunError& error) {
        if (error.number() != 6 && error.number() != 13) std::abort();
    }
    return 0;
}
