// libFuzzer target: the number reader and the number forms, on any bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/number_text.h"
#include "console/run_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orbctl;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        NumberPrefix prefix = parseNumberPrefix(text);
        if (prefix.length > text.size()) std::abort();
        if (!std::isfinite(prefix.value)) std::abort();  // beyond the range is Overflow
        // A number read back from its written form reads as a number again.
        std::string written = writtenNumber(prefix.value);
        NumberPrefix again = parseNumberPrefix(written);
        if (!again.hasDigits || again.length != written.size()) std::abort();
    } catch (const RunError& error) {
        if (error.number() != 6 && error.number() != 13) std::abort();
    }
    // Any bit pattern as a number: its display form stays short.
    if (size >= 4) {
        float value;
        std::memcpy(&value, data, sizeof value);
        if (std::isfinite(value) && numberText(value).size() > 16) std::abort();
    }
    return 0;
}
