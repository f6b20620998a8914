#include "scan/sky_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace orbctl {
namespace {

constexpr int kR = SkyPlot::kRadiusDots;
constexpr int kDots = 2 * kR + 1;
// Where the circle's dots begin in the cells: one label row above, a label column and a
// blank column to the left.
constexpr int kFirstRow = 1;
constexpr int kFirstColumn = 2;
constexpr double kRadPerDeg = std::numbers::pi / 180.0;

struct Dot {
    int x;  // 0 (west edge) to 2R (east edge)
    int y;  // 0 (north edge) to 2R (south edge)
};

using DotInks = std::array<std::array<SkyInk, kDots>, kDots>;

// Elevation 90 at the centre, 0 on the horizon ring, linear in between.
Dot dotOf(const SkyDirection& direction) {
    const double elevation = std::clamp(direction.elevationDeg, 0.0, 90.0);
    const double r = kR * (90.0 - elevation) / 90.0;
    const double az = direction.azimuthDeg * kRadPerDeg;
    const int x = static_cast<int>(std::lround(kR + r * std::sin(az)));
    const int y = static_cast<int>(std::lround(kR - r * std::cos(az)));
    return {std::clamp(x, 0, kDots - 1), std::clamp(y, 0, kDots - 1)};
}

void ink(DotInks& dots, Dot dot, SkyInk what) {
    SkyInk& at = dots[static_cast<std::size_t>(dot.y)][static_cast<std::size_t>(dot.x)];
    at = std::max(at, what);
}

void drawRing(DotInks& dots, double elevationDeg) {
    for (int step = 0; step < 360; ++step) {
        ink(dots, dotOf({static_cast<double>(step), elevationDeg}), SkyInk::Ring);
    }
}

// Every dot on the straight line between two dots, so a fast part of the track has no gaps.
void drawSegment(DotInks& dots, Dot from, Dot to) {
    const int steps = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
    for (int i = 0; i <= steps; ++i) {
        const double f = steps == 0 ? 0.0 : static_cast<double>(i) / steps;
        ink(dots,
            {static_cast<int>(std::lround(from.x + f * (to.x - from.x))),
             static_cast<int>(std::lround(from.y + f * (to.y - from.y)))},
            SkyInk::Track);
    }
}

void putMark(SkyPlot& plot, int row, int column, std::uint8_t ch, SkyInk what) {
    SkyCell& cell = plot.cell(row, column);
    if (what >= cell.ink) cell = {ch, what};
}

}  // namespace

std::pair<int, int> SkyPlot::cellOf(const SkyDirection& direction) {
    const Dot dot = dotOf(direction);
    return {kFirstRow + dot.y / 2, kFirstColumn + dot.x};
}

SkyPlot drawSkyPlot(const SkyMarks& marks) {
    DotInks dots{};
    for (double elevation : {0.0, 30.0, 60.0}) drawRing(dots, elevation);
    ink(dots, {kR, kR}, SkyInk::Ring);  // the zenith
    for (std::size_t i = 0; i < marks.track.size(); ++i) {
        const Dot here = dotOf(marks.track[i]);
        drawSegment(dots, i == 0 ? here : dotOf(marks.track[i - 1]), here);
    }

    // Two dots, one above the other, make a cell: a half block for one, a full block for
    // both, in the ink of the stronger.
    SkyPlot plot;
    for (int y = 0; y < kDots; y += 2) {
        for (int x = 0; x < kDots; ++x) {
            const SkyInk top = dots[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            const SkyInk bottom =
                y + 1 < kDots ? dots[static_cast<std::size_t>(y + 1)][static_cast<std::size_t>(x)]
                              : SkyInk::None;
            const bool upper = top != SkyInk::None;
            const bool lower = bottom != SkyInk::None;
            if (!upper && !lower) continue;
            const std::uint8_t ch = upper && lower ? kFullBlock
                                    : upper        ? kUpperHalfBlock
                                                   : kLowerHalfBlock;
            plot.cell(kFirstRow + y / 2, kFirstColumn + x) = {ch, std::max(top, bottom)};
        }
    }

    const int middleRow = kFirstRow + kR / 2;
    putMark(plot, 0, kFirstColumn + kR, 'N', SkyInk::Label);
    putMark(plot, SkyPlot::kRows - 1, kFirstColumn + kR, 'S', SkyInk::Label);
    putMark(plot, middleRow, 0, 'W', SkyInk::Label);
    putMark(plot, middleRow, SkyPlot::kColumns - 1, 'E', SkyInk::Label);

    const auto mark = [&plot](const std::optional<SkyDirection>& at, std::uint8_t ch, SkyInk what) {
        if (!at) return;
        const auto [row, column] = SkyPlot::cellOf(*at);
        putMark(plot, row, column, ch, what);
    };
    mark(marks.aos, kAosMark, SkyInk::Aos);
    mark(marks.los, kLosMark, SkyInk::Los);
    mark(marks.now, kSatelliteMark, SkyInk::Satellite);
    return plot;
}

}  // namespace orbctl
