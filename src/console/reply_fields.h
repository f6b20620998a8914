#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orbctl {

// The kind of variable a line input fills.
enum class FieldKind { Text, Number };

// One item of a reply: the text for a text target, the number for a number target.
struct FieldValue {
    std::string text;
    float number = 0;
    bool operator==(const FieldValue&) const = default;
};

// Splits a reply into one item per target, left to right. Nothing when the reply does not
// fit (too few or too many items, a number or quoted text not ended by a comma or the line
// end). Raises "Overflow" or "Type mismatch" from reading a number item.
std::optional<std::vector<FieldValue>> splitReply(std::string_view reply,
                                                  std::span<const FieldKind> kinds);

}  // namespace orbctl
