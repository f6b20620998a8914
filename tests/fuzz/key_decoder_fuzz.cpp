// libFuzzer target: the key decoder on any bytes arriving at any pace.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orbctl;
    if (size == 0) return 0;
    KeyDecoder decoder(
        {
            {"\033[A", extendedKey(scan::kUp)},
            {"\033OA", extendedKey(scan::kUp)},
            {"\033[D", extendedKey(scan::kLeft)},
            {"\033[1;5D", extendedKey(scan::kCtrlLeft)},
            {"\033[15~", extendedKey(63)},
            {"\033OM", charKey(13)},
        },
        1 + data[0]);
    // Then pairs: a byte, and the milliseconds before the next one (0-255).
    std::int64_t now = 0;
    std::size_t keys = 0;
    for (std::size_t i = 1; i < size; i += 2) {
        DecodedKeys out = decoder.feed(data[i], now);
        keys += out.keys.size();
        if (auto deadline = decoder.deadline(); deadline && *deadline <= now) std::abort();
        if (i + 1 < size) now += data[i + 1];
        keys += decoder.expire(now).keys.size();
    }
    // Whatever waits is decoded once the pause is long enough; nothing waits after that.
    keys += decoder.expire(now + 1000).keys.size();
    if (decoder.deadline()) std::abort();
    // A byte never gives more keys than an Escape and itself.
    if (keys > 2 * size) std::abort();
    return 0;
}
