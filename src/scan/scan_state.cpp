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
    return parseNumber(table.startTime[k]) == clockValue && !fired.contains(k) &&
           table.satellite[k] != "NOSAT";
}

}  // namespace orbctl
