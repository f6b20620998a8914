/*
 * Answers --satellites by reading every element file that the configured list, the edition's data
 * drive and the cache directory lead to, then printing the sets a pattern picks out. Files that
 * cannot be read and warnings go to standard error first. runSatellitesCommand reads the catalogue
 * and chooses the exit status. listSatellites filters with satelliteMatches, sorts and formats. It
 * takes the current time as an argument, so the ages it prints depend only on its inputs.
 */
#include "shell/satellites_command.h"

#include <fnmatch.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>

#include "platform/element_files.h"

namespace orbctl {
namespace {

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Only whole seconds are printed, since the fraction is floored away: a time 12.9 s past a minute
// shows :12. gmtime_r gives UTC whatever TZ says.
std::string epochText(double unixTimeS) {
    const auto seconds = static_cast<std::time_t>(std::floor(unixTimeS));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

// Only pads. A text already at or past the width comes back unchanged, so nothing is ever cut.
std::string padRight(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

}  // namespace

bool satelliteMatches(const orbit::TleSet& set, const std::string& pattern) {
    if (pattern.empty()) return true;
    std::string glob = lowerCase(pattern);
    // A pattern without *, ? or [ is wrapped in stars so it matches anywhere: "iss" becomes
    // "*iss*" and finds "ISS (ZARYA)". A pattern with wildcards must match the whole text.
    if (glob.find_first_of("*?[") == std::string::npos) glob = "*" + glob + "*";
    // Both sides are lowered before matching, so case is ignored. The number is also tried in its
    // alpha5Text form, which is how "A0001" finds set 100001.
    for (const std::string& text : {lowerCase(set.name), std::to_string(set.catalogNumber),
                                    lowerCase(orbit::alpha5Text(set.catalogNumber))}) {
        if (fnmatch(glob.c_str(), text.c_str(), 0) == 0) return true;
    }
    return false;
}

std::size_t listSatellites(const std::vector<orbit::TleSet>& sets, const std::string& pattern,
                           bool tsv, double nowUnixS, std::ostream& out) {
    std::vector<const orbit::TleSet*> shown;
    for (const orbit::TleSet& set : sets) {
        if (satelliteMatches(set, pattern)) shown.push_back(&set);
    }
    // The sort orders pointers, leaving the sets untouched. Being stable, it keeps sets whose
    // names differ only in case in file order.
    std::stable_sort(shown.begin(), shown.end(), [](const auto* a, const auto* b) {
        return lowerCase(a->name) < lowerCase(b->name);
    });
    // The column starts at the width of "NAME" (4) and grows to the longest shown name.
    std::size_t nameWidth = std::string("NAME").size();
    for (const orbit::TleSet* set : shown) nameWidth = std::max(nameWidth, set->name.size());
    // With no match there is no header, so standard output stays empty. TSV output never has one.
    if (!tsv && !shown.empty()) {
        out << padRight("NAME", nameWidth)
            << "  NUMBER     EPOCH (UTC)           AGE DAYS  ORBIT       FILE\n";
    }
    for (const orbit::TleSet* set : shown) {
        char age[32];
        // Age in days with one decimal: 36 hours after the epoch is 129600 / 86400 = 1.5. An epoch
        // later than now gives a negative age.
        std::snprintf(age, sizeof age, "%.1f", (nowUnixS - set->epochUnixTimeS()) / 86400.0);
        const char* kind = orbit::isDeepSpace(*set) ? "deep-space" : "near-earth";
        if (tsv) {
            out << set->name << '\t' << set->catalogNumber << '\t'
                << epochText(set->epochUnixTimeS()) << '\t' << age << '\t' << kind << '\t'
                << set->source << '\n';
        } else {
            std::string ageText(age);
            out << padRight(set->name, nameWidth) << "  "
                << padRight(std::to_string(set->catalogNumber), 9) << "  "
                << epochText(set->epochUnixTimeS()) << "  "
                << std::string(ageText.size() < 8 ? 8 - ageText.size() : 0, ' ') << ageText << "  "
                << padRight(kind, 10) << "  " << set->source << '\n';
        }
    }
    return shown.size();
}

int runSatellitesCommand(const std::string& pattern, bool tsv, const Settings& settings,
                         const Edition& edition, const char* program) {
    // Only 'A' selects driveA; any other letter reads driveC.
    const std::filesystem::path dataDirectory =
        edition.dataDrive == 'A' ? settings.driveA : settings.driveC;
    const ElementLoad load =
        loadElementFiles(elementFilePaths(settings.tleFiles, dataDirectory, settings.elementCache));
    // An unreadable file is reported but does not stop the listing of the sets from the other
    // files.
    for (const std::string& message : load.unreadable) {
        std::cerr << program << ": " << message << "\n";
    }
    for (const std::string& warning : load.warnings) std::cerr << "warning: " << warning << "\n";
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Status 1 when nothing is listed. The message tells an empty catalogue apart from a pattern
    // that matched nothing.
    if (listSatellites(load.sets, pattern, tsv, now, std::cout) == 0) {
        std::cerr << program << ": "
                  << (load.sets.empty() ? "no element sets: put files on the data drive, run "
                                          "--update, or name files in ORBCTL_TLE"
                                        : "no set matches " + pattern)
                  << "\n";
        return 1;
    }
    return 0;
}

}  // namespace orbctl
