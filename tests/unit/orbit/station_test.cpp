/*
 * Checks parseStation on Maidenhead locators of four, six and eight characters and on
 * "latitude,longitude[,height]" text, together with the inputs it must refuse, each with a problem
 * message. Also checks stationEcefKm against points on the WGS84 ellipsoid, and dopplerFrequencies
 * and roundToTenHz for the uplink and downlink at 435 MHz.
 */
#include "orbit/station.h"

#include <gtest/gtest.h>

#include <string>

#include "orbit/doppler.h"

namespace orbctl::orbit {
namespace {

TEST(StationTest, LocatorsGiveTheCentreOfTheirSquare) {
    struct Case {
        const char* text;
        double latitudeDeg, longitudeDeg;
    };
    // A square spans 2 by 1 degrees, so JO62 is centred at 13.0, 52.5; letters five and six split
    // it into 5 by 2.5 minute subsquares centred 2.5 and 1.25 minutes in; digits seven and eight
    // split those into 30 by 15 seconds.
    const Case cases[] = {
        {"JO62", 52.5, 13.0},
        {"JO62QM", 52.5 + 1.25 / 60.0, 12.0 + 4.0 / 3.0 + 2.5 / 60.0},
        {"jo62qm", 52.5 + 1.25 / 60.0, 12.0 + 4.0 / 3.0 + 2.5 / 60.0},
        {"JO62QM48", 52.5 + (8 * 15 + 7.5) / 3600.0, 12.0 + 4.0 / 3.0 + (4 * 30 + 15) / 3600.0},
        {"AA00", -89.5, -179.0},
        {"RR99xx", 89.0 + 58.75 / 60.0, 178.0 + 117.5 / 60.0},
        {"FN31pr", 41.0 + 17 * 2.5 / 60.0 + 1.25 / 60.0, -74.0 + 15 * 5.0 / 60.0 + 2.5 / 60.0},
        {"QF56od", -34.0 + 3 * 2.5 / 60.0 + 1.25 / 60.0, 150.0 + 14 * 5.0 / 60.0 + 2.5 / 60.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const StationParse parse = parseStation(c.text);
        ASSERT_TRUE(parse.station.has_value()) << parse.problem;
        EXPECT_NEAR(parse.station->latitudeDeg, c.latitudeDeg, 1e-9);
        EXPECT_NEAR(parse.station->longitudeDeg, c.longitudeDeg, 1e-9);
        // A locator carries no height, so it is 0.
        EXPECT_EQ(parse.station->heightM, 0.0);
    }
}

TEST(StationTest, CoordinatesAndWhatIsRefused) {
    // Spaces around the numbers are accepted.
    const StationParse full = parseStation(" -33.87, 151.21 ,50");
    ASSERT_TRUE(full.station.has_value()) << full.problem;
    EXPECT_DOUBLE_EQ(full.station->latitudeDeg, -33.87);
    EXPECT_DOUBLE_EQ(full.station->longitudeDeg, 151.21);
    EXPECT_DOUBLE_EQ(full.station->heightM, 50.0);
    // The height is optional and defaults to 0.
    const StationParse flat = parseStation("52.5,-1");
    ASSERT_TRUE(flat.station.has_value()) << flat.problem;
    EXPECT_DOUBLE_EQ(flat.station->heightM, 0.0);

    // Each one gives no station and a non-empty problem: wrong locator lengths, letters or digits
    // out of range, coordinates beyond ±90 or ±180, the wrong number of fields, heights past the
    // bounds shown (9001 and -501), exponent notation, and NaN or infinity.
    for (const char* text : {"",
                             "JO6",
                             "JO62Q",
                             "JO62QM4",
                             "SA00",
                             "JS00",
                             "JO6AQM",
                             "JO62YM",
                             "JO62QMA8",
                             "91,0",
                             "-90.5,0",
                             "0,180.5",
                             "0,-181",
                             "north,east",
                             "52.5",
                             "52.5,13.4,10,1",
                             "52.5,13.4,high",
                             "52.5,13.4,9001",
                             "52.5,13.4,-501",
                             "1e1,0",
                             "nan,0",
                             "0,nan",
                             "51,0,nan",
                             "-nan,0",
                             "inf,0",
                             "0,-inf",
                             "51,0,infinity"}) {
        SCOPED_TRACE(text);
        const StationParse parse = parseStation(text);
        EXPECT_FALSE(parse.station.has_value());
        EXPECT_FALSE(parse.problem.empty());
    }
}

TEST(StationTest, EarthFixedPositionOnTheWgs84Ellipsoid) {
    struct Case {
        Station station;
        Vector3 expectedKm;
    };
    // The equator at the prime meridian lies on the x axis at the equatorial radius of 6378.137
    // km; a height of 1000 m adds 1 km; the poles sit at the polar radius of 6356.7523142 km.
    const Case cases[] = {
        {{0.0, 0.0, 0.0}, {6378.137, 0.0, 0.0}},
        {{0.0, 90.0, 1000.0}, {0.0, 6379.137, 0.0}},
        {{90.0, 0.0, 0.0}, {0.0, 0.0, 6356.7523142}},
        {{-90.0, 45.0, 0.0}, {0.0, 0.0, -6356.7523142}},
    };
    for (const Case& c : cases) {
        const Vector3 got = stationEcefKm(c.station);
        EXPECT_NEAR(got.x, c.expectedKm.x, 1e-6);
        EXPECT_NEAR(got.y, c.expectedKm.y, 1e-6);
        EXPECT_NEAR(got.z, c.expectedKm.z, 1e-6);
    }
}

TEST(DopplerTest, TheSatelliteHearsAndSendsTheGivenFrequency) {
    struct Case {
        double rangeRateKmPerS;
        double downlinkHz, uplinkHz;  // at 435 MHz
    };
    // 7 km/s away: 435e6 * 7 / c = 10157 Hz lower on the downlink.
    const Case cases[] = {
        {0.0, 435e6, 435e6},
        {7.0, 435e6 - 10157.027, 435e6 + 10157.264},
        {-7.0, 435e6 + 10157.027, 435e6 - 10156.790},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rangeRateKmPerS);
        // The range rate is in km/s, positive when receding.
        const DopplerFrequencies f = dopplerFrequencies(435e6, c.rangeRateKmPerS);
        EXPECT_NEAR(f.downlinkHz, c.downlinkHz, 0.01);
        EXPECT_NEAR(f.uplinkHz, c.uplinkHz, 0.01);
        // What the satellite receives, shifted by the same motion, is the given frequency.
        EXPECT_NEAR(dopplerFrequencies(f.uplinkHz, c.rangeRateKmPerS).downlinkHz, 435e6, 1e-6);
    }
    // Rounds to the nearest 10 Hz with halves going up: a remainder of 4.9 rounds down and 5.0
    // rounds up.
    EXPECT_EQ(roundToTenHz(435010004.9), 435010000.0);
    EXPECT_EQ(roundToTenHz(435010005.0), 435010010.0);
    // A remainder of 4 rounds down to 145899990.
    EXPECT_EQ(roundToTenHz(145899994.0), 145899990.0);
}

}  // namespace
}  // namespace orbctl::orbit
