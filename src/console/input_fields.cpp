// The line input: prompt, the edited reply on the screen, and its splitting into targets.
#include "console/input_fields.h"

#include <algorithm>
#include <vector>

#include "console/console.h"
#include "console/line_editor.h"
#include "console/reply_fields.h"
#include "console/run_error.h"

namespace orbctl {

void ReplyArea::draw(const std::string& reply, std::size_t position) {
    // At the end of a reply that exactly fills its row the edit position is the pending
    // column 81 of that row, as after any text that fills a row: the next row is reached
    // (and on row 24 the screen scrolls) only when a further character comes.
    const bool pending =
        position > 0 && position == reply.size() && offsetOf(position) % Screen::kColumns == 0;
    const std::size_t cursorCell = pending ? position - 1 : position;
    std::size_t cells = std::max(reply.size(), drawn_);
    std::size_t last = std::max(cells == 0 ? 0 : cells - 1, cursorCell);
    makeRoom(rowOf(last));
    for (std::size_t i = 0; i < cells; ++i) {
        if (!moveTo(i)) break;
        screen_.putChar(i < reply.size() ? static_cast<std::uint8_t>(reply[i]) : ' ');
    }
    drawn_ = reply.size();
    // Writing the last character again leaves the cursor at column 81 behind it.
    if (moveTo(cursorCell) && pending) screen_.putChar(static_cast<std::uint8_t>(reply.back()));
}

void ReplyArea::makeRoom(int lastRow) {
    while (lastRow > Screen::kScrollRows && row_ > 1 && row_ <= Screen::kScrollRows) {
        screen_.moveCursor(Screen::kScrollRows, 1);
        screen_.lineBreak();
        --row_;
        --lastRow;
    }
}

bool ReplyArea::moveTo(std::size_t index) {
    int row = rowOf(index);
    if (row > Screen::kRows) {
        screen_.moveCursor(Screen::kRows, Screen::kColumns);
        return false;
    }
    screen_.moveCursor(row, offsetOf(index) % Screen::kColumns + 1);
    return true;
}

std::string Console::readReply() {
    LineEditor editor;
    ReplyArea area(screen_);
    area.draw(editor.reply(), editor.position());
    for (;;) {
        std::optional<KeyEvent> key = nextKey(std::nullopt, true);
        if (!key) continue;
        LineEditor::Result result = editor.handle(*key);
        if (result.beep) terminal_.beep();
        area.draw(editor.reply(), editor.position());
        if (result.outcome == LineEditor::Outcome::Break) throw OperatorBreak{};
        if (result.outcome == LineEditor::Outcome::Done) return editor.reply();
    }
}

void Console::inputFields(std::string_view prompt, std::initializer_list<InputTarget> targets) {
    std::vector<FieldKind> kinds;
    for (const InputTarget& target : targets) {
        kinds.push_back(std::holds_alternative<std::string*>(target) ? FieldKind::Text
                                                                     : FieldKind::Number);
    }
    for (;;) {
        screen_.printRaw(prompt);
        screen_.printRaw("? ");
        std::string reply = readReply();
        screen_.lineBreak();
        std::optional<std::vector<FieldValue>> values;
        try {
            values = splitReply(reply, kinds);
        } catch (const RunError& error) {
            // A number that cannot be stored is the operator's slip, not the program's end.
            screen_.lineBreak();
            screen_.printRaw(errorMessage(error.number()));
        }
        if (values) {
            auto value = values->begin();
            for (const InputTarget& target : targets) {
                if (auto* text = std::get_if<std::string*>(&target)) **text = value->text;
                if (auto* number = std::get_if<float*>(&target)) **number = value->number;
                ++value;
            }
            return;
        }
        screen_.lineBreak();
        screen_.printRaw("Redo from start");
        screen_.lineBreak();
    }
}

}  // namespace orbctl
