#pragma once

#include <bitset>
#include <string_view>

#include "schedule/schedule_table.h"

namespace orbctl {

// The clock value of a time text HH:MM:SS: the hours and minutes read as one number
// (09:30:15 gives 930).
float clockValueOf(std::string_view timeText);

// The entries set up during the current clock minute, so that each entry fires once in
// each of its start minutes and entries sharing a minute fire once each.
class FiredThisMinute {
  public:
    // Forgets every entry when the clock value differs from the one of the last call.
    void enterMinute(float clockValue);
    bool contains(int k) const { return fired_.test(static_cast<std::size_t>(k)); }
    void add(int k) { fired_.set(static_cast<std::size_t>(k)); }

  private:
    // No clock value is negative, so the first call always starts a fresh minute.
    float minute_ = -1.0f;
    std::bitset<ScheduleTable::kSlots> fired_;
};

// True when entry k is due: its START TIME reads as the clock value, it is not "NOSAT",
// and it has not yet fired in this minute.
bool entryDue(const ScheduleTable& table, int k, float clockValue, const FiredThisMinute& fired);

}  // namespace orbctl
