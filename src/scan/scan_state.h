#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/clock.h"
#include "schedule/schedule_table.h"

namespace orbctl {

inline constexpr int kMinutesPerDay = 24 * 60;

// The minute of the day (0 to 1439) that a START TIME text names: blanks around one to four
// digits whose value HHMM has HH 0 to 23 and MM 0 to 59 ("1430", "0930", "930" and " 930"
// name a minute). Nothing for any other text ("9999", "2400", "14:30", "ABCD", ""): such an
// entry never fires.
std::optional<int> startMinuteOf(std::string_view startTime);

// The minute of the day that a time text HH:MM:SS shows (09:30:15 gives 570).
int clockMinuteOf(std::string_view timeText);

// Milliseconds from the reading until the clock text first shows the minute of the day
// (HH:MM:00): 0 while it shows that minute. The text rounds to the nearest second, so a
// minute shows from half a second before it begins.
std::int64_t msUntilClockShowsMinute(const LocalTime& now, int minuteOfDay);

// The entries set up during the current clock minute, so that each entry fires once in
// each of its start minutes and entries sharing a minute fire once each.
class FiredThisMinute {
  public:
    // Forgets every entry when the clock minute differs from the one of the last call.
    void enterMinute(int clockMinute);
    bool contains(int k) const { return fired_.test(static_cast<std::size_t>(k)); }
    void add(int k) { fired_.set(static_cast<std::size_t>(k)); }

  private:
    // No clock minute is negative, so the first call always starts a fresh minute.
    int minute_ = -1;
    std::bitset<ScheduleTable::kSlots> fired_;
};

// True when entry k is due: its START TIME names the clock minute, it is not "NOSAT", and
// it has not yet fired in this minute.
bool entryDue(const ScheduleTable& table, int k, int clockMinute, const FiredThisMinute& fired);

// Milliseconds from the reading until entry k is next due: 0 when it is due now; nothing
// when it never fires. This is the one place that knows when an entry comes due.
std::optional<std::int64_t> msUntilEntryDue(const ScheduleTable& table, int k, const LocalTime& now,
                                            const FiredThisMinute& fired);

// Milliseconds from the reading until the first entry of the table is due (0: one is due
// now); nothing when no entry ever fires. The scan sleeps until then at most.
std::optional<std::int64_t> msUntilNextDue(const ScheduleTable& table, const LocalTime& now,
                                           const FiredThisMinute& fired);

}  // namespace orbctl
