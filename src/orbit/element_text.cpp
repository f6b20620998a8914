/*
 * Decides from the leading characters whether element text is TLE, OMM as CSV, JSON or XML, or a
 * key file. It then hands the text to that reader and stamps every resulting set with the file
 * name.
 */
#include "orbit/element_text.h"

#include <cctype>

#include "orbit/key_file.h"
#include "orbit/omm.h"
#include "orbit/text.h"

namespace orbctl::orbit {

ElementFormat detectElementFormat(std::string_view text) {
    // The three-byte prefix is skipped so that it does not hide the character that decides the
    // format.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    text = trimBlanks(text);
    if (text.empty()) return ElementFormat::Tle;
    if (text.front() == '{') return ElementFormat::OmmJson;
    if (text.front() == '<') return ElementFormat::OmmXml;
    // A leading bracket opens either a JSON array or a key-file section: "[{" and "[]" count as
    // JSON, and "[SAT1]" counts as a key file.
    if (text.front() == '[') {
        const std::string_view after = trimBlanks(text.substr(1));
        const bool json = after.empty() || after.front() == '{' || after.front() == ']';
        return json ? ElementFormat::OmmJson : ElementFormat::KeyFile;
    }
    // Only the first line is checked. A comma together with one of the two OMM column names marks
    // a CSV header; anything else falls back to TLE.
    const std::string_view firstLine = text.substr(0, text.find('\n'));
    if (firstLine.find(',') != std::string_view::npos &&
        (firstLine.find("NORAD_CAT_ID") != std::string_view::npos ||
         firstLine.find("OBJECT_NAME") != std::string_view::npos)) {
        return ElementFormat::OmmCsv;
    }
    return ElementFormat::Tle;
}

TleReadResult readElementText(std::string_view text, std::string_view fileName) {
    TleReadResult read;
    switch (detectElementFormat(text)) {
        case ElementFormat::Tle:
            read = readTleText(text, fileName);
            break;
        case ElementFormat::OmmCsv:
            read = readOmmCsv(text, fileName);
            break;
        case ElementFormat::OmmJson:
            read = readOmmJson(text, fileName);
            break;
        case ElementFormat::OmmXml:
            read = readOmmXml(text, fileName);
            break;
        case ElementFormat::KeyFile:
            read = readKeyFileText(text, fileName);
            break;
    }
    for (TleSet& set : read.sets) set.source = std::string(fileName);
    return read;
}

}  // namespace orbctl::orbit
