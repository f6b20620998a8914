// The element readers: TLE with Alpha-5 numbers, OMM as CSV, JSON and XML, Gpredict's key
// files, the format told by content, range checks and the one catalogue.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "orbit/catalogue.h"
#include "orbit/element_text.h"
#include "orbit/key_file.h"
#include "orbit/omm.h"
#include "orbit/sgp4.h"
#include "orbit/tle.h"

namespace orbctl::orbit {
namespace {

// Two readings of one set count as the same when their propagated positions differ by less than a
// millionth of a kilometre.
constexpr double kSameStateKm = 1e-6;
// Minutes from epoch at which states are compared: the epoch itself, one day, about a week, and
// half a day before the epoch.
const double kMinutes[] = {0.0, 1440.0, 10000.0, -720.0};

// Reads a whole fixture file from the test data directory in binary mode, so carriage returns are
// kept.
std::string fixture(const std::string& name) {
    std::ifstream file(std::string(ORBCTL_ORBIT_TEST_DIR) + "/data/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string fixturePath(const std::string& name) {
    return std::string(ORBCTL_ORBIT_TEST_DIR) + "/data/" + name;
}

// A line with its checksum column replaced by the right digit.
std::string withChecksum(std::string line) {
    // Column 69 of a TLE line holds the checksum, so index 68 gets the digit that tleChecksum
    // computes for the line.
    line[68] = static_cast<char>('0' + tleChecksum(line));
    return line;
}

Vector3 positionAt(const TleSet& set, double minutes) {
    // Builds a new model on each call, so each position comes from a fresh propagation; any model
    // error fails the calling test.
    const Propagation p = Sgp4Model(set.meanElements()).propagate(minutes);
    EXPECT_EQ(p.error, ModelError::None);
    return p.teme.positionKm;
}

double distanceKm(const Vector3& a, const Vector3& b) {
    return norm(a - b);
}

TEST(ElementFormatTest, OmmRecordsGiveTheStatesOfTheSameTleSets) {
    const TleReadResult tle = readElementText(fixture("elements.tle"), "elements.tle");
    // The streamed message runs only when the assertion fails, so warnings.front() is called only
    // when warnings is not empty.
    ASSERT_TRUE(tle.warnings.empty()) << tle.warnings.front();
    ASSERT_EQ(tle.sets.size(), 5u);
    EXPECT_EQ(tle.sets.back().catalogNumber, 100001);  // A0001
    // Each OMM fixture must give the same five sets in the same order, with its own file name as
    // source, an epoch within 1e-5 s, and positions within kSameStateKm at every time in kMinutes.
    for (const char* name : {"elements.csv", "elements.json", "elements.xml"}) {
        SCOPED_TRACE(name);
        const TleReadResult omm = readElementText(fixture(name), name);
        ASSERT_TRUE(omm.warnings.empty()) << omm.warnings.front();
        ASSERT_EQ(omm.sets.size(), tle.sets.size());
        for (std::size_t k = 0; k < tle.sets.size(); ++k) {
            const TleSet& a = tle.sets[k];
            const TleSet& b = omm.sets[k];
            SCOPED_TRACE(a.name);
            EXPECT_EQ(b.name, a.name);
            EXPECT_EQ(b.catalogNumber, a.catalogNumber);
            EXPECT_EQ(b.source, name);
            EXPECT_NEAR(b.epochUnixTimeS(), a.epochUnixTimeS(), 1e-5);
            for (double t : kMinutes) {
                EXPECT_LT(distanceKm(positionAt(a, t), positionAt(b, t)), kSameStateKm) << t;
            }
        }
    }
}

// python3-sgp4 reads the same CSV and XML files with its own OMM reader.
TEST(ElementFormatTest, OmmStatesAgreeWithAnIndependentReader) {
    const std::string python = ORBCTL_SYSTEM_PYTHON;
    // ORBCTL_SYSTEM_PYTHON is empty when no python was found at build time, and then the test is
    // skipped rather than failed.
    if (python.empty()) GTEST_SKIP() << "python3 with python3-sgp4 is not installed";
    for (const char* name : {"elements.csv", "elements.xml"}) {
        SCOPED_TRACE(name);
        const TleReadResult ours = readElementText(fixture(name), name);
        const std::string command = python + " " + ORBCTL_ORBIT_TEST_DIR + "/omm_states.py " +
                                    fixturePath(name) + " 0 1440 10000 -720";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        int number = 0, compared = 0;
        double t = 0, x = 0, y = 0, z = 0;
        while (std::fscanf(pipe, "%d %lf %lf %lf %lf", &number, &t, &x, &y, &z) == 5) {
            const TleSet* set = nullptr;
            // Searches the sets by catalogue number in order; if a number repeats, the last match
            // is used.
            for (const TleSet& s : ours.sets) {
                if (s.catalogNumber == number) set = &s;
            }
            ASSERT_NE(set, nullptr) << number;
            EXPECT_LT(distanceKm(positionAt(*set, t), Vector3{x, y, z}), kSameStateKm)
                << number << " at " << t;
            ++compared;
        }
        // A non-zero exit status of the script fails the test even when every line read matched.
        ASSERT_EQ(::pclose(pipe), 0);
        // Five sets at four times give 20 states, so a smaller count means lines were missing.
        EXPECT_EQ(compared, 20);
    }
}

TEST(ElementFormatTest, TheFormatIsToldByContent) {
    // A byte-order mark and blanks before '[' still mean JSON, a bracketed first line means a key
    // file, a line of field names means CSV, and empty text falls back to TLE.
    const std::pair<std::string, ElementFormat> cases[] = {
        {fixture("elements.tle"), ElementFormat::Tle},
        {fixture("elements.csv"), ElementFormat::OmmCsv},
        {fixture("elements.json"), ElementFormat::OmmJson},
        {fixture("elements.xml"), ElementFormat::OmmXml},
        {"\xEF\xBB\xBF  \n[\n {\"A\":1}]", ElementFormat::OmmJson},
        {"[]", ElementFormat::OmmJson},
        {"{\"NORAD_CAT_ID\":1}", ElementFormat::OmmJson},
        {"[Satellite]\nNAME=AO-7\n", ElementFormat::KeyFile},
        {"[7530]\nNAME=AO-7\n", ElementFormat::KeyFile},
        {"NORAD_CAT_ID,EPOCH\n", ElementFormat::OmmCsv},
        {"", ElementFormat::Tle},
    };
    for (const auto& [text, format] : cases) {
        EXPECT_EQ(detectElementFormat(text), format) << text.substr(0, 40);
    }
}

TEST(ElementFormatTest, CatalogueNumbersAlpha5AndNineDigits) {
    struct Case {
        const char* field;
        int number;  // -1: refused
    };
    const Case cases[] = {
        {"25544", 25544},  {"00005", 5},      {"A0000", 100000}, {"A0001", 100001},
        {"H9999", 179999}, {"J0000", 180000}, {"P0000", 230000}, {"Z9999", 339999},
        {"a0001", 100001}, {"I0000", -1},     {"O0000", -1},     {"A001", -1},
        {"AB001", -1},     {"-1234", -1},     {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const auto number = alpha5Number(c.field);
        if (c.number < 0) {
            EXPECT_FALSE(number.has_value());
        } else {
            ASSERT_TRUE(number.has_value());
            EXPECT_EQ(*number, c.number);
            // Lower case is read, but alpha5Text writes capitals, so "a0001" does not round-trip.
            if (std::string(c.field) != "a0001") {
                EXPECT_EQ(alpha5Text(*number), c.field);
            }
        }
    }
    // Beyond Z9999 the number is written in plain digits.
    EXPECT_EQ(alpha5Text(340000), "340000");

    // A set named by its number answers to either form.
    const TleReadResult read = readTleText(fixture("elements.tle"), "f");
    const TleSet* newest = findTleSet(read.sets, "a0001");
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->name, "NEWSAT-1");
    EXPECT_EQ(findTleSet(read.sets, "100001"), newest);

    // OMM numbers of nine digits.
    std::string csv = fixture("elements.csv");
    // The eight-character ",100001," field of the last record is replaced by a nine-digit number,
    // which is beyond the Alpha-5 range.
    const std::size_t at = csv.find(",100001,");
    csv.replace(at, 8, ",270000123,");
    const TleReadResult omm = readOmmCsv(csv, "f");
    ASSERT_EQ(omm.sets.size(), 5u);
    EXPECT_EQ(omm.sets.back().catalogNumber, 270000123);
    EXPECT_EQ(findTleSet(omm.sets, "270000123"), &omm.sets.back());
}

// One line of the CSV fixture with a field changed.
std::string csvWith(const std::string& name, const std::string& value) {
    std::string csv = fixture("elements.csv");
    std::istringstream lines(csv);
    std::string header, record;
    std::getline(lines, header);
    std::getline(lines, record);
    // getline leaves the CR of each CRLF line in place, so it is dropped here to keep it out of
    // the last field.
    header.pop_back();  // CR
    record.pop_back();
    std::vector<std::string> names, values;
    std::istringstream h(header), r(record);
    for (std::string item; std::getline(h, item, ',');) names.push_back(item);
    for (std::string item; std::getline(r, item, ',');) values.push_back(item);
    std::string changed;
    for (std::size_t k = 0; k < names.size(); ++k) {
        // The value is inserted unescaped, which is how the "A,B" case below produces an
        // eighteenth field.
        changed += (k ? "," : "") + (names[k] == name ? value : values[k]);
    }
    return header + "\n" + changed + "\n";
}

TEST(ElementFormatTest, ADamagedOmmRecordIsSkippedWithItsLine) {
    const std::pair<std::string, std::string> csvCases[] = {
        {csvWith("EPOCH", "2026-13-11T12:00:00"), "f:2: EPOCH is not a date and time"},
        {csvWith("EPOCH", "2026-02-29T12:00:00"), "EPOCH is not a date and time"},
        {csvWith("EPOCH", ""), "EPOCH is not a date and time"},
        {csvWith("MEAN_MOTION", "nan"), "MEAN_MOTION is not a number"},
        {csvWith("MEAN_MOTION", "-1"), "mean motion is not positive"},
        {csvWith("MEAN_MOTION", ""), "MEAN_MOTION is missing"},
        {csvWith("ECCENTRICITY", "1.0"), "eccentricity out of range"},
        {csvWith("INCLINATION", "inf"), "INCLINATION is not a number"},
        {csvWith("INCLINATION", "181"), "inclination out of range"},
        {csvWith("NORAD_CAT_ID", "1234567890"), "NORAD_CAT_ID is not a catalogue number"},
        {csvWith("BSTAR", "1e400"), "BSTAR is not a number"},
        {csvWith("OBJECT_NAME", "A,B"), "f:2: 18 fields where the header names 17"},
    };
    // Each damaged record must leave no set and exactly one warning; "f:2:" is the record's line,
    // after the header.
    for (const auto& [text, warning] : csvCases) {
        SCOPED_TRACE(warning);
        const TleReadResult read = readOmmCsv(text, "f");
        EXPECT_TRUE(read.sets.empty());
        ASSERT_EQ(read.warnings.size(), 1u);
        EXPECT_NE(read.warnings.front().find(warning), std::string::npos) << read.warnings[0];
    }
    // A quoted name may hold a comma.
    const TleReadResult quoted = readOmmCsv(csvWith("OBJECT_NAME", "\"A,\"\"B\"\"\""), "f");
    ASSERT_EQ(quoted.sets.size(), 1u);
    // CSV quoting turns "A,""B""" into A,"B": the outer quotes are removed and each doubled quote
    // becomes one.
    EXPECT_EQ(quoted.sets.front().name, "A,\"B\"");

    // JSON: the damaged record is named by its line, the next one is read.
    const std::string json = "[\n{\"NORAD_CAT_ID\": 1, \"EPOCH\": \"2026-12-11T12:00:00\"},\n" +
                             fixture("elements.json").substr(1);
    const TleReadResult fromJson = readOmmJson(json, "f");
    EXPECT_EQ(fromJson.sets.size(), 5u);
    ASSERT_EQ(fromJson.warnings.size(), 1u);
    EXPECT_EQ(fromJson.warnings.front(), "f:2: MEAN_MOTION is missing, record skipped");
    // Broken JSON stops the reading with the sets read so far.
    const std::string broken = fixture("elements.json").substr(0, 700);
    const TleReadResult fromBroken = readOmmJson(broken, "f");
    EXPECT_EQ(fromBroken.sets.size(), 1u);
    ASSERT_EQ(fromBroken.warnings.size(), 1u);
    EXPECT_NE(fromBroken.warnings.front().find("not valid JSON"), std::string::npos);

    // XML: a segment with a bad number, named by the line its segment begins on.
    std::string xml = fixture("elements.xml");
    const std::size_t at = xml.find("<INCLINATION>51.6416");
    // Both texts are 20 characters long, so the replacement changes one digit and leaves the rest
    // of the file in place.
    xml.replace(at, 20, "<INCLINATION>51.6x16");
    const TleReadResult fromXml = readOmmXml(xml, "f");
    // Only the damaged segment is dropped; the other four sets are read.
    EXPECT_EQ(fromXml.sets.size(), 4u);
    ASSERT_EQ(fromXml.warnings.size(), 1u);
    EXPECT_EQ(fromXml.warnings.front(), "f:5: INCLINATION is not a number, record skipped");
    // A document cut short keeps the whole segments before the cut.
    const TleReadResult cut = readOmmXml(fixture("elements.xml").substr(0, 2500), "f");
    // Cutting at byte 2500 must keep at least one whole segment and lose at least one.
    EXPECT_GE(cut.sets.size(), 1u);
    EXPECT_LT(cut.sets.size(), 5u);
}

TEST(ElementFormatTest, GpredictKeyFiles) {
    const TleReadResult tle = readTleText(fixture("elements.tle"), "f");
    const TleSet& iss = tle.sets.front();
    std::istringstream lines(fixture("elements.tle"));
    std::string name, line1, line2;
    // The first three lines of the TLE fixture are the name and both lines of the same set as
    // tle.sets.front().
    std::getline(lines, name);
    std::getline(lines, line1);
    std::getline(lines, line2);

    // A per-satellite .sat file.
    const std::string sat = "[Satellite]\nVERSION=1.1\nNAME=ISS\nNICKNAME=ISS\nTLE1=" + line1 +
                            "\nTLE2=" + line2 + "\nSTATUS=0\n";
    const TleReadResult fromSat = readKeyFileText(sat, "25544.sat");
    ASSERT_EQ(fromSat.sets.size(), 1u);
    EXPECT_EQ(fromSat.sets.front().name, "ISS");
    EXPECT_EQ(fromSat.sets.front().catalogNumber, iss.catalogNumber);
    EXPECT_DOUBLE_EQ(fromSat.sets.front().meanMotionRevPerDay, iss.meanMotionRevPerDay);

    // satellites.dat: one section per number; one damaged set, one section without TLE.
    std::string damaged = line2;
    // Swaps the checksum digit between 0 and 1, so the set's second line no longer checks.
    damaged[68] = damaged[68] == '0' ? '1' : '0';
    const std::string dat = "[25544]\r\nNAME=ISS (ZARYA)\r\nTLE1=" + line1 + "\r\nTLE2=" + line2 +
                            "\r\n\r\n[99999]\r\nNAME=NO ELEMENTS\r\n\r\n[25545]\r\nNAME=BAD\r\n" +
                            "TLE1=" + line1 + "\r\nTLE2=" + damaged + "\r\n";
    // The bracketed numeric section must lead readElementText to the key-file reader for this
    // text.
    const TleReadResult fromDat = readElementText(dat, "satellites.dat");
    ASSERT_EQ(fromDat.sets.size(), 1u);
    EXPECT_EQ(fromDat.sets.front().name, "ISS (ZARYA)");
    EXPECT_EQ(fromDat.sets.front().source, "satellites.dat");
    ASSERT_EQ(fromDat.warnings.size(), 1u);
    EXPECT_EQ(fromDat.warnings.front(), "satellites.dat:9: bad checksum on TLE2, set skipped");
}

TEST(ElementFormatTest, EveryTleFieldIsRangeChecked) {
    const std::string iss1 =
        "1 25544U 98067A   26345.50000000  .00016717  00000-0  30270-3 0  9992";
    const std::string iss2 =
        "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.49815377491238";
    // Overwrites text at a 1-based TLE column and recomputes the checksum, so the only fault in
    // the line is the one under test.
    auto with = [](std::string line, std::size_t column, const std::string& text) {
        line.replace(column - 1, text.size(), text);
        return withChecksum(line);
    };
    struct Case {
        std::string line1, line2, problem;
    };
    // Epoch days 0 and 367, an inclination above 180 or below 0, a node of 360.0001, a perigee of
    // 400, a negative mean anomaly and a mean motion of 0 must each be refused.
    const Case cases[] = {
        {with(iss1, 21, "000.50000000"), iss2, "epoch day of year out of range"},
        {with(iss1, 21, "367.00000000"), iss2, "epoch day of year out of range"},
        {with(iss1, 21, "  nan       "), iss2, "epoch is not a number"},
        {with(iss1, 21, "  inf       "), iss2, "epoch is not a number"},
        {with(iss1, 21, ". 5170000000"), iss2, "epoch"},
        {iss1, with(iss2, 9, "180.0001"), "inclination out of range"},
        {iss1, with(iss2, 9, " -0.0001"), "inclination out of range"},
        {iss1, with(iss2, 18, "360.0001"), "right ascension of the node out of range"},
        {iss1, with(iss2, 35, "400.0000"), "argument of perigee out of range"},
        {iss1, with(iss2, 44, "-10.0000"), "mean anomaly out of range"},
        {iss1, with(iss2, 53, " 0.00000000"), "mean motion is not positive"},
        {iss1, with(iss2, 53, "        nan"), "an element of line 2 is not a number"},
        {iss1, with(iss2, 9, " 63.4]00"), "an element of line 2 is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line1 + " / " + c.line2);
        const TleReadResult read = readTleText("SAT\n" + c.line1 + "\n" + c.line2 + "\n", "f");
        EXPECT_TRUE(read.sets.empty());
        ASSERT_EQ(read.warnings.size(), 1u);
        // The warning must start with "f:2: ", the line of the set's first element line after the
        // name, even when the fault is in the second line.
        EXPECT_EQ(read.warnings.front().rfind("f:2: ", 0), 0u);
        EXPECT_NE(read.warnings.front().find(c.problem), std::string::npos) << read.warnings[0];
    }
    // The damaged Molniya set a fuzzer found: its epoch is no number of days.
    const TleReadResult fuzzed = readTleText(
        "SAT molniya_old\n"
        "1 25544U 98067A  . 5170000000000  .00016717  00000-0  10270-3 0  9000\n"
        "2 25544  63.4000] 247.4627 7000000 130.5360 325.0288  2.00600000 12348\n",
        "f");
    EXPECT_TRUE(fuzzed.sets.empty());
    ASSERT_EQ(fuzzed.warnings.size(), 1u);
    EXPECT_EQ(fuzzed.warnings.front().rfind("f:2: ", 0), 0u);
    // The limits themselves are sound.
    const TleParse edge = parseTleLines(with(iss1, 21, "366.99999999"), with(iss2, 9, "180.0000"));
    EXPECT_TRUE(edge.set.has_value()) << edge.problem;
}

TEST(ElementFormatTest, TheNewestEpochWinsInTheCatalogue) {
    const TleReadResult read = readElementText(fixture("elements.tle"), "a.tle");
    std::vector<TleSet> sets = read.sets;
    TleSet newer = read.sets[1];
    // This copy is one day newer than set 1, so it must replace it; the copy of set 0, three days
    // older, must not replace set 0.
    newer.epochDayOfYear += 1.0;
    newer.name = "AO-91 NEWER";
    newer.source = "b.tle";
    TleSet older = read.sets[0];
    older.epochDayOfYear -= 3.0;
    older.source = "c.tle";
    sets.push_back(newer);
    sets.push_back(older);
    const std::vector<TleSet> catalogue = mergeCatalogue(sets);
    // Merging the seven sets leaves five: the newer AO-91 set sits at index 1, and set 0 from the
    // first file is kept.
    ASSERT_EQ(catalogue.size(), 5u);
    EXPECT_EQ(catalogue[1].name, "AO-91 NEWER");
    EXPECT_EQ(catalogue[1].source, "b.tle");
    EXPECT_EQ(catalogue[0].source, "a.tle");
}

TEST(ElementFormatTest, AgeWarningsGrowWithAge) {
    const TleReadResult read = readTleText(fixture("elements.tle"), "f");
    const TleSet& iss = read.sets[0];
    const TleSet& molniya = read.sets[2];
    // The limits differ by kind: the near-earth ISS set is fresh at 14 days and too old at 60.01,
    // while the deep-space Molniya set is fresh at 29 days and too old at 181. A negative age
    // counts by its size, so 15 days before epoch is drifting.
    ASSERT_FALSE(isDeepSpace(iss));
    ASSERT_TRUE(isDeepSpace(molniya));
    struct Case {
        const TleSet* set;
        double days;
        ElementAge age;
    };
    const Case cases[] = {
        {&iss, 14.0, ElementAge::Fresh},        {&iss, 14.01, ElementAge::Drifting},
        {&iss, -15.0, ElementAge::Drifting},    {&iss, 60.0, ElementAge::Drifting},
        {&iss, 60.01, ElementAge::TooOld},      {&molniya, 29.0, ElementAge::Fresh},
        {&molniya, 31.0, ElementAge::Drifting}, {&molniya, 181.0, ElementAge::TooOld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set->name + " " + std::to_string(c.days));
        EXPECT_EQ(elementAge(*c.set, c.set->epochUnixTimeS() + c.days * 86400.0), c.age);
    }
    EXPECT_EQ(elementAgeText(ElementAge::Drifting), "predictions may be off by minutes");
    EXPECT_EQ(elementAgeText(ElementAge::TooOld),
              "these elements are too old to plan by: run --update");
}

// The resonance walk is kept between propagations: any order of times gives the figures a
// fresh model gives.
TEST(DeepSpaceTest, KeptResonanceStepsChangeNoResult) {
    const TleReadResult read = readTleText(fixture("elements.tle"), "f");
    // Nine years of 365.25 days in minutes, 4,733,640, far enough for a long resonance walk.
    const double nineYears = 9.0 * 365.25 * 1440.0;
    // The times jump back and forth, cross zero and straddle 720 minutes, so a kept walk must be
    // moved in both directions.
    const double times[] = {nineYears, 10.0,  nineYears - 1.0, 5000.0, -nineYears,
                            719.999,   720.0, 1440.0,          -720.0, nineYears + 3000.0};
    // Sets 2 and 3 of the fixture; set 2 is the deep-space Molniya set from
    // AgeWarningsGrowWithAge.
    for (const TleSet& set : {read.sets[2], read.sets[3]}) {
        SCOPED_TRACE(set.name);
        const Sgp4Model reused(set.meanElements());
        for (double t : times) {
            // The reused model's results must equal a fresh model's exactly, with no tolerance.
            const Propagation a = reused.propagate(t);
            const Propagation b = Sgp4Model(set.meanElements()).propagate(t);
            ASSERT_EQ(a.error, b.error);
            EXPECT_EQ(a.teme.positionKm.x, b.teme.positionKm.x) << t;
            EXPECT_EQ(a.teme.positionKm.y, b.teme.positionKm.y) << t;
            EXPECT_EQ(a.teme.velocityKmPerS.z, b.teme.velocityKmPerS.z) << t;
        }
        // A NaN time gives an error result instead of a state.
        EXPECT_EQ(reused.propagate(std::nan("")).error, ModelError::NoFiniteState);
    }
}

}  // namespace
}  // namespace orbctl::orbit
