#pragma once

#include <string_view>

#include "orbit/tle.h"

namespace orbctl::orbit {

// Reads a key file as Gpredict keeps its satellites: sections ("[Satellite]" in a per-
// satellite .sat file, "[CATNUM]" in its satellites.dat) of KEY=VALUE lines, of which NAME,
// TLE1 and TLE2 give a set (checksums verified); sections without TLE lines are left out, a
// damaged set is skipped with "FILE:LINE: ..." at its section.
TleReadResult readKeyFileText(std::string_view text, std::string_view fileName);

}  // namespace orbctl::orbit
