#pragma once

#include <cstddef>
#include <string>

#include "console/keys.h"

namespace orbctl {

// The reply buffer of a line input and the keys that edit it. Knows nothing of the screen:
// the caller draws the buffer after each key and sounds the beep the editor asks for.
class LineEditor {
  public:
    static constexpr std::size_t kMaxLength = 255;

    // What a key did to the reply.
    enum class Outcome {
        Editing,  // the reply goes on
        Done,     // Enter: the whole reply counts
        Break,    // Ctrl+C or Ctrl+Break: the program ends
    };
    struct Result {
        Outcome outcome = Outcome::Editing;
        bool beep = false;
    };

    // Applies one key to the buffer, the edit position and the insert flag.
    Result handle(const KeyEvent& key);

    const std::string& reply() const { return reply_; }
    // 0..length of the reply.
    std::size_t position() const { return position_; }
    bool insertMode() const { return insert_; }

  private:
    // Writes one character at the edit position; false when the reply is full.
    bool put(char ch);
    Result handleControl(std::uint8_t ch);
    Result handleExtended(std::uint8_t scanCode);
    void previousWord();
    void nextWord();

    std::string reply_;
    std::size_t position_ = 0;
    bool insert_ = false;
};

}  // namespace orbctl
