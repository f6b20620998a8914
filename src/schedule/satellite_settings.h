#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Per-satellite settings that the schedule's record format has no room for: the CTCSS tone
// of an FM transponder, a tone that arms it, calibration offsets of the two links and which
// links pass tracking corrects for Doppler. They live in the hand-edited file SATPARAM.INI
// beside the data file, one section per satellite:
//
//     [SO-50]
//     tone = 67.0
//     arming_tone = 74.4
//
// This part reads and edits the file's text; the file itself is reached in
// satellite_settings_file.h.
namespace orbctl {

// What the transceiver's tone unit does with the tone.
enum class ToneMode {
    Encode,   // sends the tone with the uplink
    Squelch,  // sends it and opens the receiver only on it
    Off,
};

// The links that pass tracking corrects for the Doppler shift.
enum class DopplerLinks { Both, Uplink, Downlink, None };

struct SatelliteSettings {
    std::string name;  // the section's name as written
    std::optional<int> toneTenthsHz;
    ToneMode toneMode = ToneMode::Encode;
    std::optional<int> armingToneTenthsHz;
    int armingSeconds = 2;
    // Added to the schedule's frequencies at the satellite (the file's rx_offset_hz and
    // tx_offset_hz): what the operator found the links to be off by.
    std::int64_t rxOffsetHz = 0;
    std::int64_t txOffsetHz = 0;
    DopplerLinks doppler = DopplerLinks::Both;

    bool operator==(const SatelliteSettings&) const = default;
};

// The limits of the numbers the file takes.
inline constexpr std::int64_t kLargestOffsetHz = 100'000;
inline constexpr int kLongestArmingSeconds = 60;

// What reading the file gives: its sections in file order (a section named twice is one,
// its later keys winning), and a problem text "FILE:LINE: ..." for each bad line. A bad line
// is left out; the rest of the file still counts.
struct SettingsRead {
    std::vector<SatelliteSettings> satellites;
    std::vector<std::string> problems;
};

// Reads the text of a settings file (LF or CR LF line ends, ";" and "#" comments, also after
// a value). fileName only labels the problems.
SettingsRead parseSatelliteSettings(std::string_view text, std::string_view fileName);

// The settings for a schedule entry's SATELLITE: the first section whose name names it, or
// that it names (as a TLE name is matched: letter case, blanks and the parts around a
// parenthesis aside), or that names its TLE set (tleName; empty when it has none).
const SatelliteSettings* settingsFor(const std::vector<SatelliteSettings>& satellites,
                                     std::string_view satellite, std::string_view tleName = {});

// The file's text with the two offsets of a section set to new values: the section's offset
// lines are rewritten (missing ones added at the end of the section, a missing section at the
// end of the file); every other byte stays, comments and line ends included.
std::string withOffsets(std::string_view text, std::string_view section, std::int64_t rxOffsetHz,
                        std::int64_t txOffsetHz);

// The settings in a few words for a listing or the tracking row: "TONE 67.0 ARM 74.4/2S
// RX +120 TX -80 DOPPLER UPLINK"; the parts that are at their defaults are left out.
std::string settingsSummary(const SatelliteSettings& settings);

// An offset in hertz with its sign ("+120", "-80", "0").
std::string signedHz(std::int64_t hz);

}  // namespace orbctl
