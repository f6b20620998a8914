#include "scan/scan_state.h"

#include <string>

#include "console/number_text.h"

namespace orbctl {

float clockValueOf(std::string_view timeText) {
    std::string hhmm;
    hhmm += timeText.substr(0, 2);
    if (timeText.size() > 3) hhmm += timeText.substr(3, 2);
    return parseNumber(hhmm);
}

void FiredThisMinute::enterMinute(float clockValue) {
    if (clockValue == minute_) return;
    minute_ = clockValue;
    fired_.reset();
}

bool entryDue(const ScheduleTable& table, int k, float clockValue, const FiredThisMinute& fired) {
    const ScheduleEntry& entry = table[k];
    return parseNumber(entry.startTime) == clockValue && !fired.contains(k) &&
           entry.satellite != "NOSAT";
}

}  // namespace orbctl
