// Parse time of an element file (any format): the best of several reads of the whole text,
// in milliseconds, and the sets and warnings it gave.
//   usage: element_parse_bench FILE [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "orbit/catalogue.h"
#include "orbit/element_text.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [RUNS]\n", argv[0]);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    std::stringstream buffer;
    buffer << file.rdbuf();
    const std::string text = buffer.str();
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    double bestMs = 1e300;
    std::size_t sets = 0, warnings = 0, catalogue = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        orbctl::orbit::TleReadResult read = orbctl::orbit::readElementText(text, argv[1]);
        sets = read.sets.size();
        warnings = read.warnings.size();
        catalogue = orbctl::orbit::mergeCatalogue(std::move(read.sets)).size();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (ms < bestMs) bestMs = ms;
    }
    std::printf(
        "%s: %zu bytes, %zu sets (%zu in the catalogue), %zu warnings, best of %d: %.1f ms\n",
        argv[1], text.size(), sets, catalogue, warnings, runs, bestMs);
    return 0;
}
