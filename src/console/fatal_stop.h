#pragma once

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/run_error.h"

namespace orbctl {

// Writes the fatal report at the cursor: CR LF, the report line, CR LF. The error's detail
// (the device or file and the system's reason), when it has one, goes on row 25 at the same
// time, so the operator reads why before the key prompt ends the program; the cursor stays.
void writeFatalReport(Console& console, const RunError& error, std::string_view moduleName);

// Writes "*Break*" at the cursor, after discarding the keys typed so far.
void writeBreak(Console& console);

// CR LF, "Hit any key to return to system", a short wait, typed keys discarded, one key
// awaited without echo, CR LF.
void awaitKeyToReturn(Console& console);

}  // namespace orbctl
