// libFuzzer target: the station setting (ORBCTL_QTH) on any bytes; a station it accepts
// has finite coordinates within their ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "orbit/station.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const orbctl::orbit::StationParse parse = orbctl::orbit::parseStation(text);
    if (parse.station) {
        const orbctl::orbit::Station& s = *parse.station;
        if (!(std::fabs(s.latitudeDeg) <= 90.0) || !(std::fabs(s.longitudeDeg) <= 180.0) ||
            !std::isfinite(s.heightM)) {
            std::abort();
        }
    } else if (parse.problem.empty()) {
        std::abort();
    }
    return 0;
}
