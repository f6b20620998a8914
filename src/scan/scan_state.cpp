/*
 * Turns schedule start times and clock text into minutes of the day and works out how long until
 * each schedule entry falls due. An entry is due in the minute the clock text shows its start
 * time; FiredThisMinute records which entries fired in the current minute and is cleared by
 * enterMinute when the minute changes, so each entry fires at most once in it. msUntilNextDue
 * takes the earliest over all entries.
 */
#include "scan/scan_state.h"

#include <string>

namespace orbctl {
namespace {

constexpr std::int64_t kMsPerMinute = 60 * 1000;
// The clock text shows a new second (and so a new minute) half a second early.
constexpr std::int64_t kTextLeadMs = 500;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Short or non-digit text reads as 0, so a malformed clock field counts as 00.
int twoDigits(std::string_view text, std::size_t at) {
    if (text.size() < at + 2 || !isDigit(text[at]) || !isDigit(text[at + 1])) return 0;
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

}  // namespace

// Leading and trailing spaces are dropped and up to four digits are read as HHMM: " 930" gives
// 9*60+30 = 570, "7" gives 7, "2360" is rejected, and blank text gives none.
std::optional<int> startMinuteOf(std::string_view startTime) {
    const std::size_t first = startTime.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t last = startTime.find_last_not_of(' ');
    const std::string_view digits = startTime.substr(first, last - first + 1);
    if (digits.size() > 4) return std::nullopt;
    int value = 0;
    for (char c : digits) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    const int hours = value / 100;
    const int minutes = value % 100;
    if (hours > 23 || minutes > 59) return std::nullopt;
    return hours * 60 + minutes;
}

// Hours at offset 0 and minutes at offset 3: "14:05:30" gives 14*60+5 = 845.
int clockMinuteOf(std::string_view timeText) {
    return twoDigits(timeText, 0) * 60 + twoDigits(timeText, 3);
}

std::int64_t msUntilClockShowsMinute(const LocalTime& now, int minuteOfDay) {
    // The moment of the day as the clock text rounds it.
    const std::int64_t shown = (millisecondOfDay(now) + kTextLeadMs) % kMsPerDay;
    if (shown / kMsPerMinute == minuteOfDay) return 0;
    // The double modulo keeps the distance in [0, one day) when the minute is earlier in the day:
    // minute 570 with 09:29:30.000 shown gives 30000 ms.
    return ((minuteOfDay * kMsPerMinute - shown) % kMsPerDay + kMsPerDay) % kMsPerDay;
}

void FiredThisMinute::enterMinute(int clockMinute) {
    if (clockMinute == minute_) return;
    minute_ = clockMinute;
    fired_.reset();
}

bool entryDue(const ScheduleTable& table, int k, int clockMinute, const FiredThisMinute& fired) {
    const ScheduleEntry& entry = table[k];
    return startMinuteOf(entry.startTime) == clockMinute && !fired.contains(k) &&
           entry.satellite != "NOSAT";
}

std::optional<std::int64_t> msUntilEntryDue(const ScheduleTable& table, int k, const LocalTime& now,
                                            const FiredThisMinute& fired) {
    const ScheduleEntry& entry = table[k];
    const std::optional<int> minute = startMinuteOf(entry.startTime);
    if (!minute || entry.satellite == "NOSAT") return std::nullopt;
    const std::int64_t ms = msUntilClockShowsMinute(now, *minute);
    // A coming minute, or the current one not yet fired, is returned as it stands.
    if (ms > 0 || !fired.contains(k)) return ms;
    // Set up in this minute already: due again when the minute next comes, a day on.
    return kMsPerDay - (millisecondOfDay(now) + kTextLeadMs) % kMsPerMinute;
}

std::optional<std::int64_t> msUntilNextDue(const ScheduleTable& table, const LocalTime& now,
                                           const FiredThisMinute& fired) {
    std::optional<std::int64_t> earliest;
    // Entries are numbered 1 to kEntries.
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) {
        const auto ms = msUntilEntryDue(table, k, now, fired);
        if (ms && (!earliest || *ms < *earliest)) earliest = ms;
    }
    return earliest;
}

}  // namespace orbctl
