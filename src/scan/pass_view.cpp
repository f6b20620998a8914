#include "scan/pass_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "orbit/rotator_route.h"
#include "scan/pass_list.h"
#include "scan/sky_plot.h"
#include "scan/tracking.h"
#include "schedule/satellite_settings_file.h"

namespace orbctl {
namespace {

constexpr double kHorizonS = 24.0 * 3600.0;
// The list is searched again when a pass has ended, and at least this often so the next 24
// hours stay the next 24 hours (and a clock set to another time is followed).
constexpr double kRefreshS = 3600.0;
constexpr double kSecondsPerDay = 86400.0;

// The page in the satellite menu's colours; the plot is a patch of night sky.
struct Colors {
    int foreground;
    int background;
};
constexpr Colors kPage{1, 15};
constexpr Colors kHeader{0, 15};
constexpr Colors kNextPass{4, 15};
constexpr Colors kSelected{15, 1};
constexpr Colors kWarning{4, 15};
constexpr int kSkyBackground = 0;

constexpr int kTitleRow = 1;
constexpr int kClockColumn = 61;
constexpr int kHeaderRow = 3;
constexpr int kFirstListRow = 4;
constexpr int kListRows = 7;
constexpr int kCountRow = kFirstListRow + kListRows;
constexpr int kPlotRow = 12;
constexpr int kPlotColumn = 2;
constexpr int kDetailColumn = 32;
constexpr int kKeysRow = 25;

// The columns of the list, 1-based.
constexpr int kNameColumn = 2;
constexpr int kNameWidth = 10;
constexpr int kAosColumn = 13;
constexpr int kCountdownColumn = 23;
constexpr int kDurationColumn = 39;
constexpr int kMaxElevationColumn = 48;
constexpr int kAosAzimuthColumn = 55;
constexpr int kLosAzimuthColumn = 62;
constexpr int kRouteColumn = 69;

// How many points of the track the plot joins: more than the circle has dots across.
constexpr int kTrackPoints = 60;

void setColors(Console& console, Colors colors) {
    console.setColor(colors.foreground, colors.background);
}

void writeAt(Console& console, int row, int column, std::string_view text) {
    console.moveCursor(row, column);
    console.printText(text);
}

std::string fixed(double value, int decimals, int width = 0) {
    char text[32];
    std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
    return text;
}

// The local time of day at a moment, in the zone's offset of that moment.
std::string localTimeAt(Clock& clock, double unixTimeS) {
    return localTimeText(unixTimeS, clock.utcOffsetSAt(unixTimeS));
}

// The text placed into an 80-column line at a 1-based column, cut at the line's end.
void place(std::string& line, int column, std::string_view text) {
    const auto at = static_cast<std::size_t>(column - 1);
    if (at >= line.size()) return;
    line.replace(at, std::min(text.size(), line.size() - at), text.substr(0, line.size() - at));
}

std::string listLine(const ScheduleSatellite& satellite, const ComingPass& coming, Clock& clock,
                     double nowS) {
    std::string line(80, ' ');
    const orbit::Pass& pass = coming.pass;
    place(line, kNameColumn, satellite.name.substr(0, kNameWidth));
    place(line, kAosColumn, localTimeAt(clock, pass.aosUnixTimeS));
    place(line, kCountdownColumn, countdownText(pass, nowS));
    place(line, kDurationColumn,
          durationText(std::round(pass.losUnixTimeS) - std::round(pass.aosUnixTimeS)));
    place(line, kMaxElevationColumn, fixed(pass.maxElevationDeg, 1, 6));
    place(line, kAosAzimuthColumn, fixed(pass.aosAzimuthDeg, 1, 6));
    place(line, kLosAzimuthColumn, fixed(pass.losAzimuthDeg, 1, 6));
    place(line, kRouteColumn, coming.route);
    return line;
}

int inkForeground(SkyInk ink) {
    switch (ink) {
        case SkyInk::Ring:
            return 8;
        case SkyInk::Label:
            return 7;
        case SkyInk::Track:
            return 14;
        case SkyInk::Aos:
            return 10;
        case SkyInk::Los:
            return 12;
        case SkyInk::Satellite:
            return 15;
        case SkyInk::None:
            break;
    }
    return 7;
}

void drawPlot(Console& console, const SkyPlot& plot) {
    for (int r = 0; r < SkyPlot::kRows; ++r) {
        for (int c = 0; c < SkyPlot::kColumns; ++c) {
            const SkyCell& cell = plot.cell(r, c);
            console.setColor(inkForeground(cell.ink), kSkyBackground);
            console.moveCursor(kPlotRow + r, kPlotColumn + c);
            const char ch = static_cast<char>(cell.ch);
            console.printText(std::string_view(&ch, 1));
        }
    }
}

// Where the satellite is at a time; nothing where the model fails (a decaying orbit).
std::optional<SkyDirection> directionAt(const orbit::SatelliteView& view, double unixTimeS) {
    const orbit::Look look = view.lookAt(unixTimeS);
    if (look.error != orbit::ModelError::None) return std::nullopt;
    return SkyDirection{look.angles.azimuthDeg, look.angles.elevationDeg};
}

SkyMarks marksOf(const orbit::SatelliteView& view, const orbit::Pass& pass, double nowS) {
    SkyMarks marks;
    const double spanS = pass.losUnixTimeS - pass.aosUnixTimeS;
    for (int i = 0; i <= kTrackPoints; ++i) {
        const auto at = directionAt(view, pass.aosUnixTimeS + spanS * i / kTrackPoints);
        if (at) marks.track.push_back(*at);
    }
    if (!marks.track.empty()) {
        marks.aos = marks.track.front();
        marks.los = marks.track.back();
    }
    if (inPass(pass, nowS)) marks.now = directionAt(view, nowS);
    return marks;
}

// "+1.23 KHZ": a shift in kHz to 10 Hz.
std::string shiftText(double shiftHz) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.2f KHZ", shiftHz / 1000.0);
    return text;
}

// The live figures while the selected pass is on: where the satellite is, how far and how
// fast it moves away, and the entry's frequencies (with the satellite's offsets, as the
// tracking tunes them) as heard and as sent on the ground.
void drawLiveFigures(Console& console, const ScheduleSatellite& satellite,
                     const ScheduleEntry& entry, const SatelliteSettings* settings, double nowS) {
    const orbit::Look look = satellite.view.lookAt(nowS);
    if (look.error != orbit::ModelError::None) {
        writeAt(console, 17, kDetailColumn, "NO ORBIT AT THIS TIME");
        return;
    }
    const orbit::LookAngles& a = look.angles;
    writeAt(console, 17, kDetailColumn,
            "NOW  AZ " + fixed(a.azimuthDeg, 1, 5) + "  EL " + fixed(a.elevationDeg, 1, 4));
    writeAt(console, 18, kDetailColumn,
            "RANGE " + fixed(a.rangeKm, 0) + " KM  RATE " + fixed(a.rangeRateKmPerS, 3) + " KM/S");
    const double downlinkHz = scheduleFrequencyHz(entry.satRxFreq) +
                              static_cast<double>(settings != nullptr ? settings->rxOffsetHz : 0);
    const double uplinkHz = scheduleFrequencyHz(entry.satTxFreq) +
                            static_cast<double>(settings != nullptr ? settings->txOffsetHz : 0);
    const auto down = satellite.view.dopplerAt(downlinkHz, nowS);
    const auto up = satellite.view.dopplerAt(uplinkHz, nowS);
    if (!down || !up) return;
    writeAt(console, 19, kDetailColumn,
            "DOWN " + megahertzText(down->downlinkHz) + " MHZ  " +
                shiftText(orbit::roundToTenHz(down->downlinkHz) - downlinkHz));
    writeAt(console, 20, kDetailColumn,
            "UP   " + megahertzText(up->uplinkHz) + " MHZ  " +
                shiftText(orbit::roundToTenHz(up->uplinkHz) - uplinkHz));
}

void drawDetails(Console& console, const ScheduleSatellite& satellite, const ScheduleEntry& entry,
                 const SatelliteSettings* settings, const orbit::Pass& pass, double nowS) {
    setColors(console, kHeader);
    writeAt(console, kPlotRow, kDetailColumn,
            satellite.name + "  (ENTRY " + std::to_string(satellite.entry) + ")");
    setColors(console, kPage);
    writeAt(console, 13, kDetailColumn,
            "AOS " + localTimeAt(console.clock(), pass.aosUnixTimeS) + "  AZ " +
                fixed(pass.aosAzimuthDeg, 1, 5));
    writeAt(console, 14, kDetailColumn,
            "MAX " + localTimeAt(console.clock(), pass.maxElevationUnixTimeS) + "  EL " +
                fixed(pass.maxElevationDeg, 1, 5));
    writeAt(console, 15, kDetailColumn,
            "LOS " + localTimeAt(console.clock(), pass.losUnixTimeS) + "  AZ " +
                fixed(pass.losAzimuthDeg, 1, 5));
    if (inPass(pass, nowS)) {
        drawLiveFigures(console, satellite, entry, settings, nowS);
    } else {
        writeAt(console, 17, kDetailColumn, "AOS IN " + countdownText(pass, nowS));
    }

    const orbit::TleSet& set = satellite.view.set();
    const double ageDays = std::fabs(nowS - set.epochUnixTimeS()) / kSecondsPerDay;
    if (orbit::tleIsStale(set, nowS)) {
        setColors(console, kWarning);
        writeAt(console, 22, kDetailColumn,
                "ELEMENTS " + fixed(ageDays, 0) + " DAYS OLD: TIMES MAY BE OFF");
    } else {
        writeAt(console, 22, kDetailColumn, "ELEMENTS " + fixed(ageDays, 1) + " DAYS OLD");
    }
}

void drawProblem(Console& console, PassListProblem problem) {
    setColors(console, kWarning);
    if (problem == PassListProblem::NoStation) {
        writeAt(console, kFirstListRow, kNameColumn,
                "NO STATION: SET ORBCTL_QTH TO A LOCATOR OR LAT,LON BEFORE STARTING");
    } else {
        writeAt(console, kFirstListRow, kNameColumn,
                "NO ELEMENTS FOR THE SCHEDULE'S SATELLITES: PUT *.TLE, NASABARE.TXT");
        writeAt(console, kFirstListRow + 1, kNameColumn,
                "OR AMATEUR.TXT ON THE DATA DRIVE, OR NAME FILES IN ORBCTL_TLE");
    }
}

bool isExtendedKey(std::string_view key, std::uint8_t scanCode) {
    return key.size() == 2 && key[0] == '\0' && static_cast<std::uint8_t>(key[1]) == scanCode;
}

class PassViewScreen {
  public:
    PassViewScreen(Console& console, const SkySetup* sky, const ScheduleTable& table)
        : console_(console), table_(table), sky_(scheduleSky(sky, table)) {
        if (sky != nullptr) {
            rotatorReach_ = sky->rotatorReach;
            settings_ = sky->settings;
        }
        startSearch(console_.clock().unixTimeS());
    }

    void run() {
        for (;;) {
            const LocalTime now = console_.clock().now();
            const double nowS = console_.clock().unixTimeS();
            const bool passEnded = !passes_.empty() && passes_.front().pass.losUnixTimeS <= nowS;
            if (!search_ && (passEnded || std::fabs(nowS - refreshedAtS_) >= kRefreshS)) {
                startSearch(nowS);
            }
            // One satellite per turn of the wait, so a scan going on underneath keeps its
            // moments while the list is searched; the list is drawn once it is complete. Keys
            // typed meanwhile wait for the list.
            if (search_ && !searchStep()) {
                if (console_.terminal().keyWaiting()) continue;
                console_.wakeAt(console_.clock().monotonicMs());
                if (!takeKey(console_.pollKey())) return;
                continue;
            }
            draw(now, nowS);
            console_.wakeAt(console_.clock().monotonicMs() + msUntilTimeTextChanges(now));
            if (!takeKey(console_.pollKey())) return;
        }
    }

  private:
    // A search of the list from a time, one satellite after another, then (with a rotator)
    // one pass's route after another.
    struct Search {
        double fromS = 0.0;
        std::size_t next = 0;
        std::vector<ComingPass> found;
        std::size_t routed = 0;
    };

    void startSearch(double fromS) {
        search_ = Search{fromS, 0, {}, 0};
        reach_.reset();
        if (rotatorReach_) reach_ = rotatorReach_();
    }

    // Up and Down move the selection; false for Q.
    bool takeKey(const std::string& key) {
        if (isKeyLetter(key, 'Q')) {
            // Whatever comes next clears the screen in the page's colours.
            setColors(console_, kPage);
            return false;
        }
        if (isExtendedKey(key, scan::kUp) && selected_ > 0) --selected_;
        if (isExtendedKey(key, scan::kDown) && selected_ + 1 < passes_.size()) ++selected_;
        return true;
    }

    // Searches the next satellite, or plans the next pass's route (sampling its track every
    // second costs more than a search); once all are done, the list is replaced, keeping
    // the selected pass selected while it lasts, else the next pass. True when complete.
    bool searchStep() {
        Search& search = *search_;
        if (search.next < sky_.satellites.size()) {
            addComingPasses(search.found, sky_.satellites, search.next++, search.fromS, kHorizonS);
            if (search.next < sky_.satellites.size()) return false;
            sortByAos(search.found);
            if (reach_ && !search.found.empty()) return false;
        } else if (reach_ && search.routed < search.found.size()) {
            ComingPass& coming = search.found[search.routed++];
            coming.route = routeOf(coming);
            if (search.routed < search.found.size()) return false;
        }
        std::optional<ComingPass> was;
        if (selected_ < passes_.size()) was = passes_[selected_];
        passes_ = std::move(search.found);
        refreshedAtS_ = search.fromS;
        search_.reset();
        selected_ = 0;
        for (std::size_t i = 0; was && i < passes_.size(); ++i) {
            if (passes_[i].satellite == was->satellite &&
                std::fabs(passes_[i].pass.losUnixTimeS - was->pass.losUnixTimeS) < 60.0) {
                selected_ = i;
            }
        }
        return true;
    }

    std::string routeOf(const ComingPass& coming) const {
        const orbit::SatelliteView& view = sky_.satellites[coming.satellite].view;
        const orbit::RotatorRoute route =
            orbit::planRotatorRoute(view.track(coming.pass, 1.0), *reach_);
        return route.empty() ? std::string() : std::string(orbit::routeName(route.kind));
    }

    // The settings of the satellite an entry names, found as the scan finds them.
    const SatelliteSettings* settingsOf(const ScheduleSatellite& satellite) const {
        if (settings_ == nullptr) return nullptr;
        return settings_->find(table_[satellite.entry].satellite, satellite.view.set().name);
    }

    void draw(const LocalTime& now, double nowS) {
        console_.selectTextMode();
        setColors(console_, kPage);
        console_.clearScreen();
        writeAt(console_, kTitleRow, kNameColumn, "PASSES AND SKY VIEW");
        writeAt(console_, kTitleRow, kClockColumn, dateText(now) + "  " + timeText(now));
        writeAt(console_, kKeysRow, kDetailColumn, "UP/DOWN SELECT A PASS   Q BACK");
        if (sky_.problem != PassListProblem::None) {
            drawProblem(console_, sky_.problem);
            return;
        }
        if (passes_.empty()) {
            writeAt(console_, kFirstListRow, kNameColumn,
                    "NO PASSES OF THE SCHEDULE'S SATELLITES IN THE NEXT 24 HOURS");
            return;
        }
        drawList(nowS);
        const ComingPass& coming = passes_[selected_];
        const ScheduleSatellite& satellite = sky_.satellites[coming.satellite];
        drawPlot(console_, drawSkyPlot(marksOf(satellite.view, coming.pass, nowS)));
        drawDetails(console_, satellite, table_[satellite.entry], settingsOf(satellite),
                    coming.pass, nowS);
    }

    void drawList(double nowS) {
        setColors(console_, kHeader);
        std::string header(80, ' ');
        place(header, kNameColumn, "SATELLITE");
        place(header, kAosColumn, "AOS");
        place(header, kCountdownColumn, "AOS IN");
        place(header, kDurationColumn, "DURATION");
        place(header, kMaxElevationColumn, "MAX EL");
        place(header, kAosAzimuthColumn, "AOS AZ");
        place(header, kLosAzimuthColumn, "LOS AZ");
        const bool routes = std::any_of(passes_.begin(), passes_.end(),
                                        [](const ComingPass& p) { return !p.route.empty(); });
        if (routes) place(header, kRouteColumn, "ROUTE");
        writeAt(console_, kHeaderRow, 1, header);

        // The window of rows follows the selection.
        const std::size_t rows = kListRows;
        const std::size_t first = selected_ < rows ? 0 : selected_ - rows + 1;
        for (std::size_t i = first; i < passes_.size() && i < first + rows; ++i) {
            setColors(console_, i == selected_ ? kSelected : i == 0 ? kNextPass : kPage);
            const ComingPass& coming = passes_[i];
            writeAt(console_, kFirstListRow + static_cast<int>(i - first), 1,
                    listLine(sky_.satellites[coming.satellite], coming, console_.clock(), nowS));
        }
        setColors(console_, kPage);
        writeAt(console_, kCountRow, kNameColumn,
                "PASS " + std::to_string(selected_ + 1) + " OF " + std::to_string(passes_.size()));
    }

    Console& console_;
    const ScheduleTable& table_;
    ScheduleSky sky_;
    std::vector<ComingPass> passes_;
    std::size_t selected_ = 0;
    double refreshedAtS_ = 0.0;
    std::optional<Search> search_;
    std::function<orbit::RotatorReach()> rotatorReach_;
    // The reach the routes of the search under way are planned for.
    std::optional<orbit::RotatorReach> reach_;
    const SatelliteSettingsStore* settings_ = nullptr;
};

}  // namespace

void passView(Console& console, const SkySetup* sky, const ScheduleTable& table) {
    PassViewScreen(console, sky, table).run();
}

}  // namespace orbctl
