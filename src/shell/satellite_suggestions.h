#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "orbit/tle.h"

namespace orbctl {

// The names of sets close to a name that names none, for "did you mean" lines: a name (the
// set's whole name, the part before its parenthesis or the part inside) that begins with the
// wanted text ("XW-2" finds "XW-2A"), or equals it but for one letter or for blanks, hyphens
// and letter case ("ao91" finds "AO-91"); one name a set. Sorted, at most `limit`. Pure.
std::vector<std::string> closeSatelliteNames(const std::vector<orbit::TleSet>& sets,
                                             std::string_view wanted, std::size_t limit = 8);

}  // namespace orbctl
