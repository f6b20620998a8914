/*
 * Parses the hand-edited per-satellite settings text into SatelliteSettings, finds the section for
 * a schedule entry, rewrites a section's two offset lines in place and turns settings into a short
 * summary. Parsing splits the text with linesOf, strips comments and blanks with contentOf,
 * recognizes headers with sectionNameOf and hands each key = value to applyKey. applyKey checks
 * tones, words and ranged numbers, and returns a text naming the problem when a value is bad.
 * withOffsets runs the same line helpers over a copy of the text, so lines it does not rewrite
 * keep their bytes. Section names and key names compare without regard to letter case.
 */
#include "schedule/satellite_settings.h"

#include <algorithm>
#include <cctype>
#include <variant>

#include "cat/ctcss_tones.h"
#include "orbit/tle.h"

namespace orbctl {
namespace {

// Shown in the unknown-key message, so it has to stay in step with the keys applyKey accepts.
constexpr const char* kValidKeys =
    "tone, tone_mode, arming_tone, arming_seconds, rx_offset_hz, tx_offset_hz, doppler";

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Only spaces and tabs count as blanks; an all-blank text gives an empty view.
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// A line without its comment and the blanks around what is left.
std::string_view contentOf(std::string_view line) {
    // A CR left from a CR LF end is dropped before the comment cut, so "x = 1\r" trims to "x = 1".
    // Everything from the first ';' or '#' on is comment, so a value itself can never hold either
    // character.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return trimmed(line.substr(0, line.find_first_of(";#")));
}

// The name of a section header line ("[SO-50]" gives "SO-50"); nothing for another line.
std::optional<std::string_view> sectionNameOf(std::string_view content) {
    // A header needs brackets at both ends of the content. "[ ]" passes and gives an empty name,
    // which the parser reports.
    if (content.size() < 2 || content.front() != '[' || content.back() != ']') return std::nullopt;
    return trimmed(content.substr(1, content.size() - 2));
}

// Letter case is ignored, so "so-50" and "SO-50" name the same section.
bool sameName(std::string_view a, std::string_view b) {
    return lowerCase(a) == lowerCase(b);
}

// A whole number with an optional sign, at most nine digits.
std::optional<std::int64_t> parseWhole(std::string_view text) {
    // One leading sign is taken. "-" alone then fails as empty, and "+-5" fails on the '-', which
    // is not a digit. The nine-digit cap keeps the value below 10^9, far inside int64, before any
    // range check.
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 9) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Each tone, in tenths of a hertz, is written by ctcssText, and the tones are separated by ", ".
std::string joinTones(const std::vector<int>& tones) {
    std::string text;
    for (int tone : tones) text += (text.empty() ? "" : ", ") + cat::ctcssText(tone);
    return text;
}

// Reads one key's value into the settings; the problem (without FILE:LINE) when it is bad.
std::optional<std::string> applyKey(SatelliteSettings& settings, const std::string& key,
                                    std::string_view value) {
    // Two checks: the text must read as a tone at all, and that tone must have a code in the
    // transceiver's table. The second message suggests the nearest tones. The setting is written
    // only when both checks pass.
    auto tone = [&](std::optional<int>& into) -> std::optional<std::string> {
        const std::optional<int> tenths = cat::parseCtcssTenths(value);
        if (!tenths) {
            const std::vector<int> all = cat::ctcssTonesTenthsHz();
            return key + " " + quoted(value) + " is not a tone in Hz (the transceiver's tones " +
                   "are " + cat::ctcssText(all.front()) + " to " + cat::ctcssText(all.back()) + ")";
        }
        if (!cat::ctcssCodeOf(*tenths)) {
            return key + " " + cat::ctcssText(*tenths) +
                   " Hz is not one of the transceiver's tones (nearest: " +
                   joinTones(cat::nearestCtcssTones(*tenths)) + ")";
        }
        into = *tenths;
        return std::nullopt;
    };
    // Gives either the number or the problem text. Both messages show the same range, e.g. " (1 to
    // 60)" for arming_seconds.
    auto whole = [&](std::int64_t low, std::int64_t high,
                     std::string_view unit) -> std::variant<std::int64_t, std::string> {
        const std::string range = " (" + std::to_string(low) + " to " + std::to_string(high) + ")";
        const std::optional<std::int64_t> number = parseWhole(value);
        if (!number) {
            return key + " " + quoted(value) + " is not a whole number of " + std::string(unit) +
                   range;
        }
        if (*number < low || *number > high) {
            return key + " " + std::string(value) + " is out of range" + range;
        }
        return *number;
    };
    // Gives the value's position in the list, ignoring case. Callers index a parallel array with
    // it, so each word list and its array must keep the same order.
    auto word = [&](std::initializer_list<const char*> words) -> std::optional<std::size_t> {
        std::size_t index = 0;
        for (const char* candidate : words) {
            if (lowerCase(value) == candidate) return index;
            ++index;
        }
        return std::nullopt;
    };

    if (key == "tone") return tone(settings.toneTenthsHz);
    if (key == "arming_tone") return tone(settings.armingToneTenthsHz);
    if (key == "tone_mode") {
        constexpr ToneMode kModes[] = {ToneMode::Encode, ToneMode::Squelch, ToneMode::Off};
        const auto index = word({"encode", "squelch", "off"});
        if (!index) return key + " " + quoted(value) + " is not one of encode, squelch, off";
        settings.toneMode = kModes[*index];
        return std::nullopt;
    }
    if (key == "doppler") {
        constexpr DopplerLinks kLinks[] = {DopplerLinks::Both, DopplerLinks::Uplink,
                                           DopplerLinks::Downlink, DopplerLinks::None};
        const auto index = word({"both", "uplink", "downlink", "none"});
        if (!index)
            return key + " " + quoted(value) + " is not one of both, uplink, downlink, none";
        settings.doppler = kLinks[*index];
        return std::nullopt;
    }
    if (key == "arming_seconds") {
        // Arming times from 1 to kLongestArmingSeconds are accepted; that bound keeps the value
        // small enough for the cast to int.
        auto number = whole(1, kLongestArmingSeconds, "seconds");
        if (auto* problem = std::get_if<std::string>(&number)) return *problem;
        settings.armingSeconds = static_cast<int>(std::get<std::int64_t>(number));
        return std::nullopt;
    }
    if (key == "rx_offset_hz" || key == "tx_offset_hz") {
        // Both offsets share a symmetric limit: -100000 and 100000 pass, while 100001 is out of
        // range.
        auto number = whole(-kLargestOffsetHz, kLargestOffsetHz, "hertz");
        if (auto* problem = std::get_if<std::string>(&number)) return *problem;
        (key == "rx_offset_hz" ? settings.rxOffsetHz : settings.txOffsetHz) =
            std::get<std::int64_t>(number);
        return std::nullopt;
    }
    // The caller lowers keys before they reach here, so "Tone" and "TONE" both act as tone.
    return "unknown key " + quoted(key) + " (valid: " + kValidKeys + ")";
}

// The text's lines, each with its line end.
std::vector<std::string_view> linesOf(std::string_view text) {
    // Each view keeps its '\n', so line numbers and rebuilt text stay exact. A last line without
    // one is still a line, and an empty text gives no lines.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

// A section's settings start from the struct's defaults, with only the name set.
SatelliteSettings namedSettings(std::string_view name) {
    SatelliteSettings settings;
    settings.name = name;
    return settings;
}

}  // namespace

SettingsRead parseSatelliteSettings(std::string_view text, std::string_view fileName) {
    SettingsRead read;
    // Points into read.satellites. It is taken again after each push_back, which may move the
    // elements. It is null before the first good header and after an unnamed one.
    SatelliteSettings* current = nullptr;
    int lineNumber = 0;
    for (std::string_view line : linesOf(text)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        // Line numbers count from 1 over every line, blank and comment lines included, so each
        // problem points at the file's real line.
        const std::string where = std::string(fileName) + ":" + std::to_string(lineNumber) + ": ";
        const std::string_view content = contentOf(line);
        if (content.empty()) continue;
        if (const auto name = sectionNameOf(content)) {
            // Clearing current makes keys under an unnamed header fail as standing before any
            // section, instead of landing in the previous section.
            if (name->empty()) {
                read.problems.push_back(where + "a section needs a satellite's name: [NAME]");
                current = nullptr;
                continue;
            }
            // A repeated name, in any letter case, reuses the earlier entry, so its later keys
            // overwrite the earlier values.
            auto same = std::find_if(read.satellites.begin(), read.satellites.end(),
                                     [&](const auto& s) { return sameName(s.name, *name); });
            if (same == read.satellites.end()) {
                read.satellites.push_back(namedSettings(*name));
                same = read.satellites.end() - 1;
            }
            current = &*same;
            continue;
        }
        const std::size_t equals = content.find('=');
        if (equals == std::string_view::npos) {
            read.problems.push_back(where + quoted(content) +
                                    " is neither a section [NAME] nor key = value");
            continue;
        }
        if (current == nullptr) {
            read.problems.push_back(where + quoted(content) +
                                    " stands before any section: put it under [NAME]");
            continue;
        }
        // Only the text before the first '=' is the key; the value may contain further '=' signs.
        const std::string key = lowerCase(trimmed(content.substr(0, equals)));
        if (auto problem = applyKey(*current, key, trimmed(content.substr(equals + 1)))) {
            read.problems.push_back(where + *problem);
        }
    }
    return read;
}

const SatelliteSettings* settingsFor(const std::vector<SatelliteSettings>& satellites,
                                     std::string_view satellite, std::string_view tleName) {
    // Each section is tried with all three tests before the next one, so file order decides when
    // several sections could match.
    for (const SatelliteSettings& settings : satellites) {
        if (orbit::satelliteNameMatches(satellite, settings.name) ||
            orbit::satelliteNameMatches(settings.name, satellite) ||
            (!tleName.empty() && orbit::satelliteNameMatches(tleName, settings.name))) {
            return &settings;
        }
    }
    return nullptr;
}

std::string withOffsets(std::string_view text, std::string_view section, std::int64_t rxOffsetHz,
                        std::int64_t txOffsetHz) {
    std::vector<std::string> lines;
    for (std::string_view line : linesOf(text)) lines.emplace_back(line);
    // New lines copy the first line's end. That is CR LF when the first line has a CR before its
    // LF, and also when the text has no LF at all (an empty or one-line file); otherwise it is LF.
    const std::size_t firstEnd = text.find('\n');
    const std::string eol =
        firstEnd == std::string_view::npos || (firstEnd > 0 && text[firstEnd - 1] == '\r') ? "\r\n"
                                                                                           : "\n";
    // Giving the last line an end makes every line end in '\n', which the content step below
    // relies on when it drops the final character. It also puts added lines on lines of their own.
    if (!lines.empty() && lines.back().back() != '\n') lines.back() += eol;
    const std::string rxLine = "rx_offset_hz = " + std::to_string(rxOffsetHz) + eol;
    const std::string txLine = "tx_offset_hz = " + std::to_string(txOffsetHz) + eol;

    bool inSection = false;
    bool rxFound = false;
    bool txFound = false;
    std::optional<std::size_t> lastOfSection;  // the section's last line with content
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view content =
            contentOf(std::string_view(lines[i]).substr(0, lines[i].size() - 1));
        if (content.empty()) continue;
        if (const auto name = sectionNameOf(content)) {
            // Every header switches the state, so only lines under a header with the section's
            // name are touched. A section written twice has both parts rewritten, and new lines go
            // after its last part.
            inSection = sameName(*name, section);
            if (inSection) lastOfSection = i;
            continue;
        }
        if (!inSection) continue;
        lastOfSection = i;
        const std::string key = lowerCase(trimmed(content.substr(0, content.find('='))));
        if (key == "rx_offset_hz") {
            // The whole line is replaced, so a comment on that line is lost.
            lines[i] = rxLine;
            rxFound = true;
        } else if (key == "tx_offset_hz") {
            lines[i] = txLine;
            txFound = true;
        }
    }
    std::vector<std::string> added;
    // Without the section, a blank line separates it from any existing text. For example, an empty
    // text with section "SO-50", rx 120 and tx -80 becomes "[SO-50]", "rx_offset_hz = 120" and
    // "tx_offset_hz = -80", each ending in CR LF.
    if (!lastOfSection) {
        if (!lines.empty()) added.push_back(eol);
        added.push_back("[" + std::string(section) + "]" + eol);
    }
    if (!rxFound) added.push_back(rxLine);
    if (!txFound) added.push_back(txLine);
    // Missing lines go right after the section's last content line, so blank or comment lines
    // after it stay below them. For example, "[SO-50]\ntone = 67.0\n\n[AO-91]\n" gets both offsets
    // between the tone line and the blank line.
    const std::size_t at = lastOfSection ? *lastOfSection + 1 : lines.size();
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());

    std::string result;
    for (const std::string& line : lines) result += line;
    return result;
}

std::string signedHz(std::int64_t hz) {
    // Only positive values get a '+': to_string already writes the '-', and zero stays "0".
    return (hz > 0 ? "+" : "") + std::to_string(hz);
}

std::string settingsSummary(const SatelliteSettings& settings) {
    std::vector<std::string> parts;
    // A part is added only when it is away from its default, so settings that are all at their
    // defaults give an empty text.
    if (settings.toneTenthsHz) {
        std::string tone = "TONE " + cat::ctcssText(*settings.toneTenthsHz);
        if (settings.toneMode == ToneMode::Squelch) tone += " SQL";
        if (settings.toneMode == ToneMode::Off) tone += " OFF";
        parts.push_back(tone);
    }
    if (settings.armingToneTenthsHz) {
        // The arming seconds appear only together with an arming tone; a changed arming_seconds
        // without a tone shows nothing.
        parts.push_back("ARM " + cat::ctcssText(*settings.armingToneTenthsHz) + "/" +
                        std::to_string(settings.armingSeconds) + "S");
    }
    if (settings.rxOffsetHz != 0 || settings.txOffsetHz != 0) {
        parts.push_back("RX " + signedHz(settings.rxOffsetHz) + " TX " +
                        signedHz(settings.txOffsetHz));
    }
    // Indexed by the enum's value, so the words must follow the order Both, Uplink, Downlink,
    // None. The empty first word is never used, since Both is left out.
    constexpr const char* kDopplerWords[] = {"", "DOPPLER UPLINK", "DOPPLER DOWNLINK",
                                             "DOPPLER OFF"};
    if (settings.doppler != DopplerLinks::Both) {
        parts.push_back(kDopplerWords[static_cast<int>(settings.doppler)]);
    }
    std::string summary;
    for (const std::string& part : parts) summary += (summary.empty() ? "" : " ") + part;
    return summary;
}

}  // namespace orbctl
