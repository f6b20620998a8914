#include "support/test_rig.h"

namespace orbctl::testing {

std::string TestRig::row(int r) const {
    std::string text = console.screen().rowText(r);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace orbctl::testing
