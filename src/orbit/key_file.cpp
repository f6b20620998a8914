/*
 * Reads key files of KEY=VALUE lines grouped in sections. readKeyFileText walks the text line by
 * line, drops a leading UTF-8 byte order mark, blank lines and lines starting with # or ;, opens a
 * new Section at each line starting with [, and fills NAME, NICKNAME, TLE1 and TLE2 from keys
 * compared in upper case. A section goes to addSection only when the next one opens or the text
 * ends, so a set is built only after all its lines are seen. addSection checks both line checksums
 * before parsing, and NAME wins over NICKNAME for the set's name.
 */
#include "orbit/key_file.h"

#include <cctype>
#include <optional>
#include <string>

#include "orbit/text.h"

namespace orbctl::orbit {
namespace {

// lineNumber is the line of the section's [ line, which labels every warning for the section.
struct Section {
    int lineNumber = 0;
    std::string name, nickname, line1, line2;
};

void addSection(TleReadResult& result, const Section& section, std::string_view fileName) {
    // A section with neither TLE line adds no set and no warning; one with a single line goes on
    // to parsing.
    if (section.line1.empty() && section.line2.empty()) return;
    const std::string where = std::string(fileName) + ":" + std::to_string(section.lineNumber);
    for (const std::string* line : {&section.line1, &section.line2}) {
        // A line shorter than 69 characters gets no checksum test here and is left to
        // parseTleLines.
        if (line->size() >= 69 && tleChecksum(*line) != (*line)[68] - '0') {
            result.warnings.push_back(where + ": bad checksum on TLE" + (*line)[0] +
                                      ", set skipped");
            return;
        }
    }
    TleParse parse = parseTleLines(section.line1, section.line2);
    if (!parse.set) {
        result.warnings.push_back(where + ": " + parse.problem + ", set skipped");
        return;
    }
    const std::string& name = !section.name.empty() ? section.name : section.nickname;
    if (!name.empty()) parse.set->name = name;
    result.sets.push_back(std::move(*parse.set));
}

}  // namespace

TleReadResult readKeyFileText(std::string_view text, std::string_view fileName) {
    TleReadResult result;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::optional<Section> section;
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        const std::string_view line = trimBlanks(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[') {
            if (section) addSection(result, *section, fileName);
            section = Section{lineNumber, "", "", "", ""};
            continue;
        }
        const std::size_t equals = line.find('=');
        // Lines before the first section, and lines without =, are ignored.
        if (!section || equals == std::string_view::npos) continue;
        std::string key(trimBlanks(line.substr(0, equals)));
        for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string value(trimBlanks(line.substr(equals + 1)));
        // A repeated key keeps its last value.
        if (key == "NAME") section->name = value;
        if (key == "NICKNAME") section->nickname = value;
        if (key == "TLE1") section->line1 = value;
        if (key == "TLE2") section->line2 = value;
    }
    if (section) addSection(result, *section, fileName);
    return result;
}

}  // namespace orbctl::orbit
