// libFuzzer target: the OMM readers (CSV, JSON, XML) and the format detection on any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "element_checks.h"
#include "orbit/element_text.h"
#include "orbit/omm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orbctl::orbit;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    orbctl::fuzz::checkSets(readOmmCsv(text, "fuzz"));
    orbctl::fuzz::checkSets(readOmmJson(text, "fuzz"));
    orbctl::fuzz::checkSets(readOmmXml(text, "fuzz"));
    orbctl::fuzz::checkSets(readElementText(text, "fuzz"));
    return 0;
}
