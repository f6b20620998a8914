/*
 * Exercises SatelliteView with element sets that are read once from a reference TLE file. It
 * covers pass search outcomes for a geostationary satellite that is seen and one that is not, AOS
 * and LOS of a pass, a pass already in progress, Doppler at 435 MHz, a decayed orbit that ends the
 * search with a model error, and brief grazing passes. A separate test gives Sgp4Model elements
 * outside its range and checks that it reports an error rather than a non-finite position. The
 * fixture fills sets_ in SetUpTestSuite, so every fixture test shares those sets and looks them up
 * by name.
 */
#include "orbit/satellite_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace orbctl::orbit {
namespace {

// 2026-12-12 00:00 UTC.
constexpr double kStartUnixS = 1797033600.0;
constexpr double kDayS = 86400.0;
// Station fields are latitude and longitude in degrees, then height in metres.
const Station kBerlin{52.5208, 13.375, 40.0};
const Station kSydney{-33.87, 151.21, 50.0};

class SatelliteViewTest : public ::testing::Test {
  protected:
    // Runs once before the suite's first test; the path is built from ORBCTL_ORBIT_TEST_DIR.
    static void SetUpTestSuite() {
        std::ifstream file(std::string(ORBCTL_ORBIT_TEST_DIR) + "/data/reference.tle");
        std::stringstream text;
        // Reads the whole file into one string.
        text << file.rdbuf();
        sets_ = readTleText(text.str(), "reference.tle").sets;
    }
    static const TleSet& set(const char* name) {
        const TleSet* found = findTleSet(sets_, name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    static std::vector<TleSet> sets_;
};
std::vector<TleSet> SatelliteViewTest::sets_;

TEST_F(SatelliteViewTest, GeostationaryInViewNeverSetsAndOutOfViewNeverRises) {
    // A 5-degree minimum elevation.
    const SatelliteView fromBerlin(set("QO-100"), kBerlin, 5.0);
    const PassSearch up = fromBerlin.passesBetween(kStartUnixS, kStartUnixS + 10 * kDayS);
    // The satellite stays above the minimum throughout, so the search reports NeverSets and lists
    // no passes.
    EXPECT_EQ(up.outcome, PassOutcome::NeverSets);
    EXPECT_TRUE(up.passes.empty());
    EXPECT_TRUE(fromBerlin.isUp(kStartUnixS + 3 * kDayS));

    const SatelliteView fromSydney(set("QO-100"), kSydney, 0.0);
    const PassSearch down = fromSydney.passesBetween(kStartUnixS, kStartUnixS + 10 * kDayS);
    // One that never rises gives the ordinary Passes outcome with an empty list, not a separate
    // outcome.
    EXPECT_EQ(down.outcome, PassOutcome::Passes);
    EXPECT_TRUE(down.passes.empty());
    EXPECT_FALSE(fromSydney.isUp(kStartUnixS));
    EXPECT_FALSE(fromSydney.nextPass(kStartUnixS, 10 * kDayS).has_value());
}

TEST_F(SatelliteViewTest, APassAnswersUpNextAosAndLosAndDopplerQueries) {
    const SatelliteView view(set("ISS (ZARYA)"), kBerlin, 0.0);
    // Searches one day from the start.
    const std::optional<Pass> pass = view.nextPass(kStartUnixS, kDayS);
    ASSERT_TRUE(pass.has_value());
    // The start is outside a pass, so the pass is found whole.
    EXPECT_FALSE(pass->inProgressAtStart);
    EXPECT_FALSE(view.isUp(pass->aosUnixTimeS - 1.0));
    EXPECT_TRUE(view.isUp(pass->aosUnixTimeS + 1.0));
    EXPECT_TRUE(view.isUp(pass->losUnixTimeS - 1.0));
    EXPECT_FALSE(view.isUp(pass->losUnixTimeS + 1.0));
    EXPECT_LT(pass->aosUnixTimeS, pass->maxElevationUnixTimeS);
    EXPECT_LT(pass->maxElevationUnixTimeS, pass->losUnixTimeS);
    // At AOS the elevation is within 0.01 degrees of the zero minimum.
    EXPECT_NEAR(view.lookAt(pass->aosUnixTimeS).angles.elevationDeg, 0.0, 0.01);

    // From the middle of the pass, it is the pass in progress.
    const std::optional<Pass> during = view.nextPass(pass->maxElevationUnixTimeS, kDayS);
    ASSERT_TRUE(during.has_value());
    EXPECT_TRUE(during->inProgressAtStart);
    // A pass in progress reports the search start as its AOS.
    EXPECT_EQ(during->aosUnixTimeS, pass->maxElevationUnixTimeS);
    // Its LOS agrees with the full pass's to within 0.1 s.
    EXPECT_NEAR(during->losUnixTimeS, pass->losUnixTimeS, 0.1);

    // Approaching at AOS the downlink is heard high, receding at LOS low; about 10 kHz at
    // 435 MHz, and zero shift at the highest point.
    const auto atAos = view.dopplerAt(435e6, pass->aosUnixTimeS);
    const auto atTop = view.dopplerAt(435e6, pass->maxElevationUnixTimeS);
    const auto atLos = view.dopplerAt(435e6, pass->losUnixTimeS);
    ASSERT_TRUE(atAos && atTop && atLos);
    EXPECT_GT(atAos->downlinkHz - 435e6, 8000.0);
    EXPECT_LT(atAos->downlinkHz - 435e6, 11000.0);
    // The uplink is shifted the opposite way from the downlink.
    EXPECT_LT(atAos->uplinkHz, 435e6);
    EXPECT_NEAR(atTop->downlinkHz, 435e6, 300.0);
    EXPECT_LT(atLos->downlinkHz - 435e6, -8000.0);
}

TEST_F(SatelliteViewTest, ADecayedSatelliteEndsTheSearchWithTheModelsError) {
    // A rocket body whose last elements put its perigee under the surface: it is lost within
    // the hour.
    const TleParse parse =
        parseTleLines("1 28872U 05037B   05333.02012661  .25992681  00000-0  24476-3 0  1534",
                      "2 28872  96.4736 157.9986 0303955 244.0492 110.6523 16.46015938 10708");
    ASSERT_TRUE(parse.set.has_value());
    const SatelliteView view(*parse.set, kBerlin, 0.0);
    const double epoch = parse.set->epochUnixTimeS();
    const PassSearch search = view.passesBetween(epoch, epoch + kDayS);
    // The search stops with ModelError and records which error occurred and when.
    EXPECT_EQ(search.outcome, PassOutcome::ModelError);
    EXPECT_EQ(search.error, ModelError::Decayed);
    // Between 50 and 60 minutes after epoch.
    EXPECT_GT(search.errorUnixTimeS, epoch + 50 * 60.0);
    EXPECT_LT(search.errorUnixTimeS, epoch + 3600.0);
    // At that moment lookAt reports the same error, dopplerAt gives nothing and isUp is false.
    EXPECT_EQ(view.lookAt(search.errorUnixTimeS).error, ModelError::Decayed);
    EXPECT_FALSE(view.dopplerAt(435e6, search.errorUnixTimeS).has_value());
    EXPECT_FALSE(view.isUp(search.errorUnixTimeS));
}

TEST(ModelErrorTest, ElementsOutsideTheModelGiveAnErrorNeverANan) {
    // Eccentricity 0.99 with a drag term that eats the orbit within minutes, and a mean
    // motion so low the semi-major axis leaves every range the model was made for.
    const TleParse parse =
        parseTleLines("1 99991U 05037B   05333.02012661  .99999999  00000-0  99999+9 0  1530",
                      "2 99991  96.4736 157.9986 9900000 244.0492 110.6523 16.46015938 10700");
    ASSERT_TRUE(parse.set.has_value()) << parse.problem;
    // Built straight from the mean elements, with no station or view.
    const Sgp4Model model(parse.set->meanElements());
    for (double minutes : {0.0, 1.0, 10.0, 100.0, 1000.0, 1e5}) {
        const Propagation p = model.propagate(minutes);
        // Any time that gives no error must give a finite position.
        if (p.error == ModelError::None) {
            EXPECT_TRUE(std::isfinite(norm(p.teme.positionKm))) << minutes;
        }
    }
    // By 1e5 minutes the model must report an error.
    EXPECT_NE(model.propagate(1e5).error, ModelError::None);
}

TEST_F(SatelliteViewTest, BriefGrazingPassesAreFound) {
    // Around a pass's highest point, a minimum elevation just under it leaves a pass of a few
    // seconds, between the samples the search steps by.
    const SatelliteView view(set("FOX-1B (AO-91)"), kBerlin, 0.0);
    // The first pass of the day at a zero minimum, from which the grazing minimums are taken.
    const std::optional<Pass> pass = view.nextPass(kStartUnixS, kDayS);
    ASSERT_TRUE(pass.has_value());
    for (double belowTopDeg : {0.001, 0.01, 0.05}) {
        SCOPED_TRACE(belowTopDeg);
        // Minimums between 0.001 and 0.05 degrees under that pass's highest elevation.
        const SatelliteView grazing(set("FOX-1B (AO-91)"), kBerlin,
                                    pass->maxElevationDeg - belowTopDeg);
        const std::optional<Pass> brief =
            grazing.nextPass(pass->aosUnixTimeS, pass->losUnixTimeS - pass->aosUnixTimeS);
        ASSERT_TRUE(brief.has_value());
        // The brief pass still peaks within 2 s of the full pass's highest point.
        EXPECT_NEAR(brief->maxElevationUnixTimeS, pass->maxElevationUnixTimeS, 2.0);
        EXPECT_LT(brief->losUnixTimeS - brief->aosUnixTimeS, 30.0);
        EXPECT_GT(brief->losUnixTimeS, brief->aosUnixTimeS);
    }
}

}  // namespace
}  // namespace orbctl::orbit
