#include "orbit/tle.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>

#include "orbit/orbit_time.h"
#include "orbit/text.h"

namespace orbctl::orbit {
namespace {

// Columns per element line: 68 data columns plus the checksum digit in column 69.
constexpr std::size_t kLineLength = 69;
constexpr double kSecondsPerDay = 86400.0;
// Ages in days after which predictions drift by minutes, and after which they are useless.
constexpr double kNearEarthDriftDays = 14.0;
constexpr double kNearEarthTooOldDays = 60.0;
constexpr double kDeepSpaceDriftDays = 30.0;
constexpr double kDeepSpaceTooOldDays = 180.0;
// The Alpha-5 letters for the leading digits 10 to 33 (I and O look like 1 and 0).
constexpr std::string_view kAlpha5Letters = "ABCDEFGHJKLMNPQRSTUVWXYZ";
// Z9999, the largest number the Alpha-5 letters can write; alpha5Text prints anything above it as
// plain digits.
constexpr int kLargestAlpha5Number = 339999;
constexpr double kMinutesPerDay = 1440.0;

// Lower-cases byte by byte for the case-free name comparisons; the unsigned char cast keeps
// tolower defined for bytes above 127.
std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Columns first..last of a line, 1-based and inclusive, as the format numbers them.
std::string_view columns(std::string_view line, std::size_t first, std::size_t last) {
    // Converts to a 0-based offset, so columns(line, 3, 7) is substr(2, 5). Callers must pass
    // lines long enough, since substr throws when the start lies past the end.
    return line.substr(first - 1, last - first + 1);
}

// A decimal number with optional sign and blanks around it (" .00000023", "-.00000084",
// "+.5", "98.4283"); nothing for anything else.
std::optional<double> decimalField(std::string_view field) {
    field = trimBlanks(field);
    bool negative = false;
    // Signs are stripped here because from_chars takes a leading minus but not a plus; the check
    // below then refuses a second sign such as "--5" or "-+5".
    if (!field.empty() && (field.front() == '+' || field.front() == '-')) {
        negative = field.front() == '-';
        field.remove_prefix(1);
    }
    if (field.empty() || field.front() == '-' || field.front() == '+') return std::nullopt;
    double value = 0.0;
    auto [end, error] =
        std::from_chars(field.data(), field.data() + field.size(), value, std::chars_format::fixed);
    // The whole trimmed field must be consumed, so "1.5x" or "1 5" gives nothing rather than a
    // partial number.
    if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    // from_chars reads "nan" and "inf" in any format: no element is either.
    if (!std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

// An integer field with blanks around it; empty text, a plus sign or trailing characters give
// nothing.
std::optional<int> wholeField(std::string_view field) {
    field = trimBlanks(field);
    if (field.empty()) return std::nullopt;
    int value = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

// The implied-decimal exponent form: sign, five digits with the point before them, exponent
// sign and digit (" 12345-3" is 0.12345e-3, "-11606-4" is -0.11606e-4, " 00000+0" is 0).
std::optional<double> exponentField(std::string_view field) {
    // The sign column may be blank, and some publishers leave an unused field blank.
    field = trimBlanks(field);
    if (field.empty()) return 0.0;
    bool negative = false;
    if (field.front() == '+' || field.front() == '-') {
        negative = field.front() == '-';
        field.remove_prefix(1);
    }
    // Needs at least one mantissa digit plus the exponent sign and digit.
    if (field.size() < 3) return std::nullopt;
    const char exponentSign = field[field.size() - 2];
    const char exponentDigit = field.back();
    std::string_view mantissa = field.substr(0, field.size() - 2);
    if (!std::isdigit(static_cast<unsigned char>(exponentDigit))) return std::nullopt;
    // A blank exponent sign counts as plus; it can only sit inside the field, since both ends were
    // trimmed.
    if (exponentSign != '+' && exponentSign != '-' && exponentSign != ' ') return std::nullopt;
    if (mantissa.empty() || !std::all_of(mantissa.begin(), mantissa.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        })) {
        return std::nullopt;
    }
    double value = 0.0;
    // For " 12345-3" the mantissa 12345 divided by 10^5 is 0.12345, and exponent -3 makes it
    // 0.00012345.
    for (char c : mantissa) value = value * 10.0 + (c - '0');
    value /= std::pow(10.0, static_cast<double>(mantissa.size()));
    const int exponent = (exponentSign == '-' ? -1 : 1) * (exponentDigit - '0');
    value *= std::pow(10.0, exponent);
    return negative ? -value : value;
}

// The eccentricity's seven digits with the decimal point before them.
std::optional<double> impliedPointField(std::string_view field) {
    // Digits only, so a sign or point is refused; "0001234" becomes ".0001234", which decimalField
    // reads as 0.0001234.
    field = trimBlanks(field);
    if (field.empty() || !std::all_of(field.begin(), field.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        })) {
        return std::nullopt;
    }
    return decimalField(std::string(".") + std::string(field));
}

// Warnings take the form "FILE:LINE: text".
std::string lineText(std::string_view fileName, int lineNumber, std::string_view text) {
    return std::string(fileName) + ":" + std::to_string(lineNumber) + ": " + std::string(text);
}

// Column 1 holds the line number and column 2 a blank; leading blanks are not skipped, so an
// indented line does not count.
bool isElementLine(std::string_view line, char number) {
    return line.size() >= 2 && line[0] == number && line[1] == ' ';
}

}  // namespace

double TleSet::epochUnixTimeS() const {
    return unixTimeFromYearDay(epochYear, epochDayOfYear);
}

MeanElements TleSet::meanElements() const {
    constexpr double kRadPerDeg = std::numbers::pi / 180.0;
    MeanElements elements;
    elements.epochDaysSince1950 = daysSince1950FromUnix(epochUnixTimeS());
    elements.bstarPerEarthRadii = bstarPerEarthRadii;
    elements.eccentricity = eccentricity;
    // Angles come from the file in degrees and are converted here; eccentricity and B* pass
    // through unchanged.
    elements.inclinationRad = inclinationDeg * kRadPerDeg;
    elements.raanRad = raanDeg * kRadPerDeg;
    elements.argPerigeeRad = argPerigeeDeg * kRadPerDeg;
    elements.meanAnomalyRad = meanAnomalyDeg * kRadPerDeg;
    // Revolutions per day to radians per minute: 15.5 rev/day is 15.5 × 2π / 1440, about 0.06763
    // rad/min.
    elements.meanMotionRadPerMin = meanMotionRevPerDay * 2.0 * std::numbers::pi / kMinutesPerDay;
    return elements;
}

std::optional<int> alpha5Number(std::string_view field) {
    field = trimBlanks(field);
    if (field.empty() || field.size() > 5) return std::nullopt;
    int leading = 0;
    // Upper-cased first, so "a0000" reads as 100000 too.
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(field.front())));
    if (const std::size_t letter = kAlpha5Letters.find(first); letter != std::string_view::npos) {
        // The letter form needs exactly one letter and four digits, so "A123" is refused.
        if (field.size() != 5) return std::nullopt;
        // The letter's index plus 10 gives the leading two digits: A is 10, and Z, at index 23, is
        // 33.
        leading = static_cast<int>(letter) + 10;
        field.remove_prefix(1);
    }
    if (!std::all_of(field.begin(), field.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        return std::nullopt;
    }
    int value = 0;
    for (char c : field) value = value * 10 + (c - '0');
    // "B1234" gives 11 × 10000 + 1234 = 111234; a plain "25544" has leading 0 and gives 25544.
    return leading * 10000 + value;
}

std::string alpha5Text(int catalogNumber) {
    if (catalogNumber < 0 || catalogNumber > kLargestAlpha5Number) {
        return std::to_string(catalogNumber);
    }
    if (catalogNumber < 100000) {
        const std::string digits = std::to_string(catalogNumber);
        // Pads to five columns: 42 gives "00042".
        return std::string(5 - digits.size(), '0') + digits;
    }
    // 123456 gives index 12 - 10 = 2, letter C, and "C3456"; the remainder is padded to four
    // digits, so 100000 gives "A0000".
    const char letter = kAlpha5Letters[static_cast<std::size_t>(catalogNumber / 10000 - 10)];
    std::string digits = std::to_string(catalogNumber % 10000);
    return letter + std::string(4 - digits.size(), '0') + digits;
}

std::string elementRangeProblem(const TleSet& set) {
    auto within = [](double value, double low, double high) {
        return std::isfinite(value) && value >= low && value <= high;
    };
    if (set.catalogNumber < 0 || set.catalogNumber > 999999999) {
        return "catalogue number out of range";
    }
    // Matches the two-digit year window of parseTleLines: 57 maps to 1957 and 56 to 2056.
    if (set.epochYear < 1957 || set.epochYear > 2056) return "epoch year out of range";
    // Written as a negated range test so that a NaN, which fails every comparison, is reported
    // too.
    if (!(set.epochDayOfYear >= 1.0 && set.epochDayOfYear < 367.0)) {
        return "epoch day of year out of range (1 to 366.99999999)";
    }
    if (!within(set.inclinationDeg, 0.0, 180.0)) return "inclination out of range (0 to 180)";
    if (!within(set.raanDeg, 0.0, 360.0)) return "right ascension of the node out of range";
    if (!(set.eccentricity >= 0.0 && set.eccentricity < 1.0)) {
        return "eccentricity out of range (0 to below 1)";
    }
    if (!within(set.argPerigeeDeg, 0.0, 360.0)) return "argument of perigee out of range";
    if (!within(set.meanAnomalyDeg, 0.0, 360.0)) return "mean anomaly out of range";
    // The positive test refuses zero, negatives and NaN; the finiteness test catches infinity,
    // which would pass as positive.
    if (!(set.meanMotionRevPerDay > 0.0) || !std::isfinite(set.meanMotionRevPerDay)) {
        return "mean motion is not positive";
    }
    if (!std::isfinite(set.meanMotionDotRevPerDay2) ||
        !std::isfinite(set.meanMotionDdotRevPerDay3) || !std::isfinite(set.bstarPerEarthRadii)) {
        return "drag terms are not numbers";
    }
    // Empty text means every check passed.
    return "";
}

int tleChecksum(std::string_view line) {
    int sum = 0;
    // Only columns 1-68 count, so on a full line the checksum in column 69 is left out; a shorter
    // line sums what it has.
    for (char c : line.substr(0, std::min<std::size_t>(line.size(), kLineLength - 1))) {
        if (std::isdigit(static_cast<unsigned char>(c))) sum += c - '0';
        if (c == '-') sum += 1;
    }
    return sum % 10;
}

TleParse parseTleLines(std::string_view line1, std::string_view line2) {
    TleParse parse;
    // The line-number checks run first for the clearer reason; the length checks then keep every
    // column read below inside its line.
    if (!isElementLine(line1, '1')) return {std::nullopt, "line 1 does not start with \"1 \""};
    if (!isElementLine(line2, '2')) return {std::nullopt, "line 2 does not start with \"2 \""};
    if (line1.size() < kLineLength) return {std::nullopt, "line 1 is short"};
    if (line2.size() < kLineLength) return {std::nullopt, "line 2 is short"};

    TleSet set;
    const auto catalog1 = alpha5Number(columns(line1, 3, 7));
    const auto catalog2 = alpha5Number(columns(line2, 3, 7));
    if (!catalog1 || !catalog2) return {std::nullopt, "catalogue number is not a number"};
    // Both lines carry the catalogue number, so a mismatch means the two lines come from different
    // sets.
    if (*catalog1 != *catalog2) return {std::nullopt, "catalogue numbers of lines 1 and 2 differ"};
    set.catalogNumber = *catalog1;
    set.classification = line1[7];
    set.internationalDesignator = std::string(trimBlanks(columns(line1, 10, 17)));

    const auto year = wholeField(columns(line1, 19, 20));
    // All fields are read before any is tested; the first failing group below decides the reason
    // given.
    const auto day = decimalField(columns(line1, 21, 32));
    const auto nDot = decimalField(columns(line1, 34, 43));
    const auto nDdot = exponentField(columns(line1, 45, 52));
    const auto bstar = exponentField(columns(line1, 54, 61));
    const auto inclination = decimalField(columns(line2, 9, 16));
    const auto raan = decimalField(columns(line2, 18, 25));
    const auto eccentricity = impliedPointField(columns(line2, 27, 33));
    const auto perigee = decimalField(columns(line2, 35, 42));
    const auto anomaly = decimalField(columns(line2, 44, 51));
    const auto motion = decimalField(columns(line2, 53, 63));
    // Two columns cannot exceed 99, but a sign can make them negative, as in "-1", which this
    // refuses.
    if (!year || *year < 0 || *year > 99 || !day) return {std::nullopt, "epoch is not a number"};
    if (!nDot || !nDdot || !bstar) return {std::nullopt, "drag terms are not numbers"};
    if (!inclination || !raan || !eccentricity || !perigee || !anomaly || !motion) {
        return {std::nullopt, "an element of line 2 is not a number"};
    }
    // Years 57-99 become 1957-1999 and 00-56 become 2000-2056, so 24 gives 2024.
    set.epochYear = *year < 57 ? 2000 + *year : 1900 + *year;
    set.epochDayOfYear = *day;
    set.meanMotionDotRevPerDay2 = *nDot;
    set.meanMotionDdotRevPerDay3 = *nDdot;
    set.bstarPerEarthRadii = *bstar;
    // Ephemeris type, element set number and revolution number are optional: a blank or unreadable
    // field becomes 0 rather than refusing the set.
    set.ephemerisType = wholeField(columns(line1, 63, 63)).value_or(0);
    set.elementSetNumber = wholeField(columns(line1, 65, 68)).value_or(0);
    set.inclinationDeg = *inclination;
    set.raanDeg = *raan;
    set.eccentricity = *eccentricity;
    set.argPerigeeDeg = *perigee;
    set.meanAnomalyDeg = *anomaly;
    set.meanMotionRevPerDay = *motion;
    set.revolutionNumber = wholeField(columns(line2, 64, 68)).value_or(0);
    // Name for a bare two-line set; readTleText replaces it when a name line comes before the set.
    set.name = set.catalogNumber < 100000 ? std::to_string(set.catalogNumber)
                                          : alpha5Text(set.catalogNumber);
    // Range checks run on the assembled set, so a set that parses but holds impossible values is
    // still refused.
    if (std::string problem = elementRangeProblem(set); !problem.empty()) {
        return {std::nullopt, problem};
    }
    parse.set = set;
    return parse;
}

TleReadResult readTleText(std::string_view text, std::string_view fileName) {
    struct Line {
        int number;
        std::string_view text;
    };
    std::vector<Line> lines;
    int number = 0;
    // A byte order mark is not part of the first line.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty()) {
        // Counted for every line, blank ones included, so warnings cite the line number an editor
        // shows.
        ++number;
        // end is npos for a last line without a line break; substr then takes the rest and the
        // text empties, ending the loop.
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Trailing blanks and the CR of CR LF files are not part of a line.
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) {
            line.remove_suffix(1);
        }
        // Blank lines are dropped here but keep their place in the numbering.
        if (!trimBlanks(line).empty()) lines.push_back({number, line});
    }

    TleReadResult result;
    std::optional<Line> name;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const Line& line = lines[k];
        if (isElementLine(line.text, '2')) {
            result.warnings.push_back(lineText(fileName, line.number, "line 2 without line 1"));
            name.reset();
            continue;
        }
        if (!isElementLine(line.text, '1')) {
            // Two name lines in a row: the earlier one is reported and the later one becomes the
            // candidate.
            if (name) {
                result.warnings.push_back(
                    lineText(fileName, name->number, "name without element lines"));
            }
            name = line;
            continue;
        }
        if (k + 1 >= lines.size() || !isElementLine(lines[k + 1].text, '2')) {
            result.warnings.push_back(lineText(fileName, line.number, "line 1 without line 2"));
            name.reset();
            continue;
        }
        const Line& second = lines[++k];
        std::string problem;
        // Only lines of at least 69 columns are checksummed; shorter ones are left to
        // parseTleLines, which calls them short. A non-digit in column 69 never equals a checksum
        // of 0-9. The first bad line is the one named.
        for (const Line* element : {&line, &second}) {
            if (problem.empty() && element->text.size() >= kLineLength &&
                tleChecksum(element->text) != element->text[kLineLength - 1] - '0') {
                problem = std::string("bad checksum on line ") + element->text[0];
            }
        }
        TleParse parse = parseTleLines(line.text, second.text);
        // A checksum problem takes precedence over a parse problem.
        if (problem.empty() && !parse.set) problem = parse.problem;
        if (!problem.empty()) {
            result.warnings.push_back(lineText(fileName, line.number, problem + ", set skipped"));
            name.reset();
            continue;
        }
        if (name) {
            std::string_view nameText = trimBlanks(name->text);
            // Some publishers mark the name line as line 0.
            if (nameText.size() > 2 && nameText[0] == '0' && nameText[1] == ' ') {
                nameText = trimBlanks(nameText.substr(2));
            }
            // Only a set that passed receives the name; without a name line the catalogue-number
            // name from parseTleLines stays.
            parse.set->name = std::string(nameText);
        }
        result.sets.push_back(*parse.set);
        // The name belongs to this set only and is not carried to the next one.
        name.reset();
    }
    // A name line at the end of the text with no set after it.
    if (name) {
        result.warnings.push_back(lineText(fileName, name->number, "name without element lines"));
    }
    return result;
}

bool satelliteNameMatches(std::string_view fullName, std::string_view wanted) {
    // An all-blank wanted name matches nothing.
    const std::string want = lowerCase(trimBlanks(wanted));
    if (want.empty()) return false;
    const std::string whole = lowerCase(trimBlanks(fullName));
    if (whole == want) return true;
    // Only the first opening parenthesis splits the name; without a closing one, the inside runs
    // to the end.
    const std::size_t open = whole.find('(');
    if (open == std::string::npos) return false;
    // For "FOX-1B (AO-91)" the part before is "fox-1b" and the part inside is "ao-91".
    if (std::string_view(trimBlanks(std::string_view(whole).substr(0, open))) == want) return true;
    const std::size_t close = whole.find(')', open);
    const std::string_view inside = std::string_view(whole).substr(
        open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    return trimBlanks(inside) == want;
}

bool tleNameMatches(const TleSet& set, std::string_view wanted) {
    const std::string_view want = trimBlanks(wanted);
    // Catalogue number 42 matches both "42" and "00042"; 100000 matches "100000" and "a0000"
    // through its Alpha-5 text.
    if (!want.empty() && (want == std::to_string(set.catalogNumber) ||
                          lowerCase(want) == lowerCase(alpha5Text(set.catalogNumber)))) {
        return true;
    }
    return satelliteNameMatches(set.name, wanted);
}

const TleSet* findTleSet(const std::vector<TleSet>& sets, std::string_view wanted) {
    const TleSet* best = nullptr;
    for (const TleSet& set : sets) {
        if (!tleNameMatches(set, wanted)) continue;
        // Only a strictly later epoch replaces the pick, so among equal epochs the first set in
        // the vector wins. The result points into sets and is null when nothing matches.
        if (best == nullptr || set.epochUnixTimeS() > best->epochUnixTimeS()) best = &set;
    }
    return best;
}

bool isDeepSpace(const TleSet& set) {
    // A set without a positive mean motion builds no model and is not deep-space; a model that
    // reports a setup error also counts as near-earth.
    if (!(set.meanMotionRevPerDay > 0.0)) return false;
    const Sgp4Model model(set.meanElements());
    return model.setupError() == ModelError::None && model.deepSpace();
}

ElementAge elementAge(const TleSet& set, double unixTimeS) {
    // fabs makes a time before the epoch age the set the same as a time after it.
    const double days = std::fabs(unixTimeS - set.epochUnixTimeS()) / kSecondsPerDay;
    const bool deep = isDeepSpace(set);
    // A near-earth set 20 days from its epoch is Drifting (past 14, not past 60), while a
    // deep-space set is still Fresh (not past 30).
    if (days > (deep ? kDeepSpaceTooOldDays : kNearEarthTooOldDays)) return ElementAge::TooOld;
    if (days > (deep ? kDeepSpaceDriftDays : kNearEarthDriftDays)) return ElementAge::Drifting;
    return ElementAge::Fresh;
}

std::string_view elementAgeText(ElementAge age) {
    switch (age) {
        case ElementAge::Fresh:
            return "";
        case ElementAge::Drifting:
            return "predictions may be off by minutes";
        case ElementAge::TooOld:
            return "these elements are too old to plan by: run --update";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

// Drifting and TooOld both count as stale.
bool tleIsStale(const TleSet& set, double unixTimeS) {
    return elementAge(set, unixTimeS) != ElementAge::Fresh;
}

}  // namespace orbctl::orbit
