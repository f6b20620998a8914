/*
 * Turns OMM records into TLE sets from three text forms: readOmmCsv pairs a header row with data
 * rows, JsonReader walks one object or an array of flat objects, and readOmmXml scans tags for
 * segment elements. Each reader gathers one record's name/value pairs with the names in upper
 * case. Every record then goes through addRecord, which calls setFromOmmFields and appends either
 * the set or a warning labelled with the file name and the line where the record began, so a bad
 * record does not stop the others. setFromOmmFields looks fields up by name, turns the epoch into
 * a year and day of year, reads the numeric elements and leaves range checks to
 * elementRangeProblem. Only malformed JSON stops reading early.
 */
#include "orbit/omm.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "orbit/text.h"

namespace orbctl::orbit {
namespace {

// JSON nesting deeper than this is no OMM record: reading stops rather than recursing on.
constexpr int kDeepestJson = 16;

// The cast to unsigned char keeps bytes above 127 from reaching std::toupper as negative values.
std::string upperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// Builds the "FILE:LINE: text" form that every warning in this file takes.
std::string recordText(std::string_view fileName, int lineNumber, std::string_view text) {
    return std::string(fileName) + ":" + std::to_string(lineNumber) + ": " + std::string(text);
}

// The fields a record's reader owns; setFromOmmFields takes views of them.
using OwnedFields = std::vector<std::pair<std::string, std::string>>;

// Linear search that returns the first field with exactly this name, or null. Names are compared
// as stored, so callers pass upper case, and with duplicate names the first one wins.
const std::string_view* field(const OmmFields& fields, std::string_view name) {
    for (const auto& [key, value] : fields) {
        if (key == name) return &value;
    }
    return nullptr;
}

// The views point into owned's strings, so owned must outlive the result and stay unchanged while
// it is used.
OmmFields viewsOf(const OwnedFields& owned) {
    OmmFields views;
    views.reserve(owned.size());
    for (const auto& [name, value] : owned) views.emplace_back(name, value);
    return views;
}

// A finite decimal number, with an optional sign and exponent ("0.0003027", "-1.2e-5").
std::optional<double> numberValue(std::string_view text) {
    text = trimBlanks(text);
    // std::from_chars rejects a leading +, so one is dropped here; "++1" still fails below.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0.0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "1.5x" fails. isfinite rejects "inf" and "nan", which
    // from_chars accepts, and an out-of-range value fails through the error code.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// ASCII digits only, with no sign. mostDigits caps the length, and nine digits (at most 999999999)
// fit in an int. For example, " 042" gives 42.
std::optional<int> digitsValue(std::string_view text, std::size_t mostDigits) {
    text = trimBlanks(text);
    if (text.empty() || text.size() > mostDigits ||
        !std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        return std::nullopt;
    }
    int value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    return value;
}

bool isLeapYear(int year) {
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// "YYYY-MM-DDTHH:MM:SS[.ffffff][Z]" or "YYYY-DDDTHH:MM:SS[.ffffff][Z]": the year and the day
// of the year counted from 1.0 at its first midnight.
std::optional<std::pair<int, double>> epochValue(std::string_view text) {
    text = trimBlanks(text);
    // Only a trailing Z is dropped. A suffix such as "+00:00" stays on the seconds, and
    // numberValue then rejects them.
    if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) text.remove_suffix(1);
    // A space is accepted between date and time as well as T or t.
    const std::size_t t = text.find_first_of("Tt ");
    if (t == std::string_view::npos) return std::nullopt;
    const std::string_view date = text.substr(0, t);
    const std::string_view time = text.substr(t + 1);
    // A date 8 characters long is read as YYYY-DDD and one 10 long as YYYY-MM-DD; any other length
    // fails.
    if (date.size() < 8 || date[4] != '-') return std::nullopt;
    const auto year = digitsValue(date.substr(0, 4), 4);
    if (!year) return std::nullopt;
    int dayOfYear = 0;
    if (date.size() == 8) {
        const auto day = digitsValue(date.substr(5), 3);
        // The ordinal day may be 366 only in a leap year.
        if (!day || *day < 1 || *day > (isLeapYear(*year) ? 366 : 365)) return std::nullopt;
        dayOfYear = *day;
    } else {
        if (date.size() != 10 || date[7] != '-') return std::nullopt;
        const auto month = digitsValue(date.substr(5, 2), 2);
        const auto day = digitsValue(date.substr(8, 2), 2);
        static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (!month || !day || *month < 1 || *month > 12) return std::nullopt;
        const int monthLength =
            kDaysInMonth[*month - 1] + (*month == 2 && isLeapYear(*year) ? 1 : 0);
        if (*day < 1 || *day > monthLength) return std::nullopt;
        // Adds the lengths of the months before this one. For 2024-03-05 it adds 31 and 29, then
        // 5, giving day 65.
        for (int m = 1; m < *month; ++m) {
            dayOfYear += kDaysInMonth[m - 1] + (m == 2 && isLeapYear(*year) ? 1 : 0);
        }
        dayOfYear += *day;
    }
    // The time must start HH:MM: with the colons in place; whatever follows is the seconds.
    if (time.size() < 8 || time[2] != ':' || time[5] != ':') return std::nullopt;
    const auto hours = digitsValue(time.substr(0, 2), 2);
    const auto minutes = digitsValue(time.substr(3, 2), 2);
    const std::string_view secondsText = time.substr(6);
    // The seconds must start with a digit, which rules out a sign that numberValue would accept.
    // time.size() >= 8 guarantees secondsText is not empty.
    if (!std::isdigit(static_cast<unsigned char>(secondsText.front()))) return std::nullopt;
    const auto seconds = numberValue(secondsText);
    // Seconds up to but not including 61 leave room for a leap second.
    if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds < 0.0 ||
        *seconds >= 61.0) {
        return std::nullopt;
    }
    const double secondOfDay = *hours * 3600.0 + *minutes * 60.0 + *seconds;
    // For example, 2024-03-05T12:00:00 gives {2024, 65.5}, since day 1.0 is January 1 at midnight.
    return std::pair<int, double>{*year, dayOfYear + secondOfDay / 86400.0};
}

// Declared first so that the OwnedFields overload can forward to the view overload.
void addRecord(TleReadResult& result, const OmmFields& fields, std::string_view fileName,
               int lineNumber);
// The views built here live only for the call, which is enough because setFromOmmFields copies
// into the set the text it keeps (name and designator).
void addRecord(TleReadResult& result, const OwnedFields& fields, std::string_view fileName,
               int lineNumber) {
    addRecord(result, viewsOf(fields), fileName, lineNumber);
}
void addRecord(TleReadResult& result, const OmmFields& fields, std::string_view fileName,
               int lineNumber) {
    // A failed record adds its problem text as a warning and never stops the reader.
    TleParse parse = setFromOmmFields(fields);
    if (parse.set) {
        result.sets.push_back(std::move(*parse.set));
    } else {
        result.warnings.push_back(
            recordText(fileName, lineNumber, parse.problem + ", record skipped"));
    }
}

// CSV: fields separated by commas, a field in double quotes may hold commas and doubled
// quotes. Gives the fields of the line that begins at text, and moves text and the line count
// past its end (a quoted field may run over line ends).
std::vector<std::string> csvRow(std::string_view& text, int& lineNumber) {
    // Starts with one empty field, so an empty line gives a single empty field, which callers
    // treat as a blank row.
    std::vector<std::string> row(1);
    bool quoted = false;
    std::size_t k = 0;
    for (; k < text.size(); ++k) {
        const char c = text[k];
        if (quoted) {
            // Inside quotes, a doubled quote stands for one quote character.
            if (c == '"' && k + 1 < text.size() && text[k + 1] == '"') {
                row.back() += '"';
                ++k;
            } else if (c == '"') {
                // A closing quote only ends quoting; characters after it and before the next comma
                // still join the same field.
                quoted = false;
            } else {
                // A line end inside quotes is kept in the field and counted, so later warnings
                // keep their line numbers.
                if (c == '\n') ++lineNumber;
                row.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.emplace_back();
        } else if (c == '\n') {
            break;
        } else if (c != '\r') {
            row.back() += c;
        }
    }
    // k + 1 steps past the newline; min keeps the step in range when the text ends without one.
    text.remove_prefix(std::min(text.size(), k + 1));
    // Counts the line that the row ended on.
    ++lineNumber;
    return row;
}

// A small JSON reader for arrays of flat objects: it keeps each object's members whose
// values are strings, numbers, true, false or null, and skips nested values.
class JsonReader {
  public:
    // Holds views of text and fileName and a reference to result, so all three must outlive
    // read().
    JsonReader(std::string_view text, std::string_view fileName, TleReadResult& result)
        : text_(text), fileName_(fileName), result_(result) {}

    // Accepts a single object or an array. Array elements that are not objects are skipped without
    // a warning, and each object goes through readRecord.
    void read() {
        skipBlanks();
        if (peek() == '{') {
            readRecord();
        } else if (take('[')) {
            skipBlanks();
            if (!take(']')) {
                for (;;) {
                    skipBlanks();
                    if (peek() == '{') {
                        readRecord();
                    } else {
                        skipValue(1);
                    }
                    // A failure anywhere ends the whole read after its one warning; records added
                    // before it stay in result.
                    if (failed_) break;
                    skipBlanks();
                    if (take(']')) break;
                    if (!take(',')) fail("expected , or ]");
                    if (failed_) break;
                }
            }
        } else {
            fail("expected [ or {");
        }
        if (!failed_) {
            skipBlanks();
            // Only blank space may follow the top-level value.
            if (at_ < text_.size()) fail("text after the end of the JSON value");
        }
    }

  private:
    // '\0' stands for the end of the text.
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    bool take(char c) {
        // The at_ test keeps take('\0') from consuming anything past the end, where peek also
        // returns '\0'.
        if (peek() != c || at_ >= text_.size()) return false;
        ++at_;
        return true;
    }
    void skipBlanks() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) {
            // Line ends are counted only here; readString rejects a raw line end, so none goes
            // uncounted.
            if (text_[at_] == '\n') ++line_;
            ++at_;
        }
    }
    // Only the first failure is reported. Later calls do nothing, and callers test failed_ to
    // unwind.
    void fail(std::string_view what) {
        if (failed_) return;
        failed_ = true;
        result_.warnings.push_back(recordText(
            fileName_, line_, "not valid JSON (" + std::string(what) + "), reading stopped"));
    }

    void readRecord() {
        // The line of the record's {, since the caller has already skipped the blanks before it.
        const int startLine = line_;
        OwnedFields fields;
        take('{');
        skipBlanks();
        if (!take('}')) {
            for (;;) {
                skipBlanks();
                std::optional<std::string> name = readString();
                // Returning on a failure drops the record, and nothing of it is added.
                if (!name) return fail("expected a member name");
                skipBlanks();
                if (!take(':')) return fail("expected :");
                skipBlanks();
                std::optional<std::string> value = readScalar();
                if (failed_) return;
                if (value) {
                    // Member names are upper-cased to match OMM field names; values keep their
                    // case.
                    fields.emplace_back(upperCase(*name), std::move(*value));
                } else {
                    // Nested objects and arrays are skipped at depth 2, with the enclosing array
                    // and this object as the outer levels.
                    skipValue(2);
                    if (failed_) return;
                }
                skipBlanks();
                if (take('}')) break;
                if (!take(',')) return fail("expected , or }");
            }
        }
        // A record is added only once its closing } is reached.
        addRecord(result_, fields, fileName_, startLine);
    }

    // A string, with its escapes: \uXXXX outside ASCII becomes '?', names never need more.
    std::optional<std::string> readString() {
        // Returns nothing when not at a quote, so callers can report a missing name.
        if (!take('"')) return std::nullopt;
        std::string value;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return value;
            // A raw line end ends the string as unterminated.
            if (c == '\n') return std::nullopt;
            if (c != '\\') {
                value += c;
                continue;
            }
            if (at_ >= text_.size()) return std::nullopt;
            const char e = text_[at_++];
            switch (e) {
                case 'n':
                    value += '\n';
                    break;
                case 't':
                    value += '\t';
                    break;
                case 'r':
                    value += '\r';
                    break;
                case 'b':
                    value += '\b';
                    break;
                case 'f':
                    value += '\f';
                    break;
                case 'u': {
                    if (at_ + 4 > text_.size()) return std::nullopt;
                    unsigned code = 0;
                    auto [end, error] =
                        std::from_chars(text_.data() + at_, text_.data() + at_ + 4, code, 16);
                    if (error != std::errc() || end != text_.data() + at_ + 4) return std::nullopt;
                    at_ += 4;
                    // A surrogate pair gives two '?' characters.
                    value += code < 0x80 ? static_cast<char>(code) : '?';
                    break;
                }
                default:
                    value += e;
                    break;
            }
        }
        return std::nullopt;
    }

    // A string, number, true, false or null as text ("" for null); nothing (and no input
    // taken) for an object or an array.
    std::optional<std::string> readScalar() {
        const char c = peek();
        // Nothing is consumed here, so skipValue can still read the object or array that follows.
        if (c == '{' || c == '[') return std::nullopt;
        if (c == '"') {
            std::optional<std::string> value = readString();
            // The warning is raised here. The empty string returned lets callers go on to their
            // failed_ check.
            if (!value) fail("unterminated string");
            return value ? value : std::string();
        }
        const std::size_t start = at_;
        // Scans a run of letters, digits, '.', '-' and '+', then classifies it as null, true,
        // false or a number that numberValue accepts.
        while (at_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '.' ||
                text_[at_] == '-' || text_[at_] == '+')) {
            ++at_;
        }
        const std::string_view word = text_.substr(start, at_ - start);
        // null becomes an empty value, which setFromOmmFields treats like an absent element.
        if (word == "null") return std::string();
        if (word == "true" || word == "false") return std::string(word);
        // A bare word such as nan or abc fails here.
        if (word.empty() || !numberValue(word)) {
            fail("expected a value");
            return std::string();
        }
        return std::string(word);
    }

    void skipValue(int depth) {
        // The depth limit stops reading before recursion gets deep, instead of running on through
        // nested input.
        if (depth > kDeepestJson) return fail("nested too deep");
        skipBlanks();
        const char open = peek();
        if (open != '{' && open != '[') {
            // A scalar is read and dropped; readScalar raises any failure.
            readScalar();
            return;
        }
        const char close = open == '{' ? '}' : ']';
        // Steps past the opening bracket that peek saw.
        ++at_;
        skipBlanks();
        if (take(close)) return;
        for (;;) {
            skipBlanks();
            if (open == '{') {
                // Object members inside skipped values need valid names too.
                if (!readString()) return fail("expected a member name");
                skipBlanks();
                if (!take(':')) return fail("expected :");
            }
            skipValue(depth + 1);
            if (failed_) return;
            skipBlanks();
            if (take(close)) return;
            if (!take(',')) return fail("expected a comma");
        }
    }

    std::string_view text_;
    std::string_view fileName_;
    TleReadResult& result_;
    // at_ is the index of the next character to read. line_ counts from 1 and labels records and
    // failures.
    std::size_t at_ = 0;
    int line_ = 1;
    bool failed_ = false;
};

// Replaces the five predefined entities and keeps any other &, numeric references included, as
// written; the result is trimmed.
std::string xmlText(std::string_view raw) {
    std::string text;
    for (std::size_t k = 0; k < raw.size(); ++k) {
        if (raw[k] != '&') {
            text += raw[k];
            continue;
        }
        static constexpr std::pair<std::string_view, char> kEntities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        bool known = false;
        for (const auto& [entity, c] : kEntities) {
            if (raw.substr(k, entity.size()) == entity) {
                text += c;
                // Moves k to the entity's last character, and the loop's ++k steps past it.
                k += entity.size() - 1;
                known = true;
                break;
            }
        }
        if (!known) text += '&';
    }
    return std::string(trimBlanks(text));
}

// The local part of a tag's name ("ndm:EPOCH" is EPOCH).
std::string_view tagName(std::string_view tag) {
    // Cuts the name at the first blank, / or >, which drops attributes and a self-closing /, then
    // keeps what follows the last colon.
    const std::size_t end = tag.find_first_of(" \t\r\n/>");
    tag = tag.substr(0, end);
    const std::size_t colon = tag.rfind(':');
    return colon == std::string_view::npos ? tag : tag.substr(colon + 1);
}

}  // namespace

TleParse setFromOmmFields(const OmmFields& fields) {
    TleSet set;
    const std::string_view* epoch = field(fields, "EPOCH");
    const std::string_view* catalog = field(fields, "NORAD_CAT_ID");
    // Checks run in a fixed order and the first problem is returned, so a record without both
    // EPOCH and NORAD_CAT_ID reports only EPOCH.
    if (epoch == nullptr) return {std::nullopt, "EPOCH is missing"};
    if (catalog == nullptr) return {std::nullopt, "NORAD_CAT_ID is missing"};
    const auto when = epochValue(*epoch);
    if (!when) return {std::nullopt, "EPOCH is not a date and time"};
    // Up to nine digits with no sign.
    const auto number = digitsValue(*catalog, 9);
    if (!number) return {std::nullopt, "NORAD_CAT_ID is not a catalogue number"};
    set.catalogNumber = *number;
    set.epochYear = when->first;
    set.epochDayOfYear = when->second;

    struct Element {
        const char* name;
        double* value;
        bool required;
    };
    // A required element fails when absent or blank. An optional one then keeps the value that the
    // default-constructed set already holds.
    const Element elements[] = {
        {"MEAN_MOTION", &set.meanMotionRevPerDay, true},
        {"ECCENTRICITY", &set.eccentricity, true},
        {"INCLINATION", &set.inclinationDeg, true},
        {"RA_OF_ASC_NODE", &set.raanDeg, true},
        {"ARG_OF_PERICENTER", &set.argPerigeeDeg, true},
        {"MEAN_ANOMALY", &set.meanAnomalyDeg, true},
        {"BSTAR", &set.bstarPerEarthRadii, false},
        {"MEAN_MOTION_DOT", &set.meanMotionDotRevPerDay2, false},
        {"MEAN_MOTION_DDOT", &set.meanMotionDdotRevPerDay3, false},
    };
    for (const Element& element : elements) {
        const std::string_view* text = field(fields, element.name);
        if (text == nullptr || trimBlanks(*text).empty()) {
            if (element.required) return {std::nullopt, std::string(element.name) + " is missing"};
            continue;
        }
        const auto value = numberValue(*text);
        if (!value) return {std::nullopt, std::string(element.name) + " is not a number"};
        *element.value = *value;
    }
    // A blank EPHEMERIS_TYPE is left as the set holds it; otherwise it must be a single digit.
    if (const std::string_view* type = field(fields, "EPHEMERIS_TYPE");
        type != nullptr && !trimBlanks(*type).empty()) {
        const auto value = digitsValue(*type, 1);
        if (!value) return {std::nullopt, "EPHEMERIS_TYPE is not a digit"};
        set.ephemerisType = *value;
    }
    if (const std::string_view* id = field(fields, "OBJECT_ID")) {
        set.internationalDesignator = std::string(trimBlanks(*id));
    }
    // The classification counts only when the untrimmed value is exactly one character.
    if (const std::string_view* kind = field(fields, "CLASSIFICATION_TYPE");
        kind && kind->size() == 1) {
        set.classification = kind->front();
    }
    if (const std::string_view* n = field(fields, "ELEMENT_SET_NO")) {
        // An unreadable or over-long element set number or revolution number becomes 0 instead of
        // failing the record.
        set.elementSetNumber = digitsValue(*n, 9).value_or(0);
    }
    if (const std::string_view* n = field(fields, "REV_AT_EPOCH")) {
        set.revolutionNumber = digitsValue(*n, 9).value_or(0);
    }
    const std::string_view* name = field(fields, "OBJECT_NAME");
    // A blank or absent OBJECT_NAME falls back to the catalogue number as text, so 25544 gives
    // "25544".
    set.name = name != nullptr && !trimBlanks(*name).empty() ? std::string(trimBlanks(*name))
                                                             : std::to_string(set.catalogNumber);
    // Range checks are left to elementRangeProblem, and a nonempty message rejects the set.
    if (std::string problem = elementRangeProblem(set); !problem.empty()) {
        return {std::nullopt, problem};
    }
    return {set, ""};
}

TleReadResult readOmmCsv(std::string_view text, std::string_view fileName) {
    TleReadResult result;
    // A UTF-8 byte order mark would otherwise stick to the first header name.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    int lineNumber = 1;
    std::vector<std::string> header;
    // The header is the first row that is not blank. Header names are trimmed and upper-cased so
    // that field() lookups match them.
    while (!text.empty() && header.empty()) {
        std::vector<std::string> row = csvRow(text, lineNumber);
        if (row.size() == 1 && trimBlanks(row.front()).empty()) continue;
        for (const std::string& name : row) header.push_back(upperCase(trimBlanks(name)));
    }
    std::vector<std::string> quotedRow;
    std::vector<std::string_view> row;
    OmmFields fields;
    while (!text.empty()) {
        const int recordLine = lineNumber;
        // A line without any quote is split at its commas in place, as views into text. A line
        // with a quote is read by csvRow instead, since its fields may hold commas and line ends.
        std::string_view line = text.substr(0, text.find('\n'));
        row.clear();
        if (line.find('"') == std::string_view::npos) {
            // Most records quote nothing: their fields are views of the text.
            text.remove_prefix(std::min(text.size(), line.size() + 1));
            ++lineNumber;
            // Drops the \r of a CRLF ending so the last field does not carry it.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            for (;;) {
                const std::size_t comma = line.find(',');
                row.push_back(line.substr(0, comma));
                if (comma == std::string_view::npos) break;
                line.remove_prefix(comma + 1);
            }
        } else {
            quotedRow = csvRow(text, lineNumber);
            // row views quotedRow's strings, which stay valid until the next quoted record
            // replaces them, after this row's record has been added.
            row.assign(quotedRow.begin(), quotedRow.end());
        }
        // A blank line is skipped without a warning.
        if (row.size() == 1 && trimBlanks(row.front()).empty()) continue;
        // A row whose field count differs from the header's is skipped, e.g. 17 fields under an
        // 18-name header.
        if (row.size() != header.size()) {
            result.warnings.push_back(
                recordText(fileName, recordLine,
                           std::to_string(row.size()) + " fields where the header names " +
                               std::to_string(header.size()) + ", record skipped"));
            continue;
        }
        fields.clear();
        // Pairs each header name with the row's value at the same position. Values are not trimmed
        // here; setFromOmmFields trims those it reads.
        for (std::size_t k = 0; k < row.size(); ++k) fields.emplace_back(header[k], row[k]);
        addRecord(result, fields, fileName, recordLine);
    }
    return result;
}

TleReadResult readOmmJson(std::string_view text, std::string_view fileName) {
    TleReadResult result;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    JsonReader(text, fileName, result).read();
    return result;
}

TleReadResult readOmmXml(std::string_view text, std::string_view fileName) {
    TleReadResult result;
    // record exists only between a segment start tag and its end tag. Other tags outside a segment
    // are scanned but add nothing.
    std::optional<OwnedFields> record;
    int recordLine = 0;
    int lineNumber = 1;
    std::size_t at = 0;
    // lastOpen names the latest start tag not yet followed by another tag. A value is taken only
    // when an end tag matches it, so only leaf elements become fields.
    std::string_view lastOpen;
    std::size_t textStart = 0;
    // Counts the line ends between at and to, so lineNumber stays the line of at; to is never
    // before at.
    auto advanceTo = [&](std::size_t to) {
        lineNumber += static_cast<int>(std::count(text.begin() + static_cast<long>(at),
                                                  text.begin() + static_cast<long>(to), '\n'));
        at = to;
    };
    while (at < text.size()) {
        const std::size_t open = text.find('<', at);
        if (open == std::string_view::npos) break;
        advanceTo(open);
        std::string_view rest = text.substr(open);
        std::string_view closer = ">";
        // Comments, processing instructions and CDATA end at their own closers, so a > inside them
        // does not end the tag.
        if (rest.starts_with("<!--")) closer = "-->";
        if (rest.starts_with("<?")) closer = "?>";
        if (rest.starts_with("<![CDATA[")) closer = "]]>";
        const std::size_t close = text.find(closer, open + 1);
        // An unterminated tag ends the scan, and a segment still open is reported below.
        if (close == std::string_view::npos) break;
        const std::string_view tag = text.substr(open + 1, close - open - 1);
        const std::size_t after = close + closer.size();
        if (closer == ">" && !tag.empty() && tag.front() == '/') {
            const std::string_view name = tagName(tag.substr(1));
            // The end of a segment adds its record. Any other end tag adds a field only when it
            // closes the latest start tag.
            if (name == "segment" && record) {
                addRecord(result, *record, fileName, recordLine);
                record.reset();
            } else if (record && name == lastOpen) {
                record->emplace_back(upperCase(name),
                                     xmlText(text.substr(textStart, open - textStart)));
            }
            // Clearing lastOpen keeps an outer element's end tag from taking in its children's
            // text.
            lastOpen = {};
        } else if (closer == ">" && !tag.empty() && tag.front() != '!') {
            const std::string_view name = tagName(tag);
            if (name == "segment") {
                // A segment that opens while another is still open discards the open one with a
                // warning.
                if (record) {
                    result.warnings.push_back(
                        recordText(fileName, recordLine, "segment without its end, skipped"));
                }
                record.emplace();
                recordLine = lineNumber;
            }
            // A self-closing tag such as <X/> gives no field.
            lastOpen = tag.back() == '/' ? std::string_view() : name;
            textStart = after;
        }
        advanceTo(after);
    }
    // A segment left open at the end of the text is skipped with a warning.
    if (record) {
        result.warnings.push_back(
            recordText(fileName, recordLine, "segment without its end, skipped"));
    }
    return result;
}

}  // namespace orbctl::orbit
