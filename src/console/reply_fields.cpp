/*
 * Splits a line-input reply into typed items by walking one ReplyReader through it, one step per
 * target kind. Each step skips leading blanks, reads a text or a number, skips spaces, and then
 * needs a comma, or the reply's end after the last item. The read position is the only shared
 * state, so each item starts where the previous one stopped. Any mismatch gives nothing, while
 * number errors from parseNumberPrefix pass through.
 */
#include "console/reply_fields.h"

#include "console/number_text.h"

namespace orbctl {
namespace {

// Reads the items of one reply, keeping the read position between them.
class ReplyReader {
  public:
    explicit ReplyReader(std::string_view reply) : reply_(reply) {}

    void skipLeading() {
        while (pos_ < reply_.size() && isLeadingBlank(reply_[pos_])) ++pos_;
    }
    void skipBlanks() {
        while (pos_ < reply_.size() && reply_[pos_] == ' ') ++pos_;
    }

    // A quoted text runs to the next quote, without the quotes, or to the reply's end when
    // unclosed; an unquoted text stops before the comma and leaves it for comma().
    std::string text() {
        if (pos_ < reply_.size() && reply_[pos_] == '"') {
            std::size_t close = reply_.find('"', pos_ + 1);
            std::size_t end = close == std::string_view::npos ? reply_.size() : close;
            std::string value(reply_.substr(pos_ + 1, end - pos_ - 1));
            pos_ = close == std::string_view::npos ? reply_.size() : close + 1;
            return value;
        }
        std::size_t end = reply_.find(',', pos_);
        if (end == std::string_view::npos) end = reply_.size();
        std::string value(reply_.substr(pos_, end - pos_));
        // When the value is all spaces, find_last_not_of gives npos and npos + 1 wraps to 0, so
        // everything is erased.
        value.erase(value.find_last_not_of(' ') + 1);
        pos_ = end;
        return value;
    }

    float number() {
        // The length covers leading blanks and any type mark; a reply with no digits here gives 0.
        NumberPrefix prefix = parseNumberPrefix(reply_.substr(pos_));
        pos_ += prefix.length;
        return prefix.value;
    }

    // Consumes the comma that must follow an item that is not the last.
    bool comma() {
        if (pos_ >= reply_.size() || reply_[pos_] != ',') return false;
        ++pos_;
        return true;
    }
    bool atEnd() const { return pos_ >= reply_.size(); }

  private:
    static bool isLeadingBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

    std::string_view reply_;
    std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::vector<FieldValue>> splitReply(std::string_view reply,
                                                  std::span<const FieldKind> kinds) {
    ReplyReader reader(reply);
    std::vector<FieldValue> values(kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        reader.skipLeading();
        if (kinds[i] == FieldKind::Text) {
            values[i].text = reader.text();
        } else {
            values[i].number = reader.number();
        }
        reader.skipBlanks();
        bool last = i + 1 == kinds.size();
        // With kinds {Number, Number}, "1 2" fails here: after "1" the next character is "2", not
        // a comma.
        if (last ? !reader.atEnd() : !reader.comma()) return std::nullopt;
    }
    return values;
}

}  // namespace orbctl
