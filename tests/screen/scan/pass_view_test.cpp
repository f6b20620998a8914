// The pass view on the fake clock with fixed TLE sets and station: the list against the pass
// search, the highlight and selection, the countdown once a second, the live figures and the
// plot during a pass, stale elements, and the message without a station.
#include "scan/pass_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "console/keys.h"
#include "orbit/rotator_route.h"
#include "scan/pass_list.h"
#include "scan/sky_plot.h"
#include "scan/tracking.h"
#include "support/pass_sky.h"
#include "support/test_rig.h"

namespace orbctl {
namespace {

using testing::kBerlin;
using testing::kDayS;
using testing::kDayStartS;
using testing::kTwoSatellites;
using testing::TestRig;

class PassViewTest : public ::testing::Test {
  protected:
    PassViewTest() {
        sky.station = kBerlin;
        sky.sets = orbit::readTleText(kTwoSatellites, "two.tle").sets;
        for (int k = 1; k <= ScheduleTable::kEntries; ++k) table[k] = kDefaultEntry;
        table[1] = {"ISS", "ON", "FM", 145.9f, "FM", 435.8f, "AOS"};
        table[2] = {"BENCH-LEO-01", "ON", "USB", 145.95f, "LSB", 435.85f, "1200"};
        rig.terminal.maxIdlePolls = 1000;
    }

    // The passes the view should list from a time: the search of every satellite, by AOS.
    std::vector<ComingPass> expectedPasses(double nowS) {
        listed = scheduleSky(&sky, table);
        return comingPasses(listed.satellites, nowS, kDayS);
    }

    // Runs the view from a time; keys come from the script. Keeps the screen as it is at
    // each key read in `screens`.
    void runView(double fromS, const SkySetup* setup = nullptr) {
        rig.clock.setUnixTime(fromS);
        rig.terminal.beforeRead = [this] {
            // The view as drawn: the turns of the wait while the list is searched are left out.
            if (rig.screen().textAt(1, 2, 19) != "PASSES AND SKY VIEW") return;
            screens.push_back(rig.screen());
            shownAtS.push_back(rig.clock.unixTimeS());
        };
        passView(rig.console, setup != nullptr ? setup : &sky, table);
    }

    int fg(const Screen& s, int r, int c) const { return s.cell(r, c).attr & 15; }
    int bg(const Screen& s, int r, int c) const { return (s.cell(r, c).attr >> 4) & 7; }

    TestRig rig;
    SkySetup sky;
    ScheduleTable table;
    ScheduleSky listed;
    std::vector<Screen> screens;
    std::vector<double> shownAtS;
};

TEST_F(PassViewTest, ListsThePassSearchWithTheNextPassSelectedAndDownMovesTheSelection) {
    const double nowS = kDayStartS + 60.0;
    const std::vector<ComingPass> passes = expectedPasses(nowS);
    ASSERT_GE(passes.size(), 8u);
    rig.terminal.pressExtended(scan::kDown);
    rig.terminal.pressExtended(scan::kUp);
    rig.terminal.type("q");
    runView(nowS);
    ASSERT_EQ(screens.size(), 3u);

    const Screen& first = screens[0];
    EXPECT_EQ(first.textAt(1, 2, 19), "PASSES AND SKY VIEW");
    EXPECT_EQ(first.textAt(1, 61, 20), "12-12-2026  00:01:00");
    EXPECT_EQ(testing::rightTrimmed(first.textAt(3, 1, 80)),
              " SATELLITE  AOS       AOS IN          DURATION MAX EL AOS AZ LOS AZ");
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const orbit::Pass& pass = passes[static_cast<std::size_t>(i)].pass;
        const std::string& name =
            listed.satellites[passes[static_cast<std::size_t>(i)].satellite].name;
        EXPECT_EQ(testing::rightTrimmed(first.textAt(4 + i, 2, 10)), name.substr(0, 10));
        EXPECT_EQ(first.textAt(4 + i, 13, 8), localTimeText(pass.aosUnixTimeS, 0));
        EXPECT_EQ(testing::rightTrimmed(first.textAt(4 + i, 23, 15)), countdownText(pass, nowS));
        char maxEl[16];
        std::snprintf(maxEl, sizeof maxEl, "%6.1f", pass.maxElevationDeg);
        EXPECT_EQ(first.textAt(4 + i, 48, 6), maxEl);
    }
    EXPECT_EQ(testing::rightTrimmed(first.textAt(11, 2, 30)),
              "PASS 1 OF " + std::to_string(passes.size()));

    // The next pass is the selected one at first: the selection bar, white on blue.
    EXPECT_EQ(fg(first, 4, 1), 15);
    EXPECT_EQ(bg(first, 4, 1), 1);
    EXPECT_EQ(fg(first, 5, 40), 1);
    EXPECT_EQ(bg(first, 5, 40), 7);
    // Down: the bar moves on, the next pass keeps its own colour.
    const Screen& down = screens[1];
    EXPECT_EQ(fg(down, 4, 1), 4);
    EXPECT_EQ(bg(down, 4, 1), 7);
    EXPECT_EQ(bg(down, 5, 80), 1);
    EXPECT_EQ(testing::rightTrimmed(down.textAt(11, 2, 30)),
              "PASS 2 OF " + std::to_string(passes.size()));
    EXPECT_EQ(bg(screens[2], 4, 1), 1);
}

TEST_F(PassViewTest, TheCountdownRedrawsOnceASecondAndTheViewSleepsBetween) {
    const double nowS = kDayStartS + 60.3;
    const std::vector<ComingPass> passes = expectedPasses(nowS);
    rig.terminal.timePasses = true;
    rig.terminal.pressAt(5'000, charKey('Q'));
    runView(nowS);

    // A showing at each second of the clock, the countdown one second less each time.
    ASSERT_GE(screens.size(), 5u);
    const double aosS = passes.at(0).pass.aosUnixTimeS;
    for (std::size_t i = 1; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(testing::rightTrimmed(screens[i].textAt(4, 23, 15)),
                  durationText(std::round(aosS) - std::round(shownAtS[i])));
        EXPECT_EQ(testing::rightTrimmed(screens[i].textAt(4, 23, 15)),
                  durationText(std::round(aosS) - std::round(shownAtS[i - 1]) - 1.0));
    }
    // Before the first showing, the search of the two satellites gave the wait a turn
    // between them, without sleeping (a scan underneath keeps its moments).
    ASSERT_FALSE(rig.terminal.waits.empty());
    EXPECT_EQ(rig.terminal.waits.front().timeoutMs, 0);
    const std::vector<std::int64_t> wakes = rig.terminal.sleepingWakeMoments();
    ASSERT_GE(wakes.size(), 4u);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(wakes[i] - wakes[i - 1], 1000);
}

TEST_F(PassViewTest, DuringAPassTheLiveFiguresAndThePlotShowTheSatelliteNow) {
    const orbit::SatelliteView iss(sky.sets.at(0), kBerlin, 0.0);
    const orbit::Pass pass = *iss.nextPass(kDayStartS, kDayS);
    const double nowS = std::floor((pass.aosUnixTimeS + pass.losUnixTimeS) / 2.0);
    rig.terminal.type("q");
    runView(nowS);
    ASSERT_EQ(screens.size(), 1u);
    const Screen& s = screens[0];

    EXPECT_EQ(testing::rightTrimmed(s.textAt(4, 23, 15)),
              "in pass " + durationText(std::round(pass.losUnixTimeS) - nowS));
    EXPECT_EQ(testing::rightTrimmed(s.textAt(12, 32, 40)), "ISS  (ENTRY 1)");

    const orbit::LookAngles look = iss.lookAt(nowS).angles;
    char where[64];
    std::snprintf(where, sizeof where, "NOW  AZ %5.1f  EL %4.1f", look.azimuthDeg,
                  look.elevationDeg);
    EXPECT_EQ(testing::rightTrimmed(s.textAt(17, 32, 49)), where);
    EXPECT_EQ(s.textAt(18, 32, 6), "RANGE ");
    const double downHz = iss.dopplerAt(435'800'000.0, nowS)->downlinkHz;
    const double upHz = iss.dopplerAt(145'900'000.0, nowS)->uplinkHz;
    char shift[32];
    std::snprintf(shift, sizeof shift, "%+.2f KHZ", (orbit::roundToTenHz(downHz) - 435.8e6) / 1e3);
    EXPECT_EQ(testing::rightTrimmed(s.textAt(19, 32, 49)),
              "DOWN " + megahertzText(downHz) + " MHZ  " + shift);
    std::snprintf(shift, sizeof shift, "%+.2f KHZ", (orbit::roundToTenHz(upHz) - 145.9e6) / 1e3);
    EXPECT_EQ(testing::rightTrimmed(s.textAt(20, 32, 49)),
              "UP   " + megahertzText(upHz) + " MHZ  " + shift);

    // The plot at rows 12.., columns 2..: the satellite where it is now, AOS and LOS marks.
    const auto cellAt = [&s](const SkyDirection& d) {
        const auto [row, column] = SkyPlot::cellOf(d);
        return s.cell(12 + row, 2 + column);
    };
    EXPECT_EQ(cellAt({look.azimuthDeg, look.elevationDeg}).ch, kSatelliteMark);
    EXPECT_EQ(fg(s, 12 + SkyPlot::cellOf({look.azimuthDeg, look.elevationDeg}).first,
                 2 + SkyPlot::cellOf({look.azimuthDeg, look.elevationDeg}).second),
              15);
    EXPECT_EQ(cellAt({pass.aosAzimuthDeg, 0.0}).ch, kAosMark);
    EXPECT_EQ(cellAt({pass.losAzimuthDeg, 0.0}).ch, kLosMark);
    EXPECT_EQ(s.cell(12, 15).ch, 'N');
    EXPECT_EQ(bg(s, 12, 15), 0);
    EXPECT_EQ(testing::rightTrimmed(s.textAt(22, 32, 49)), "ELEMENTS 1.0 DAYS OLD");
}

// The satellite's offsets from SATPARAM.INI move the frequencies at the satellite, as the
// tracking tunes them; the shift shown stays the Doppler shift alone.
TEST_F(PassViewTest, TheLiveFrequenciesIncludeTheSatellitesOffsets) {
    rig.drive.write("SATPARAM.INI", "[ISS]\nrx_offset_hz = 1200\ntx_offset_hz = -850\n");
    rig.settings.reload();
    ASSERT_NE(rig.settings.find("ISS"), nullptr);
    sky.settings = &rig.settings;
    const orbit::SatelliteView iss(sky.sets.at(0), kBerlin, 0.0);
    const orbit::Pass pass = *iss.nextPass(kDayStartS, kDayS);
    const double nowS = std::floor((pass.aosUnixTimeS + pass.losUnixTimeS) / 2.0);
    rig.terminal.type("q");
    runView(nowS);
    ASSERT_EQ(screens.size(), 1u);
    const Screen& s = screens[0];

    const double downAtSatelliteHz = 435'800'000.0 + 1200.0;
    const double upAtSatelliteHz = 145'900'000.0 - 850.0;
    const double downHz = iss.dopplerAt(downAtSatelliteHz, nowS)->downlinkHz;
    const double upHz = iss.dopplerAt(upAtSatelliteHz, nowS)->uplinkHz;
    // The offsets are large enough to show in the frequencies' 10 Hz digits.
    ASSERT_NE(megahertzText(downHz), megahertzText(iss.dopplerAt(435.8e6, nowS)->downlinkHz));
    ASSERT_NE(megahertzText(upHz), megahertzText(iss.dopplerAt(145.9e6, nowS)->uplinkHz));
    char shift[32];
    std::snprintf(shift, sizeof shift, "%+.2f KHZ",
                  (orbit::roundToTenHz(downHz) - downAtSatelliteHz) / 1e3);
    EXPECT_EQ(testing::rightTrimmed(s.textAt(19, 32, 49)),
              "DOWN " + megahertzText(downHz) + " MHZ  " + shift);
    std::snprintf(shift, sizeof shift, "%+.2f KHZ",
                  (orbit::roundToTenHz(upHz) - upAtSatelliteHz) / 1e3);
    EXPECT_EQ(testing::rightTrimmed(s.textAt(20, 32, 49)),
              "UP   " + megahertzText(upHz) + " MHZ  " + shift);
}

// How a pass's track goes through north: clockwise (from the west half of the sky to the
// east over azimuth 0), anticlockwise, or not at all.
enum class NorthCrossing { None, Clockwise, Anticlockwise };
NorthCrossing northCrossing(const std::vector<orbit::TrackPoint>& track) {
    for (std::size_t i = 1; i < track.size(); ++i) {
        const double step = track[i].azimuthDeg - track[i - 1].azimuthDeg;
        if (step < -180.0) return NorthCrossing::Clockwise;
        if (step > 180.0) return NorthCrossing::Anticlockwise;
    }
    return NorthCrossing::None;
}

// With a rotator, each pass shows the way the rotator will turn for it: on a rotator that
// turns 450 degrees from north, a pass crossing north clockwise goes on into the overlap, one
// crossing anticlockwise starts in the overlap, on the far side of the stop. Without one, the
// column and its heading stay empty.
TEST_F(PassViewTest, TheRouteColumnShowsTheRotatorsWayWhenARotatorIsSet) {
    const double nowS = kDayStartS + 60.0;
    const std::vector<ComingPass> passes = expectedPasses(nowS);
    std::size_t north = passes.size();
    NorthCrossing crossing = NorthCrossing::None;
    for (std::size_t i = 0; i < passes.size() && north == passes.size(); ++i) {
        const ComingPass& c = passes[i];
        crossing = northCrossing(listed.satellites[c.satellite].view.track(c.pass, 1.0));
        if (crossing != NorthCrossing::None) north = i;
    }
    ASSERT_LT(north, passes.size());
    const int northRow = 4 + static_cast<int>(std::min<std::size_t>(north, 6));

    const orbit::RotatorReach reach{0.0, 450.0, 0.0, 90.0};
    for (const bool withRotator : {true, false}) {
        SCOPED_TRACE(withRotator);
        SkySetup setup = sky;
        if (withRotator) setup.rotatorReach = [&reach] { return reach; };
        screens.clear();
        for (std::size_t i = 0; i < north; ++i) rig.terminal.pressExtended(scan::kDown);
        rig.terminal.type("q");
        runView(nowS, &setup);
        ASSERT_EQ(screens.size(), north + 1);
        const Screen& first = screens.front();
        const Screen& last = screens.back();
        if (!withRotator) {
            EXPECT_EQ(first.textAt(3, 69, 12), std::string(12, ' '));
            for (int r = 4; r < 11; ++r) EXPECT_EQ(first.textAt(r, 69, 12), std::string(12, ' '));
            EXPECT_EQ(last.textAt(northRow, 69, 12), std::string(12, ' '));
            continue;
        }
        EXPECT_EQ(first.textAt(3, 69, 5), "ROUTE");
        EXPECT_EQ(testing::rightTrimmed(last.textAt(northRow, 69, 12)),
                  crossing == NorthCrossing::Clockwise ? "overlap" : "far side");
        for (std::size_t i = 0; i < 7 && i < passes.size(); ++i) {
            SCOPED_TRACE(i);
            const ComingPass& c = passes[i];
            const orbit::RotatorRoute route = orbit::planRotatorRoute(
                listed.satellites[c.satellite].view.track(c.pass, 1.0), reach);
            EXPECT_EQ(testing::rightTrimmed(first.textAt(4 + static_cast<int>(i), 69, 12)),
                      orbit::routeName(route.kind));
        }
    }
}

TEST_F(PassViewTest, StaleElementsAreSaidInRed) {
    rig.terminal.type("q");
    runView(kDayStartS + 20.25 * kDayS);
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(testing::rightTrimmed(screens[0].textAt(22, 32, 49)),
              "ELEMENTS 21 DAYS OLD: TIMES MAY BE OFF");
    EXPECT_EQ(fg(screens[0], 22, 32), 4);
}

TEST_F(PassViewTest, WithoutStationOrElementsAMessageInsteadOfTheList) {
    SkySetup noStation = sky;
    noStation.station.reset();
    SkySetup noElements = sky;
    noElements.sets.clear();
    const struct {
        const char* name;
        const SkySetup* setup;
        const char* row4;
    } cases[] = {
        {"no station", &noStation,
         "NO STATION: SET ORBCTL_QTH TO A LOCATOR OR LAT,LON BEFORE STARTING"},
        {"no elements", &noElements,
         "NO ELEMENTS FOR THE SCHEDULE'S SATELLITES: PUT *.TLE, NASABARE.TXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screens.clear();
        rig.terminal.type("q");
        runView(kDayStartS, c.setup);
        ASSERT_EQ(screens.size(), 1u);
        EXPECT_EQ(testing::trimmedRow(screens[0], 4), " " + std::string(c.row4));
        EXPECT_EQ(testing::trimmedRow(screens[0], 3), "");
        EXPECT_EQ(testing::trimmedRow(screens[0], 12), "");
        // Without a clock to wait for, the view still wakes with its clock only.
        EXPECT_EQ(screens[0].textAt(1, 61, 20), "12-12-2026  00:00:00");
    }
}

// The list follows the clock: a pass that ends leaves it, and the 24 hours move on with the
// clock even while no pass ends (here: the clock set an hour and a half on, or a day back).
TEST_F(PassViewTest, TheListFollowsTheClock) {
    const double fromS = kDayStartS + 60.0;
    for (const double laterS : {fromS + 5400.0, fromS - 86400.0}) {
        SCOPED_TRACE(laterS - fromS);
        screens.clear();
        shownAtS.clear();
        rig.terminal.type("xq");
        bool moved = false;
        rig.clock.setUnixTime(fromS);
        rig.terminal.beforeRead = [&] {
            screens.push_back(rig.screen());
            if (!moved) rig.clock.setUnixTime(laterS);
            moved = true;
        };
        passView(rig.console, &sky, table);
        ASSERT_EQ(screens.size(), 2u);
        const std::vector<ComingPass> before = expectedPasses(fromS);
        const std::vector<ComingPass> after = expectedPasses(laterS);
        EXPECT_EQ(testing::rightTrimmed(screens[0].textAt(11, 2, 30)),
                  "PASS 1 OF " + std::to_string(before.size()));
        EXPECT_EQ(testing::rightTrimmed(screens[1].textAt(11, 2, 30)),
                  "PASS 1 OF " + std::to_string(after.size()));
        EXPECT_EQ(screens[1].textAt(4, 13, 8), localTimeText(after.at(0).pass.aosUnixTimeS, 0));
    }
}

}  // namespace
}  // namespace orbctl
