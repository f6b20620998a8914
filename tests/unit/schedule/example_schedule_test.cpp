// The example schedule shipped with the package: the program reads it as it is, writes it
// back unchanged, and every satellite in it is one the FT736R can be set up for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "cat/transceiver.h"
#include "schedule/schedule_file.h"
#include "support/test_rig.h"

namespace orbctl {
namespace {

std::string exampleFile() {
    std::ifstream in(std::string(ORBCTL_EXAMPLES_DIR) + "/SATDATA.DAT", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint64_t hertz(float megahertz) {
    return static_cast<std::uint64_t>(std::llround(static_cast<double>(megahertz) * 1e6));
}

TEST(ExampleSchedule, LoadsSavesUnchangedAndSetsUpOnlyWhatTheRigCanDo) {
    const std::string example = exampleFile();
    ASSERT_FALSE(example.empty());
    testing::TestRig rig;
    rig.drive.write("SATDATA.DAT", example);
    ScheduleTable table;
    loadSchedule(rig.data, table);
    saveSchedule(rig.data, table);
    EXPECT_EQ(rig.drive.read("SATDATA.DAT"), example) << "not in the program's own form";

    const std::set<std::string> modes = {"USB", "LSB", "FM", "FMN", "CW", "CWN"};
    int satellites = 0;
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) {
        const ScheduleEntry& entry = table[k];
        if (entry.satellite == "NOSAT") continue;
        SCOPED_TRACE(entry.satellite);
        ++satellites;
        EXPECT_TRUE(entry.duplex == "ON" || entry.duplex == "OFF");
        EXPECT_EQ(modes.count(entry.satTxMode), 1u) << entry.satTxMode;
        EXPECT_EQ(modes.count(entry.satRxMode), 1u) << entry.satRxMode;
        EXPECT_TRUE(inTransceiverBand(hertz(entry.satTxFreq))) << entry.satTxFreq;
        EXPECT_TRUE(inTransceiverBand(hertz(entry.satRxFreq))) << entry.satRxFreq;
        EXPECT_EQ(entry.startTime, "AOS");
    }
    EXPECT_GE(satellites, 3);
}

}  // namespace
}  // namespace orbctl
