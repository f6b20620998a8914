// The pass view's list: which satellites, the passes against the pass search, the countdown
// and time texts.
#include "scan/pass_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "support/pass_sky.h"

namespace orbctl {
namespace {

using testing::kBerlin;
using testing::kDayS;
using testing::kDayStartS;
using testing::kTwoSatellites;

// Every entry, numbered from 1, is reset to the default, so only the entries a test sets name
// satellites. The two element sets and the Berlin station give real passes to search.
class PassListTest : public ::testing::Test {
  protected:
    PassListTest() {
        sky.station = kBerlin;
        sky.sets = orbit::readTleText(kTwoSatellites, "two.tle").sets;
        for (int k = 1; k <= ScheduleTable::kEntries; ++k) table[k] = kDefaultEntry;
    }
    SkySetup sky;
    ScheduleTable table;
};

TEST_F(PassListTest, TheScheduleNamesTheSatellitesOnceEachFromTheirFirstEntry) {
    // The name is trimmed, so " ISS " matches and is listed as "ISS".
    table[3].satellite = " ISS ";
    table[5].satellite = "BENCH-LEO-01";
    table[7].satellite = "ZARYA";  // the same set as entry 3
    // An unknown name is skipped without raising a problem while other entries match; entry 7
    // names the same set as entry 3, so it adds no second listing.
    table[9].satellite = "NO-SUCH-SAT";
    const ScheduleSky listed = scheduleSky(&sky, table);
    ASSERT_EQ(listed.problem, PassListProblem::None);
    ASSERT_EQ(listed.satellites.size(), 2u);
    EXPECT_EQ(listed.satellites[0].entry, 3);
    EXPECT_EQ(listed.satellites[0].name, "ISS");
    EXPECT_EQ(listed.satellites[1].entry, 5);
}

TEST_F(PassListTest, WithoutStationOrElementsTheProblemIsNamed) {
    table[1].satellite = "ISS";
    // A missing SkySetup and a SkySetup whose station is reset both count as no station.
    EXPECT_EQ(scheduleSky(nullptr, table).problem, PassListProblem::NoStation);
    SkySetup noStation = sky;
    noStation.station.reset();
    EXPECT_EQ(scheduleSky(&noStation, table).problem, PassListProblem::NoStation);
    // With a station present, a table naming only an unknown satellite, or sets emptied, gives
    // NoElements.
    table[1].satellite = "NOSAT";
    EXPECT_EQ(scheduleSky(&sky, table).problem, PassListProblem::NoElements);
    SkySetup noSets = sky;
    noSets.sets.clear();
    table[1].satellite = "ISS";
    EXPECT_EQ(scheduleSky(&noSets, table).problem, PassListProblem::NoElements);
}

TEST_F(PassListTest, ThePassesAreThoseOfThePassSearchSortedByAos) {
    table[1].satellite = "ISS";
    table[2].satellite = "BENCH-LEO-01";
    const ScheduleSky listed = scheduleSky(&sky, table);
    const std::vector<ComingPass> passes = comingPasses(listed.satellites, kDayStartS, kDayS);

    // The expected total is the sum of what passesBetween finds for each satellite over the same
    // day; comingPasses must list exactly that many, sorted by AOS and with no route filled in.
    std::size_t expected = 0;
    for (std::size_t s = 0; s < listed.satellites.size(); ++s) {
        const orbit::PassSearch search =
            listed.satellites[s].view.passesBetween(kDayStartS, kDayStartS + kDayS);
        ASSERT_FALSE(search.passes.empty());
        expected += search.passes.size();
        for (const orbit::Pass& pass : search.passes) {
            // c.satellite indexes listed.satellites, so s identifies which satellite a listed pass
            // belongs to.
            const bool found = std::any_of(passes.begin(), passes.end(), [&](const ComingPass& c) {
                // The search finds AOS and LOS to within a second wherever it starts.
                return c.satellite == s &&
                       std::fabs(c.pass.aosUnixTimeS - pass.aosUnixTimeS) <= 1.0 &&
                       std::fabs(c.pass.losUnixTimeS - pass.losUnixTimeS) <= 1.0;
            });
            EXPECT_TRUE(found) << listed.satellites[s].name << " " << pass.aosUnixTimeS;
        }
    }
    EXPECT_EQ(passes.size(), expected);
    EXPECT_TRUE(std::is_sorted(passes.begin(), passes.end(), [](const auto& a, const auto& b) {
        return a.pass.aosUnixTimeS < b.pass.aosUnixTimeS;
    }));
    EXPECT_TRUE(std::all_of(passes.begin(), passes.end(),
                            [](const ComingPass& c) { return c.route.empty(); }));
}

TEST_F(PassListTest, APassInProgressKeepsItsAosAndAnEndedOneIsGone) {
    table[1].satellite = "ISS";
    const ScheduleSky listed = scheduleSky(&sky, table);
    const orbit::Pass first = *listed.satellites[0].view.nextPass(kDayStartS, kDayS);
    // Starting halfway through the first pass, the listed pass must keep its real AOS and LOS,
    // with inProgressAtStart false and inPass true at that moment.
    const double middleS = (first.aosUnixTimeS + first.losUnixTimeS) / 2.0;

    const std::vector<ComingPass> during = comingPasses(listed.satellites, middleS, kDayS);
    ASSERT_FALSE(during.empty());
    EXPECT_NEAR(during[0].pass.aosUnixTimeS, first.aosUnixTimeS, 1.0);
    EXPECT_NEAR(during[0].pass.losUnixTimeS, first.losUnixTimeS, 1.0);
    EXPECT_FALSE(during[0].pass.inProgressAtStart);
    EXPECT_TRUE(inPass(during[0].pass, middleS));

    // One second after the first LOS, that pass has dropped out and the first listed pass rises
    // later.
    const std::vector<ComingPass> after =
        comingPasses(listed.satellites, first.losUnixTimeS + 1.0, kDayS);
    ASSERT_FALSE(after.empty());
    EXPECT_GT(after[0].pass.aosUnixTimeS, first.losUnixTimeS);
}

TEST(PassListTextTest, CountdownToAosOrInPassToLos) {
    orbit::Pass pass;
    pass.aosUnixTimeS = 10'000.0;
    pass.losUnixTimeS = 10'600.0;
    // For example, 754.2 s before AOS shows 754 s as "12:34", and 3723 s shows "1:02:03" with
    // hours added. Inside the pass, the remaining time to LOS is shown: at 10'288 there are 312 s
    // left, "5:12", and 0.6 s left still shows "0:01".
    const std::pair<double, const char*> cases[] = {
        {10'000.0 - 754.2, "12:34"},  // between the times as shown, each to the second
        {10'000.0 - 5.0, "0:05"},    {10'000.0 - 3723.0, "1:02:03"},
        {10'000.0 - 0.5, "0:00"},  // the clock text shows the AOS second already
        {10'000.0 - 0.6, "0:01"},    {10'000.0, "in pass 10:00"},
        {10'288.0, "in pass 5:12"},  {10'599.4, "in pass 0:01"},
    };
    for (const auto& [nowS, text] : cases) {
        SCOPED_TRACE(nowS);
        EXPECT_EQ(countdownText(pass, nowS), text);
    }
    // A negative duration clamps to "0:00", and an hour shows with its hours field as "1:00:00".
    EXPECT_EQ(durationText(-3.0), "0:00");
    EXPECT_EQ(durationText(3600.0), "1:00:00");
}

TEST(PassListTextTest, LocalTimesTakeTheZoneOffsetAndWrapAtMidnight) {
    // 2026-12-12 23:59:30 UTC.
    const double lateS = 1'797'119'970.0;
    struct Case {
        double unixTimeS;
        long utcOffsetS;
        const char* text;
    } const cases[] = {
        {lateS, 0, "23:59:30"},
        {lateS + 45.0, 0, "00:00:15"},
        {lateS + 86'400.0 + 30.4, 0, "00:00:00"},
        {lateS - 3600.0, 0, "22:59:30"},
        {lateS, 3600, "00:59:30"},
        {lateS, -5 * 3600, "18:59:30"},
        {lateS + 0.5, 5 * 3600 + 1800, "05:29:31"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(localTimeText(c.unixTimeS, c.utcOffsetS), c.text)
            << c.unixTimeS << " " << c.utcOffsetS;
    }
}

}  // namespace
}  // namespace orbctl
