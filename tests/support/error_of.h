#pragma once

#include <functional>
#include <string>

#include "console/run_error.h"

namespace orbctl::testing {

// Runs an operation and gives the number of the RunError it raised (0 for none), and its
// detail line when asked.
inline int errorOf(const std::function<void()>& operation, std::string* detail = nullptr) {
    try {
        operation();
    } catch (const RunError& error) {
        if (detail) *detail = error.detail();
        return error.number();
    }
    return 0;
}

}  // namespace orbctl::testing
