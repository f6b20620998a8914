#pragma once

#include <vector>

#include "orbit/tle.h"

namespace orbctl::orbit {

// One catalogue from the sets of many files, one set per catalogue number: where a
// satellite appears more than once the set with the newest epoch wins (the first read on a
// tie). The order is that in which each number first appears.
std::vector<TleSet> mergeCatalogue(std::vector<TleSet> sets);

}  // namespace orbctl::orbit
