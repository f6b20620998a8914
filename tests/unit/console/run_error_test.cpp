/*
 * Checks that reportLine puts the error text and module name before a nine-character address with
 * a colon at index 49.
 */
#include "console/run_error.h"

#include <gtest/gtest.h>

namespace orbctl {
namespace {

TEST(RunErrorTest, ReportLineHasFixedForm) {
    RunError error(ErrorCode::DiskNotReady);
    std::string line = reportLine(error, "ORBCTLA ");
    EXPECT_EQ(line.substr(0, 45), "Disk not ready in module ORBCTLA  at address ");
    ASSERT_EQ(line.size(), 45u + 9u);
    EXPECT_EQ(line[49], ':');
}

}  // namespace
}  // namespace orbctl
