#include "shell/passes_request.h"

#include <string_view>

namespace orbctl {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c =
            text[k] >= 'A' && text[k] <= 'Z' ? static_cast<char>(text[k] - 'A' + 'a') : text[k];
        if (c != lower[k]) return false;
    }
    return true;
}

// A text written as a number: an optional sign, then a digit or a point and a digit ("12",
// ".5", "1e9", "-3"), or infinity or not-a-number in the forms number readers take.
bool readsAsNumber(std::string_view text) {
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    if (text.empty()) return false;
    if (isDigit(text[0])) return true;
    if (text[0] == '.' && text.size() > 1 && isDigit(text[1])) return true;
    return equalsIgnoringCase(text, "inf") || equalsIgnoringCase(text, "infinity") ||
           equalsIgnoringCase(text, "nan");
}

// The hours a text gives when it is a plain whole number (leading zeros allowed) within
// 1 to kMaxHours; 0 otherwise. A number too big to hold is out of range, never wrapped.
int wholeHours(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    const std::size_t first = text.find_first_not_of('0');
    if (first == std::string_view::npos) return 0;
    text.remove_prefix(first);
    if (text.size() > 3) return 0;
    int hours = 0;
    for (char c : text) hours = hours * 10 + (c - '0');
    return hours <= PassesRequest::kMaxHours ? hours : 0;
}

std::string hoursProblem(const std::string& text) {
    std::string problem = "HOURS must be a whole number from 1 to " +
                          std::to_string(PassesRequest::kMaxHours) + ", not \"" + text + "\"";
    // A satellite's catalogue number given alone reads as HOURS: say where it goes.
    if (text.size() > 3 && text.find_first_not_of("0123456789") == std::string::npos) {
        problem += " (a catalogue number goes after HOURS: --passes " +
                   std::to_string(PassesRequest::kDefaultHours) + " " + text + ")";
    }
    return problem;
}

}  // namespace

std::variant<PassesRequest, std::string> parsePassesArguments(
    const std::vector<std::string>& arguments) {
    PassesRequest request;
    bool hoursPlace = true;  // no argument but options seen yet
    for (const std::string& argument : arguments) {
        if (argument == "--tsv") {
            request.tsv = true;
            continue;
        }
        if (hoursPlace && readsAsNumber(argument)) {
            request.hours = wholeHours(argument);
            if (request.hours == 0) return hoursProblem(argument);
        } else if (argument.starts_with("-")) {
            return "unknown option \"" + argument + "\"";
        } else if (argument.find_first_not_of(" \t") == std::string::npos) {
            return "a NAME is empty";  // a script's unset variable, most likely
        } else {
            request.names.push_back(argument);
        }
        hoursPlace = false;
    }
    return request;
}

}  // namespace orbctl
