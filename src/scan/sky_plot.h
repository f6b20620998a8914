#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The polar sky plot of one pass drawn into character cells: north up, east right, the
// horizon and the 30 and 60 degree elevation rings, the track, AOS, LOS and the satellite
// now. Lines are half blocks of the PC character set, so each cell holds two square dots,
// one above the other. Pure: positions come in as numbers.
namespace orbctl {

// A direction in the sky: azimuth from north through east, elevation above the horizon.
struct SkyDirection {
    double azimuthDeg = 0.0;
    double elevationDeg = 0.0;
};

// What a cell shows, in rising order of precedence where marks meet.
enum class SkyInk : std::uint8_t { None, Ring, Label, Track, Aos, Los, Satellite };

struct SkyCell {
    std::uint8_t ch = ' ';
    SkyInk ink = SkyInk::None;
    bool operator==(const SkyCell&) const = default;
};

struct SkyMarks {
    std::vector<SkyDirection> track;  // in time order, AOS to LOS
    std::optional<SkyDirection> aos;
    std::optional<SkyDirection> los;
    std::optional<SkyDirection> now;
};

// The half-block characters of the PC character set.
inline constexpr std::uint8_t kUpperHalfBlock = 0xDF;
inline constexpr std::uint8_t kLowerHalfBlock = 0xDC;
inline constexpr std::uint8_t kFullBlock = 0xDB;
// The marks drawn over the lines.
inline constexpr std::uint8_t kAosMark = 'A';
inline constexpr std::uint8_t kLosMark = 'L';
inline constexpr std::uint8_t kSatelliteMark = '*';

class SkyPlot {
  public:
    // The horizon's radius in dots; the plot is the circle with a label cell on each side.
    static constexpr int kRadiusDots = 11;
    static constexpr int kColumns = 2 * kRadiusDots + 5;  // W, blank, circle, blank, E
    static constexpr int kRows = kRadiusDots + 3;         // N, circle in half rows, S

    // Row and column 0-based.
    const SkyCell& cell(int row, int column) const {
        return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }
    SkyCell& cell(int row, int column) {
        return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }
    // The cell where a direction is drawn (elevations below 0 on the horizon).
    static std::pair<int, int> cellOf(const SkyDirection& direction);

  private:
    std::array<std::array<SkyCell, kColumns>, kRows> cells_{};
};

SkyPlot drawSkyPlot(const SkyMarks& marks);

}  // namespace orbctl
