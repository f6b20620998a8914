// libFuzzer target: the TLE reader on any bytes; every set it gives is in range and
// propagates to a state or an error code.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "element_checks.h"
#include "orbit/tle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    orbctl::fuzz::checkSets(orbctl::orbit::readTleText(text, "fuzz"));
    return 0;
}
