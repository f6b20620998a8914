/*
 * Reads a console screen row with its trailing blanks trimmed.
 */
#include "support/test_rig.h"

namespace orbctl::testing {

std::string TestRig::row(int r) const {
    return trimmedRow(console.screen(), r);
}

}  // namespace orbctl::testing
