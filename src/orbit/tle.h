#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orbit/sgp4.h"

namespace orbctl::orbit {

// One two-line element set, every field of lines 1 and 2 in the units the format gives.
struct TleSet {
    std::string name;       // the name line, or the catalogue number for a bare 2-line set
    int catalogNumber = 0;  // up to 9 digits; from 100000 on a TLE gives it in Alpha-5 form
    char classification = 'U';
    std::string internationalDesignator;    // columns 10-17 of line 1, trimmed
    int epochYear = 0;                      // four digits (57-99 are 19xx, 00-56 are 20xx)
    double epochDayOfYear = 0.0;            // 1.0 is January 1, 00:00 UTC
    double meanMotionDotRevPerDay2 = 0.0;   // first derivative of mean motion / 2
    double meanMotionDdotRevPerDay3 = 0.0;  // second derivative of mean motion / 6
    double bstarPerEarthRadii = 0.0;
    int ephemerisType = 0;
    int elementSetNumber = 0;
    double inclinationDeg = 0.0;
    double raanDeg = 0.0;
    double eccentricity = 0.0;
    double argPerigeeDeg = 0.0;
    double meanAnomalyDeg = 0.0;
    double meanMotionRevPerDay = 0.0;
    int revolutionNumber = 0;
    std::string source;  // the file the set was read from (set by the file reader)

    // The epoch as a Unix time in seconds.
    double epochUnixTimeS() const;
    // The elements converted to what the orbit model takes.
    MeanElements meanElements() const;
};

// The catalogue number of a TLE's five columns: digits, or the Alpha-5 form whose leading
// letter stands for the first two digits (A0000 is 100000, letters I and O unused, Z9999 is
// 339999). Nothing for anything else.
std::optional<int> alpha5Number(std::string_view field);
// A catalogue number as a TLE writes it: five digits with leading zeros, or the Alpha-5 form
// from 100000 to 339999; the plain digits above that.
std::string alpha5Text(int catalogNumber);

// Checks every field of a set against the range its format allows (epoch day 1 to
// 366.99999999, angles, eccentricity from 0 to below 1, mean motion positive, every number
// finite). Gives what is wrong, or an empty text for a sound set.
std::string elementRangeProblem(const TleSet& set);

// The modulo-10 checksum of columns 1-68 of a TLE line: digits count their value, a minus
// sign counts 1, everything else 0.
int tleChecksum(std::string_view line);

// Parses lines 1 and 2 of a set (checksums not checked; columns past 69 ignored). Gives the
// set, or a reason it is damaged ("line 1 is short", "catalogue numbers differ", ...).
struct TleParse {
    std::optional<TleSet> set;
    std::string problem;
};
TleParse parseTleLines(std::string_view line1, std::string_view line2);

// What reading one file of sets gives: the sound sets and a warning for each damaged one
// ("FILE:LINE: ..."); a damaged set is skipped and reading goes on.
struct TleReadResult {
    std::vector<TleSet> sets;
    std::vector<std::string> warnings;
};

// Reads the text of a TLE file: 3-line sets (name, line 1, line 2) and bare 2-line sets
// (named by their catalogue number), LF or CR LF line ends, blank lines ignored. Each line's
// checksum is verified. fileName only labels the warnings.
TleReadResult readTleText(std::string_view text, std::string_view fileName);

// True when a wanted name names a satellite of that full name: ignoring letter case and
// surrounding blanks, the whole name, the part before a parenthesis or the part inside it.
bool satelliteNameMatches(std::string_view fullName, std::string_view wanted);

// True when a wanted satellite name names a set: ignoring letter case and surrounding
// blanks, the set's whole name, the part before a parenthesis, the part inside it, or the
// catalogue number ("AO-91" and "FOX-1B" both name "FOX-1B (AO-91)").
bool tleNameMatches(const TleSet& set, std::string_view wanted);

// The set a name picks among many: of the sets it names, the one with the latest epoch.
const TleSet* findTleSet(const std::vector<TleSet>& sets, std::string_view wanted);

// True when the set's epoch is too far from a time for exact predictions (see elementAge).
bool tleIsStale(const TleSet& set, double unixTimeS);

// How much a set's age at a time costs the predictions: near-earth sets drift by minutes
// after 14 days and are useless after 60; deep-space sets, whose orbits the drag moves far
// less, after 30 and 180 days.
enum class ElementAge { Fresh, Drifting, TooOld };
ElementAge elementAge(const TleSet& set, double unixTimeS);
// The warning for an age ("predictions may be off by minutes", "these elements are too old
// to plan by: run --update"); empty for fresh sets.
std::string_view elementAgeText(ElementAge age);
// True for the sets the model propagates as deep-space (a period of 225 minutes or more).
bool isDeepSpace(const TleSet& set);

}  // namespace orbctl::orbit
