#include "platform/steady_time.h"

#include <gtest/gtest.h>

#include <vector>

namespace orbctl {
namespace {

// Raw readings of a monotonic clock and what the scale reads for each: a step back is taken
// out, so the scale stands still for the step and then runs on at the raw clock's pace.
TEST(SteadyScale, AStepBackIsCarriedSoTheScaleNeverGoesBack) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> raw;
        std::vector<std::int64_t> read;
    };
    const Case cases[] = {
        {"steady", {100, 150, 150, 400}, {100, 150, 150, 400}},
        {"one step back", {1000, 1100, 40, 60, 500}, {1000, 1100, 1100, 1120, 1560}},
        {"two steps back", {1000, 10, 20, 5, 30}, {1000, 1000, 1010, 1010, 1035}},
        {"a step forward is kept", {1000, 9000, 9100}, {1000, 9000, 9100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SteadyScale scale;
        std::vector<std::int64_t> read;
        for (std::int64_t raw : c.raw) read.push_back(scale.read(raw));
        EXPECT_EQ(read, c.read);
    }
}

}  // namespace
}  // namespace orbctl
