#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace orbctl {

// A band the FT736R works on: lowHz inclusive, highHz exclusive.
struct TransceiverBand {
    std::uint64_t lowHz;
    std::uint64_t highHz;
    int txPowerMw;  // its highest transmit power
};

// The FT736R's bands, lowest first: its 2 m and 70 cm bands and the optional 6 m, 1.25 m and
// 23 cm modules, each as wide as the widest version sold.
std::span<const TransceiverBand> transceiverBands();

// Whether the FT736R can work on a frequency in hertz: its 2 m and 70 cm bands and the
// optional 6 m, 1.25 m and 23 cm modules, each as wide as the widest version sold.
bool inTransceiverBand(std::uint64_t frequencyHz);

// A decoded frame line ("FREQUENCY 155.000.00 MHz") with "  (OUTSIDE THE FT736R BANDS)"
// added when the frequency it names is one the transceiver cannot work on; other lines as
// they are.
std::string flagOutOfBand(const std::string& line);

}  // namespace orbctl
