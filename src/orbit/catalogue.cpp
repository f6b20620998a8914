/*
 * Merges element sets from many files into one set per catalogue number, keeping the order in
 * which numbers first appear.
 */
#include "orbit/catalogue.h"

#include <unordered_map>

namespace orbctl::orbit {

std::vector<TleSet> mergeCatalogue(std::vector<TleSet> sets) {
    std::vector<TleSet> catalogue;
    catalogue.reserve(sets.size());
    std::unordered_map<int, std::size_t> byNumber;
    for (TleSet& set : sets) {
        // The map holds each number's index in catalogue.
        const auto [found, added] = byNumber.try_emplace(set.catalogNumber, catalogue.size());
        if (added) {
            catalogue.push_back(std::move(set));
        } else if (set.epochUnixTimeS() > catalogue[found->second].epochUnixTimeS()) {
            catalogue[found->second] = std::move(set);
        }
    }
    return catalogue;
}

}  // namespace orbctl::orbit
