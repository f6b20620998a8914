#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/number_text.h"
#include "schedule/schedule_table.h"
#include "support/test_rig.h"

namespace orbctl {

using testing::rowWith;
using testing::trimmedRow;

// The data file line of an entry, as the record files write it.
inline std::string fileLine(const std::string& satellite, const std::string& duplex,
                            const std::string& txMode, const std::string& txFreq,
                            const std::string& rxMode, const std::string& rxFreq,
                            const std::string& start) {
    return "\"" + satellite + "\",\"" + duplex + "\",\"" + txMode + "\"," + txFreq + ",\"" +
           rxMode + "\"," + rxFreq + ",\"" + start + "\"\r\n";
}

inline const std::string kDefaultLine =
    fileLine("NOSAT", "OFF", "FM", "145.5", "FM", "434.1", "9999");

// A rig with a table whose entries differ (entry k is named Sk, starts at 10kk).
class ScheduleScreenTest : public ::testing::Test {
  protected:
    ScheduleScreenTest() {
        for (int k = 0; k <= ScheduleTable::kEntries; ++k) {
            table[k] = {"S" + std::to_string(k), "OFF", "FM", 145.5f, "FM", 434.1f,
                        std::to_string(1000 + k)};
        }
    }

    // The file a save of the table writes.
    std::string fileOf(const ScheduleTable& t) const {
        std::string text;
        for (int k = 1; k <= ScheduleTable::kEntries; ++k) {
            text +=
                fileLine(t[k].satellite, t[k].duplex, t[k].satTxMode, writtenNumber(t[k].satTxFreq),
                         t[k].satRxMode, writtenNumber(t[k].satRxFreq), t[k].startTime);
        }
        return text;
    }

    // Keeps a copy of the screen as it is just before the last `remaining` keys are read.
    void snapshotBefore(std::size_t remaining) {
        rig.terminal.beforeRead = [this, remaining] {
            if (rig.terminal.keys.size() == remaining) snapshot = rig.screen();
        };
    }

    testing::TestRig rig;
    ScheduleTable table;
    Screen snapshot;
};

}  // namespace orbctl
