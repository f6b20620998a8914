#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orbctl {

// Turns what the link sent back into the monitor's words. A port trace (the ORBCTL_TRACE
// file: "2024-05-01 14:30:00.123 write 00 00 00 00 00" lines) gives one line per frame,
// stamped with the time of the write that completed it, plus "PORT OPEN <device>",
// "PORT CLOSED" and the trace's notes; any other content is taken as the raw bytes of the
// line and gives the frames alone. Frequencies outside the transceiver's bands are flagged.
std::vector<std::string> decodeCapture(std::string_view content);

// A decoded frame line ("FREQUENCY 155.000.00 MHz") with "  (OUTSIDE THE FT736R BANDS)"
// added when the frequency it names is one the transceiver cannot work on; other lines as
// they are.
std::string flagOutOfBand(const std::string& line);

// Whether the content is a port trace rather than raw bytes: its first line is an event.
bool isPortTrace(std::string_view content);

}  // namespace orbctl
