/*
 * Lists the coming passes of satellites over the station, taking them from the command line or
 * from the schedule in the data file. runPassesCommand gathers a PassesInput from the settings,
 * the TLE files, SATPARAM.INI, the schedule and the clock, then hands it to listPasses. listPasses
 * reads nothing itself and writes only to the two streams it is given. It resolves names to TLE
 * sets, searches each satellite's passes in the window and sorts them by AOS. It then prints
 * either a local-time table with notes and settings or tab-separated lines, with the notes going
 * to err.
 */
#include "shell/passes_command.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string_view>

#include "console/record_file.h"
#include "console/run_error.h"
#include "orbit/satellite_view.h"
#include "orbit/text.h"
#include "platform/directory_drive.h"
#include "platform/directory_files.h"
#include "platform/element_files.h"
#include "scan/pass_list.h"
#include "schedule/satellite_settings_file.h"
#include "schedule/schedule_file.h"
#include "schedule/schedule_table.h"
#include "shell/satellite_suggestions.h"

namespace orbctl {
namespace {

constexpr double kSecondsPerHour = 3600.0;

// A time as the listing shows it, in the local time zone.
struct LocalStamp {
    std::string date;    // 2026-12-12
    std::string time;    // 14:31:07
    std::string iso;     // 2026-12-12T14:31:07+01:00
    std::string zone;    // CET
    std::string offset;  // +01:00
};

// Rounds to the nearest whole second before converting, so 1000.6 s shows as second 1001; the ISO
// form joins date, time and the colon offset.
LocalStamp localStamp(double unixTimeS) {
    const auto seconds = static_cast<std::time_t>(std::floor(unixTimeS + 0.5));
    std::tm local{};
    localtime_r(&seconds, &local);
    char date[32], time[32], zone[32], offset[32];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    std::strftime(zone, sizeof zone, "%Z", &local);
    std::strftime(offset, sizeof offset, "%z", &local);
    std::string colonOffset(offset);
    // strftime's %z gives "+0100", and a colon after the hours makes "+01:00"; an offset of any
    // other length is kept as strftime wrote it.
    if (colonOffset.size() == 5) colonOffset.insert(3, ":");
    return {date, time, std::string(date) + "T" + time + colonOffset, zone, colonOffset};
}

// Uses the same rounding to whole seconds as localStamp, but shown in UTC to the minute, for the
// element epoch in warnings.
std::string utcText(double unixTimeS) {
    const auto seconds = static_cast<std::time_t>(std::floor(unixTimeS + 0.5));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc);
    return text;
}

std::string fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    // Never show "-0.0".
    if (std::string_view(text).find_first_not_of("-0.") == std::string_view::npos) {
        // A text made only of minus signs, zeros and points is zero after rounding, so -0.04 at
        // one decimal prints "-0.0" and is reprinted from 0.0 as "0.0".
        std::snprintf(text, sizeof text, "%.*f", decimals, 0.0);
    }
    return text;
}

// "1 hour", "12 hours".
std::string hoursText(int hours) {
    return std::to_string(hours) + (hours == 1 ? " hour" : " hours");
}

// Pads with blanks on the right up to width; a text at or over width comes back whole, never cut.
std::string padRight(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// Right-aligns with blanks on the left, under the same rule: a text at or over width is returned
// unchanged.
std::string padLeft(const std::string& text, std::size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string trimmed(std::string_view text) {
    return std::string(orbit::trimBlanks(text));
}

std::string stationText(const std::string& qth, const orbit::Station& station) {
    std::ostringstream text;
    text << trimmed(qth) << " (" << fixed(std::fabs(station.latitudeDeg), 3)
         << (station.latitudeDeg < 0 ? " S, " : " N, ") << fixed(std::fabs(station.longitudeDeg), 3)
         << (station.longitudeDeg < 0 ? " W" : " E");
    if (station.heightM != 0.0) text << ", " << fixed(station.heightM, 0) << " m";
    text << ")";
    return text.str();
}

struct Target {
    std::string name;
    // Points into input.sets, so a Target is valid only while the input it came from is.
    const orbit::TleSet* set;
};

struct Row {
    std::string name;
    orbit::Pass pass;
    std::string route;  // the rotator's route through the pass (--tsv only)
};

}  // namespace

int listPasses(const PassesInput& input, std::ostream& out, std::ostream& err) {
    const std::string prefix = input.program + ": ";
    if (!input.station) {
        err << prefix
            << "ORBCTL_QTH is not set: give the station as a Maidenhead locator (JO62QM) or "
               "LAT,LON[,HEIGHT_M] in decimal degrees\n";
        return 2;
    }
    const PassesRequest& request = input.request;
    // The window starts at the whole second of now; 24 hours ends it 86400 s later.
    const double startS = std::floor(input.nowUnixTimeS);
    const double endS = startS + request.hours * kSecondsPerHour;

    // The satellites asked for, each set once, and the names without a set.
    std::vector<Target> targets;
    std::vector<std::string> missing;
    // A name without a set is reported by its label. A set whose catalogue number is already taken
    // is skipped, so two names finding the same satellite list it once, under the first name
    // given.
    auto want = [&](const std::string& name, const std::string& label) {
        const orbit::TleSet* set = orbit::findTleSet(input.sets, name);
        if (set == nullptr) {
            missing.push_back(label);
            return;
        }
        const bool known = std::any_of(targets.begin(), targets.end(), [&](const Target& t) {
            return t.set->catalogNumber == set->catalogNumber;
        });
        if (!known) targets.push_back({trimmed(name), set});
    };
    if (!request.names.empty()) {
        for (const std::string& name : request.names) want(name, name);
    } else {
        for (const auto& [number, name] : input.scheduleEntries) {
            // A schedule label carries the entry number before the trimmed name, so a missing
            // entry can be found in the schedule.
            want(name, std::to_string(number) + " " + trimmed(name));
        }
    }
    if (!missing.empty()) {
        err << prefix
            << (request.names.empty() ? "no TLE set for schedule entries: " : "no TLE set for: ");
        for (std::size_t k = 0; k < missing.size(); ++k) err << (k ? ", " : "") << missing[k];
        err << "\n";
        // A name given on the command line may be a letter off or the start of several.
        for (const std::string& name : request.names) {
            if (orbit::findTleSet(input.sets, name) != nullptr) continue;
            const std::vector<std::string> close = closeSatelliteNames(input.sets, name);
            if (close.empty()) continue;
            err << prefix << "close to " << name << ": ";
            for (std::size_t k = 0; k < close.size(); ++k) err << (k ? ", " : "") << close[k];
            err << "\n";
        }
    }
    // Only an empty target list fails. With some names missing, the rest are still listed and the
    // status is 0.
    if (targets.empty()) {
        err << prefix
            << (request.names.empty() ? "no schedule entry names a satellite with a TLE set\n"
                                      : "no satellite to list\n");
        return 1;
    }

    std::vector<Row> rows;
    std::vector<std::string> notes;
    const std::string minimum = fixed(input.minElevationDeg, 1) + " degrees";
    for (const Target& target : targets) {
        const orbit::TleSet& set = *target.set;
        // The warning takes the larger ElementAge of the window's two ends, and its day count uses
        // the end farther from the epoch: an epoch 3 days before start with a 24-hour window gives
        // 4 days.
        const orbit::ElementAge age =
            std::max(orbit::elementAge(set, startS), orbit::elementAge(set, endS));
        if (age != orbit::ElementAge::Fresh) {
            const double days = std::max(std::fabs(startS - set.epochUnixTimeS()),
                                         std::fabs(endS - set.epochUnixTimeS())) /
                                86400.0;
            err << prefix << "warning: the elements of " << target.name << " (epoch "
                << utcText(set.epochUnixTimeS()) << ") are up to " << fixed(days, 0)
                << " days from the times listed: " << orbit::elementAgeText(age) << "\n";
        }
        const orbit::SatelliteView view(set, *input.station, input.minElevationDeg);
        // A set the model rejects gets a note and no rows; its passes are not searched.
        if (view.setupError() != orbit::ModelError::None) {
            notes.push_back(target.name + ": no prediction, the model rejects its elements (" +
                            std::string(orbit::modelErrorText(view.setupError())) + ")");
            continue;
        }
        const orbit::PassSearch search = view.passesBetween(startS, endS);
        for (const orbit::Pass& pass : search.passes) {
            // The rotator route is planned only for --tsv, from the pass's track; the table never
            // shows it.
            const std::string_view route =
                request.tsv
                    ? orbit::routeName(
                          orbit::planRotatorRoute(view.track(pass, 1.0), input.rotatorReach).kind)
                    : std::string_view();
            rows.push_back({target.name, pass, std::string(route)});
        }
        // A satellite gets at most one note: it never sets, the model fails from some time on (the
        // passes found before that time still listed), or it makes no pass in the window.
        if (search.outcome == orbit::PassOutcome::NeverSets) {
            notes.push_back(target.name + ": always above " + minimum + ", never sets");
        } else if (search.outcome == orbit::PassOutcome::ModelError) {
            notes.push_back(target.name + ": no prediction from " +
                            localStamp(search.errorUnixTimeS).iso + " on, " +
                            std::string(orbit::modelErrorText(search.error)));
        } else if (search.passes.empty()) {
            notes.push_back(target.name + ": never rises above " + minimum + " in the " +
                            hoursText(request.hours));
        }
    }
    // The sort is stable, so passes with the same AOS keep the target order and, within one
    // satellite, the search's order.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.pass.aosUnixTimeS < b.pass.aosUnixTimeS;
    });

    // Prints no title or settings and sends the notes to err, so out holds only the "#" header and
    // the pass lines; returns 0 even with no rows.
    if (request.tsv) {
        // A header a script can skip by its "#".
        out << "#NAME\tAOS\tLOS\tMAX_EL_TIME\tMAX_EL\tAOS_AZ\tLOS_AZ\tROUTE\n";
        for (const Row& row : rows) {
            out << row.name << '\t' << localStamp(row.pass.aosUnixTimeS).iso << '\t'
                << localStamp(row.pass.losUnixTimeS).iso << '\t'
                << localStamp(row.pass.maxElevationUnixTimeS).iso << '\t'
                << fixed(row.pass.maxElevationDeg, 1) << '\t' << fixed(row.pass.aosAzimuthDeg, 1)
                << '\t' << fixed(row.pass.losAzimuthDeg, 1) << '\t' << row.route << '\n';
        }
        for (const std::string& note : notes) err << prefix << note << "\n";
        return 0;
    }

    const LocalStamp start = localStamp(startS);
    out << "Passes over " << stationText(input.qth, *input.station) << " for "
        << hoursText(request.hours) << " from " << start.date << " " << start.time << ", elevation "
        << minimum << " or more\n";
    out << "Times in " << start.zone << " (UTC" << start.offset << ")\n\n";
    // The name column is as wide as the longest listed name and never narrower than the nine
    // letters of its "SATELLITE" heading.
    std::size_t nameWidth = std::string("SATELLITE").size();
    for (const Row& row : rows) nameWidth = std::max(nameWidth, row.name.size());
    out << padRight("SATELLITE", nameWidth)
        << "  DATE        AOS       LOS       DURATION  MAX EL  AOS AZ  LOS AZ\n";
    for (const Row& row : rows) {
        const LocalStamp aos = localStamp(row.pass.aosUnixTimeS);
        const LocalStamp los = localStamp(row.pass.losUnixTimeS);
        // The duration comes from AOS and LOS rounded to whole seconds, like the times shown: AOS
        // 100.4 and LOS 700.6 give 601 s, matching the shown 100 and 701.
        out << padRight(row.name, nameWidth) << "  " << aos.date << "  " << aos.time << "  "
            << los.time << "  "
            << padLeft(durationText(std::round(row.pass.losUnixTimeS) -
                                    std::round(row.pass.aosUnixTimeS)),
                       8)
            << "  " << padLeft(fixed(row.pass.maxElevationDeg, 1), 6) << "  "
            << padLeft(fixed(row.pass.aosAzimuthDeg, 1), 6) << "  "
            << padLeft(fixed(row.pass.losAzimuthDeg, 1), 6) << "\n";
    }
    if (!notes.empty()) out << "\n";
    for (const std::string& note : notes) out << note << "\n";

    // What the set-up and the tracking add for each satellite listed (SATPARAM.INI).
    std::vector<std::pair<std::string, std::string>> settingsRows;
    // Settings are looked up with both the listed name and the set's own name. A satellite without
    // settings, or with an empty summary, gets no line, and the heading appears only when some
    // line follows.
    for (const Target& target : targets) {
        const SatelliteSettings* settings =
            settingsFor(input.satelliteSettings, target.name, target.set->name);
        if (settings == nullptr || settingsSummary(*settings).empty()) continue;
        settingsRows.emplace_back(target.name, settingsSummary(*settings));
    }
    if (!settingsRows.empty()) out << "\nSatellite settings (SATPARAM.INI):\n";
    for (const auto& [name, summary] : settingsRows) {
        out << padRight(name, nameWidth) << "  " << summary << "\n";
    }
    return 0;
}

// Without a station it lists straight away, so the station message comes before any file is read.
int runPassesCommand(const PassesRequest& request, const Settings& settings, const Edition& edition,
                     const char* program) {
    PassesInput input;
    input.program = program;
    input.request = request;
    input.qth = settings.qth;
    input.station = settings.station;
    input.minElevationDeg = settings.minElevationDeg;
    input.rotatorReach = settings.rotator.habits.reach;
    if (!input.station) return listPasses(input, std::cout, std::cerr);

    const std::filesystem::path dataDirectory =
        edition.dataDrive == 'A' ? settings.driveA : settings.driveC;
    const ElementLoad load =
        loadElementFiles(elementFilePaths(settings.tleFiles, dataDirectory, settings.elementCache));
    for (const std::string& message : load.unreadable)
        std::cerr << program << ": " << message << "\n";
    for (const std::string& warning : load.warnings)
        std::cerr << program << ": warning: " << warning << "\n";
    if (load.sets.empty()) {
        std::cerr << program << ": no TLE sets to predict from: "
                  << (settings.tleFiles.empty()
                          ? "put *.tle, nasabare.txt or amateur.txt in " + dataDirectory.string() +
                                ", run --update, or name files in ORBCTL_TLE"
                          : std::string("the files ORBCTL_TLE names hold none"))
                  << "\n";
        return 2;
    }
    input.sets = load.sets;

    {
        // The drive and its file view live only in this block; the schedule read below builds its
        // own.
        DirectoryDrive drive(settings);
        DirectoryFiles driveFiles(drive);
        const SettingsRead read = loadSatelliteSettings(driveFiles, edition.dataDrive);
        for (const std::string& problem : read.problems) {
            std::cerr << "warning: " << problem << "\n";
        }
        input.satelliteSettings = read.satellites;
    }

    // The schedule is read only when no names were given; with names, scheduleEntries stays empty.
    if (input.request.names.empty()) {
        // The schedule, read the way the satellite functions read it; a missing data file
        // is an empty schedule here (nothing is created).
        DirectoryDrive drive(settings);
        DirectoryFiles driveFiles(drive);
        RecordFiles files(driveFiles);
        ScheduleTable table;
        try {
            // A missing data file is passed over and the table is used as constructed. Any other
            // RunError ends the command with status 1 and the file's reading name.
            files.openForRead(edition.readingName(), kDataFileChannel);
            readScheduleRecords(files, table);
        } catch (const RunError& error) {
            if (error.number() != static_cast<int>(ErrorCode::FileNotFound)) {
                std::cerr << program << ": " << edition.readingName() << ": "
                          << errorMessage(error.number()) << "\n";
                return 1;
            }
        }
        // Entries are numbered from 1 to kEntries. Blank names and NOSAT are left out, so they
        // neither list nor count as missing.
        for (int k = 1; k <= ScheduleTable::kEntries; ++k) {
            const std::string name = trimmed(table[k].satellite);
            if (!name.empty() && name != "NOSAT") input.scheduleEntries.emplace_back(k, name);
        }
    }

    // The clock is read only after every file is loaded, so the window starts when the listing
    // does.
    input.nowUnixTimeS =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::cout.flush();
    return listPasses(input, std::cout, std::cerr);
}

}  // namespace orbctl
