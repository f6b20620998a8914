#include "shell/satellite_suggestions.h"

#include <algorithm>

#include "orbit/text.h"

namespace orbctl {
namespace {

// Letters and digits only, in lower case: "FOX-1B" and "fox 1b" read alike.
std::string squeezed(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c >= 'A' && c <= 'Z') out += static_cast<char>(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
    }
    return out;
}

// True when b is a with one letter changed, added or left out.
bool oneEditApart(const std::string& a, const std::string& b) {
    const std::string& shorter = a.size() <= b.size() ? a : b;
    const std::string& longer = a.size() <= b.size() ? b : a;
    if (longer.size() - shorter.size() > 1) return false;
    std::size_t k = 0;
    while (k < shorter.size() && shorter[k] == longer[k]) ++k;
    if (shorter.size() == longer.size()) {
        return std::equal(shorter.begin() + static_cast<long>(k) + 1, shorter.end(),
                          longer.begin() + static_cast<long>(k) + 1) ||
               k == shorter.size();
    }
    return std::equal(shorter.begin() + static_cast<long>(k), shorter.end(),
                      longer.begin() + static_cast<long>(k) + 1);
}

// The names a set answers to: its whole name, then the parts before and inside parentheses.
std::vector<std::string> namesOf(const orbit::TleSet& set) {
    const std::string whole(orbit::trimBlanks(set.name));
    std::vector<std::string> names{whole};
    const std::size_t open = whole.find('(');
    if (open != std::string::npos) {
        const std::size_t close = whole.find(')', open);
        names.emplace_back(orbit::trimBlanks(std::string_view(whole).substr(0, open)));
        names.emplace_back(orbit::trimBlanks(std::string_view(whole).substr(
            open + 1, close == std::string::npos ? std::string::npos : close - open - 1)));
    }
    return names;
}

}  // namespace

std::vector<std::string> closeSatelliteNames(const std::vector<orbit::TleSet>& sets,
                                             std::string_view wanted, std::size_t limit) {
    const std::string want = squeezed(wanted);
    std::vector<std::string> found;
    if (want.empty()) return found;
    for (const orbit::TleSet& set : sets) {
        for (const std::string& name : namesOf(set)) {
            const std::string have = squeezed(name);
            if (have.empty()) continue;
            // One letter off is close only for names long enough not to match at random.
            const bool close =
                have.starts_with(want) || (want.size() >= 5 && oneEditApart(want, have));
            if (close) {
                found.push_back(name);
                break;  // one name a set
            }
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    if (found.size() > limit) found.resize(limit);
    return found;
}

}  // namespace orbctl
