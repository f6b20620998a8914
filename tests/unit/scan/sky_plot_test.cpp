/*
 * Checks the sky plot, which maps an azimuth and elevation onto a grid of character cells, each
 * holding a byte and an ink. picture renders the grid as text so that whole drawings can be
 * compared with string literals; the expected blank picture has 14 rows of 27 columns. The tests
 * cover the blank rings and compass labels, where SkyPlot::cellOf puts a direction, and how
 * drawSkyPlot joins a sparse pass into a connected track with AOS, LOS and current-position marks
 * on top.
 */
#include "scan/sky_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace orbctl {
namespace {

// The plot as text: ' upper half, , lower half, # full block, marks and labels as they are.
std::vector<std::string> picture(const SkyPlot& plot) {
    std::vector<std::string> rows;
    for (int r = 0; r < SkyPlot::kRows; ++r) {
        std::string row;
        for (int c = 0; c < SkyPlot::kColumns; ++c) {
            const std::uint8_t ch = plot.cell(r, c).ch;
            // The three block glyphs become printable characters; every other cell, labels
            // included, is copied as its own byte.
            row += ch == kUpperHalfBlock   ? '\''
                   : ch == kLowerHalfBlock ? ','
                   : ch == kFullBlock      ? '#'
                                           : static_cast<char>(ch);
        }
        rows.push_back(row);
    }
    return rows;
}

// The rings sit around the centre cell at row 6, column 13, and match the cells the next test
// expects for the horizon and the 30 and 60 degree elevations.
TEST(SkyPlotTest, RingsAndCompassPoints) {
    const std::vector<std::string> expected = {
        "             N             ", "       ,,,#'''''#,,,       ", "     ,#'           '#,     ",
        "   ,#'  ,,#'''''#,,  '#,   ", "   #   #'   ,,,   '#   #   ", "  #'  #'  #'' ''#  '#  '#  ",
        "W #   #  #'  ,  '#  #   # E", "  #   #  '#     #'  #   #  ", "  '#  '#  ''#,#''  #'  #'  ",
        "   #,  '#,,     ,,#'  ,'   ", "    '#,   '''''''   ,#'    ", "      '#,,,     ,,,#'      ",
        "          '''''''          ", "             S             ",
    };
    // An empty SkyMarks draws no pass, only the rings and the labels.
    const std::vector<std::string> drawn = picture(drawSkyPlot({}));
    EXPECT_EQ(drawn, expected);
}

// North on the horizon is 5 rows above the centre, while east is 11 columns to its right, so in
// cells the circle is drawn about twice as wide as it is tall.
TEST(SkyPlotTest, DirectionsLandOnTheirCells) {
    const struct {
        SkyDirection direction;
        int row, column;
    } cases[] = {
        {{0.0, 0.0}, 1, 13},     // north on the horizon: top of the circle
        {{90.0, 0.0}, 6, 24},    // east: right
        {{180.0, 0.0}, 12, 13},  // south: bottom
        {{270.0, 0.0}, 6, 2},    // west: left
        {{123.0, 90.0}, 6, 13},  // overhead: the centre, whatever the azimuth
        {{0.0, 30.0}, 3, 13},    // the 30 degree ring, north
        {{0.0, 60.0}, 4, 13},    // the 60 degree ring, north
        {{45.0, -4.0}, 2, 21},   // below the horizon: on it
        {{45.0, 0.0}, 2, 21},
    };
    for (const auto& c : cases) {
        // Azimuth times 1000 plus elevation packs both angles into one traced number.
        SCOPED_TRACE(c.direction.azimuthDeg * 1000 + c.direction.elevationDeg);
        EXPECT_EQ(SkyPlot::cellOf(c.direction), std::make_pair(c.row, c.column));
    }
}

// The cells of one ink.
std::vector<std::pair<int, int>> cellsOf(const SkyPlot& plot, SkyInk ink) {
    // Cells are collected in row-major order; connected does not depend on that order.
    std::vector<std::pair<int, int>> cells;
    for (int r = 0; r < SkyPlot::kRows; ++r) {
        for (int c = 0; c < SkyPlot::kColumns; ++c) {
            if (plot.cell(r, c).ink == ink) cells.emplace_back(r, c);
        }
    }
    return cells;
}

// True when every cell touches another of the set (a track without gaps).
bool connected(const std::vector<std::pair<int, int>>& cells) {
    for (const auto& [r, c] : cells) {
        const bool touches = std::any_of(cells.begin(), cells.end(), [&](const auto& other) {
            return other != std::pair{r, c} && std::abs(other.first - r) <= 1 &&
                   std::abs(other.second - c) <= 1;
        });
        if (!touches) return false;
    }
    return true;
}

// Passes as a few widely spaced points; the plot joins them.
TEST(SkyPlotTest, TracksAreJoinedAndMarkedAtAosLosAndNow) {
    const struct {
        const char* name;
        std::vector<SkyDirection> track;
        SkyDirection now;
    } cases[] = {
        {"north crossing",
         {{300.0, 0.0}, {330.0, 15.0}, {0.0, 20.0}, {30.0, 15.0}, {60.0, 0.0}},
         {0.0, 20.0}},
        {"overhead",
         {{200.0, 0.0}, {200.0, 45.0}, {20.0, 89.0}, {20.0, 45.0}, {20.0, 0.0}},
         {20.0, 89.0}},
        {"low pass", {{150.0, 0.0}, {180.0, 4.0}, {210.0, 0.0}}, {180.0, 4.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SkyMarks marks;
        marks.track = c.track;
        // The first and last track points are the AOS and LOS marks, as in a real pass.
        marks.aos = c.track.front();
        marks.los = c.track.back();
        marks.now = c.now;
        const SkyPlot plot = drawSkyPlot(marks);

        const auto at = [&plot](const SkyDirection& d) {
            const auto [row, column] = SkyPlot::cellOf(d);
            return plot.cell(row, column);
        };
        // Marks replace the track on their cells, which is why the middle points below may show
        // the satellite instead of track ink.
        EXPECT_EQ(at(c.track.front()), (SkyCell{kAosMark, SkyInk::Aos}));
        EXPECT_EQ(at(c.track.back()), (SkyCell{kLosMark, SkyInk::Los}));
        EXPECT_EQ(at(c.now), (SkyCell{kSatelliteMark, SkyInk::Satellite}));
        for (std::size_t i = 1; i + 1 < c.track.size(); ++i) {
            const SkyInk ink = at(c.track[i]).ink;
            EXPECT_TRUE(ink == SkyInk::Track || ink == SkyInk::Satellite) << i;
        }
        // The marked cells are added back before the connectivity check, because otherwise the
        // gaps they leave in the track ink would split the line.
        std::vector<std::pair<int, int>> line = cellsOf(plot, SkyInk::Track);
        for (SkyInk mark : {SkyInk::Aos, SkyInk::Los, SkyInk::Satellite}) {
            for (const auto& cell : cellsOf(plot, mark)) line.push_back(cell);
        }
        EXPECT_TRUE(connected(line));
        // Four label cells remain in every case, so no track passes over the compass letters.
        EXPECT_EQ(cellsOf(plot, SkyInk::Label).size(), 4u);
    }
}

TEST(SkyPlotTest, WithoutAPassOnlyRingsAndLabels) {
    const SkyPlot plot = drawSkyPlot({});
    EXPECT_TRUE(cellsOf(plot, SkyInk::Track).empty());
    EXPECT_TRUE(cellsOf(plot, SkyInk::Satellite).empty());
    EXPECT_EQ(plot.cell(0, 13), (SkyCell{'N', SkyInk::Label}));
    // E sits in the last column of the centre row, two columns beyond the horizon cell at column
    // 24.
    EXPECT_EQ(plot.cell(6, 26), (SkyCell{'E', SkyInk::Label}));
}

}  // namespace
}  // namespace orbctl
