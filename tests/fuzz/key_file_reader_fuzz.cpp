// libFuzzer target: the key file reader (Gpredict's .sat files and satellites.dat) on any
// bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "element_checks.h"
#include "orbit/key_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    orbctl::fuzz::checkSets(orbctl::orbit::readKeyFileText(text, "fuzz"));
    return 0;
}
