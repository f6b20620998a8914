#pragma once

#include <cmath>
#include <cstdlib>

#include "orbit/sgp4.h"
#include "orbit/tle.h"

namespace orbctl::fuzz {

// What every reader promises of the sets it gives: each field within its range, and a model
// that answers at the epoch and decades away with a state or an error code, never a NaN.
inline void checkSets(const orbit::TleReadResult& read) {
    for (const orbit::TleSet& set : read.sets) {
        if (!orbit::elementRangeProblem(set).empty()) std::abort();
        if (!std::isfinite(set.epochUnixTimeS())) std::abort();
        const orbit::Sgp4Model model(set.meanElements());
        for (double minutes : {0.0, 1440.0, -1e5, 5e6}) {
            const orbit::Propagation p = model.propagate(minutes);
            if (p.error == orbit::ModelError::None &&
                !(std::isfinite(p.teme.positionKm.x) && std::isfinite(p.teme.velocityKmPerS.z))) {
                std::abort();
            }
        }
    }
}

}  // namespace orbctl::fuzz
