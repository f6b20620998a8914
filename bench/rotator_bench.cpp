// Rotator pointing over simulated passes: the program's planned route and follower against a
// naive follower that sends the satellite's direction every second when it moved 5 degrees.
// The rotator turns each axis at a fixed rate toward the last position sent. Printed per
// pass and follower: commands sent, the largest pointing error of the antenna (and of the
// aims sent) from AOS, or from when the antenna first found the satellite, to LOS, with its
// cause, and the time the turn to the AOS point took.
//
// Usage: rotator_bench [SLEW_DEG_PER_S]   (default 6)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "orbit/rotator_follower.h"
#include "orbit/rotator_route.h"

namespace {

using namespace orbctl::orbit;

constexpr double kRad = std::numbers::pi / 180.0;
constexpr double kEarthRadiusKm = 6371.0;
constexpr double kAltitudeKm = 420.0;  // a space-station orbit
constexpr double kEarthMuKm3PerS2 = 398600.4418;
constexpr double kStepS = 0.1;
// The naive follower: every second, the direction now, when an axis moved this much.
constexpr double kNaiveIntervalS = 1.0;
constexpr double kNaiveThresholdDeg = 5.0;

// A circular orbit over a spherical earth seen from a station on it (no earth rotation):
// the satellite passes at its closest with the given elevation, moving along a heading.
struct SkyModel {
    double offsetRad;   // the orbit's angular distance from the station's zenith
    double headingDeg;  // direction of motion, from north through east
    double rateRadPerS = std::sqrt(kEarthMuKm3PerS2 / std::pow(kEarthRadiusKm + kAltitudeKm, 3));

    TrackPoint at(double t) const {
        const double r = kEarthRadiusKm + kAltitudeKm;
        const double h = headingDeg * kRad;
        const double along[3] = {std::sin(h), std::cos(h), 0.0};
        const double cross[3] = {std::cos(h), -std::sin(h), 0.0};
        double look[3];
        for (int i = 0; i < 3; ++i) {
            const double closest =
                (i == 2 ? std::cos(offsetRad) : 0.0) + std::sin(offsetRad) * cross[i];
            look[i] =
                r * (std::cos(rateRadPerS * t) * closest + std::sin(rateRadPerS * t) * along[i]);
        }
        look[2] -= kEarthRadiusKm;
        const double length = std::sqrt(look[0] * look[0] + look[1] * look[1] + look[2] * look[2]);
        double az = std::atan2(look[0], look[1]) / kRad;
        if (az < 0.0) az += 360.0;
        return {t, az, std::asin(look[2] / length) / kRad};
    }
    double highestDeg() const { return at(0.0).elevationDeg; }
};

SkyModel passWithHighest(double maxElevationDeg, double headingDeg) {
    double low = 0.0, high = 0.4;  // offsets in radians
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2.0;
        (SkyModel{mid, headingDeg}.highestDeg() > maxElevationDeg ? low : high) = mid;
    }
    return {(low + high) / 2.0, headingDeg};
}

// The track above the horizon at one-second steps, times from AOS = 0.
std::vector<TrackPoint> trackOf(const SkyModel& sky) {
    double aos = 0.0;
    while (sky.at(aos - 1.0).elevationDeg > 0.0) aos -= 1.0;
    std::vector<TrackPoint> track;
    for (double t = aos; sky.at(t).elevationDeg > 0.0; t += 1.0) {
        TrackPoint point = sky.at(t);
        point.unixTimeS = t - aos;
        track.push_back(point);
    }
    return track;
}

// A rotator that turns each axis at a fixed rate toward the last position sent.
struct Rotator {
    double slewDegPerS;
    RotatorPosition position{0.0, 0.0};
    RotatorPosition target{0.0, 0.0};
    void advance(double dtS) {
        const auto move = [&](double& axis, double goal) {
            const double step = slewDegPerS * dtS;
            axis += std::clamp(goal - axis, -step, step);
        };
        move(position.azimuthDeg, target.azimuthDeg);
        move(position.elevationDeg, target.elevationDeg);
    }
    bool moving() const {
        return std::fabs(position.azimuthDeg - target.azimuthDeg) > 1e-6 ||
               std::fabs(position.elevationDeg - target.elevationDeg) > 1e-6;
    }
};

struct Figures {
    int commands = 0;
    double largestErrorDeg = 0.0;
    double largestErrorAtS = 0.0;
    bool largestWhileSlewing = false;
    double largestAimErrorDeg = 0.0;
    double turnS = 0.0;            // how long the turn to the AOS point took
    double readyBeforeAosS = 0.0;  // negative: after AOS
};

// Runs a follower from 200 s before AOS to 30 s after LOS. send(t) gives the command due at
// t, if any.
template <class Follow>
Figures simulate(const std::vector<TrackPoint>& track, double slewDegPerS, Follow follow) {
    Figures figures;
    Rotator rotator{slewDegPerS};
    const double losS = track.back().unixTimeS;
    const auto sky = [&](double t) {
        const double clamped = std::clamp(t, 0.0, losS);
        const auto i = static_cast<std::size_t>(clamped);
        const TrackPoint& a = track[std::min(i, track.size() - 1)];
        return RotatorPosition{a.azimuthDeg, a.elevationDeg};
    };
    std::optional<double> firstCommandS;
    std::optional<double> onTargetS;
    for (double t = -200.0; t <= losS + 30.0; t += kStepS) {
        if (const std::optional<RotatorPosition> sent = follow(t, rotator.position)) {
            rotator.target = *sent;
            ++figures.commands;
            if (!firstCommandS) firstCommandS = t;
            if (t >= 0.0 && t <= losS) {
                figures.largestAimErrorDeg =
                    std::max(figures.largestAimErrorDeg, pointingAngleDeg(*sent, sky(t)));
            }
        }
        rotator.advance(kStepS);
        const double errorDeg = pointingAngleDeg(rotator.position, sky(t));
        if (firstCommandS && !onTargetS && errorDeg < 2.0 && (t < 0.0 ? !rotator.moving() : true)) {
            onTargetS = t;
        }
        // The error through the pass once the antenna first found the satellite; how late
        // that was is the turn's figure.
        if (onTargetS && t >= 0.0 && t <= losS && errorDeg > figures.largestErrorDeg) {
            figures.largestErrorDeg = errorDeg;
            figures.largestErrorAtS = t;
            figures.largestWhileSlewing = rotator.moving();
        }
    }
    if (firstCommandS && onTargetS) {
        figures.turnS = *onTargetS - *firstCommandS;
        figures.readyBeforeAosS = -*onTargetS;
    }
    return figures;
}

Figures planned(const std::vector<TrackPoint>& track, const RotatorReach& reach, double slewDegPerS,
                double thresholdDeg, RouteKind& kind) {
    RotatorHabits habits;
    habits.reach = reach;
    habits.thresholdDeg = thresholdDeg;
    RotatorFollower follower(habits);
    const RotatorRoute route = planRotatorRoute(track, reach);
    kind = route.kind;
    follower.setRoute(route);
    follower.setSlewRate(slewDegPerS);
    std::optional<double> nextS = -1e9;
    return simulate(track, slewDegPerS,
                    [&](double t, const RotatorPosition& at) -> std::optional<RotatorPosition> {
                        follower.setReported(at);
                        if (!nextS || t + 1e-9 < *nextS) return std::nullopt;
                        const FollowStep step = follower.step(t);
                        nextS = step.nextS;
                        if (!step.command) return std::nullopt;
                        if (step.command->kind == RotatorCommand::Kind::Park) {
                            return RotatorPosition{0.0, 0.0};
                        }
                        return step.command->position;
                    });
}

Figures naive(const std::vector<TrackPoint>& track, double slewDegPerS) {
    std::optional<RotatorPosition> last;
    double lastS = -1e9;
    const double losS = track.back().unixTimeS;
    return simulate(
        track, slewDegPerS,
        [&](double t, const RotatorPosition&) -> std::optional<RotatorPosition> {
            if (t < 0.0 || t > losS || t - lastS < kNaiveIntervalS - 1e-9) {
                return std::nullopt;
            }
            lastS = t;
            const TrackPoint& p = track[static_cast<std::size_t>(t)];
            const RotatorPosition now{p.azimuthDeg, p.elevationDeg};
            if (last && std::fabs(now.azimuthDeg - last->azimuthDeg) <= kNaiveThresholdDeg &&
                std::fabs(now.elevationDeg - last->elevationDeg) <= kNaiveThresholdDeg) {
                return std::nullopt;
            }
            last = now;
            return now;
        });
}

void print(const char* follower, const Figures& f) {
    std::printf(
        "  %-28s %4d commands  largest error %6.1f deg at AOS+%5.0f s (%s)  "
        "aims off by %5.1f deg  turn to AOS point %5.1f s, ready %+6.1f s before AOS\n",
        follower, f.commands, f.largestErrorDeg, f.largestErrorAtS,
        f.largestWhileSlewing ? "slewing: the rotator's rate" : "standing: the threshold",
        f.largestAimErrorDeg, f.turnS, f.readyBeforeAosS);
}

}  // namespace

int main(int argc, char** argv) {
    const double slewDegPerS = argc > 1 ? std::atof(argv[1]) : 6.0;
    struct Case {
        const char* name;
        double maxElevationDeg;
        double headingDeg;
        RotatorReach reach;
    };
    const Case cases[] = {
        {"70 degree pass, 0-360 / 0-90 rotator", 70.0, 20.0, {0, 360, 0, 90}},
        {"overhead pass (89.5), 0-360 / 0-90 rotator", 89.5, 160.0, {0, 360, 0, 90}},
        {"overhead pass (89.5), 0-360 / 0-180 rotator", 89.5, 160.0, {0, 360, 0, 180}},
    };
    std::printf("Rotator slewing %.1f deg/s per axis, resting at AZ 0 EL 0; %.0f km orbit\n",
                slewDegPerS, kAltitudeKm);
    for (const Case& c : cases) {
        const std::vector<TrackPoint> track =
            trackOf(passWithHighest(c.maxElevationDeg, c.headingDeg));
        RouteKind kind = RouteKind::Straight;
        const Figures ours = planned(track, c.reach, slewDegPerS, 3.0, kind);
        const Figures coarse = planned(track, c.reach, slewDegPerS, kNaiveThresholdDeg, kind);
        const Figures baseline = naive(track, slewDegPerS);
        std::printf("\n%s: %.0f s, AOS AZ %.1f, LOS AZ %.1f\n", c.name, track.back().unixTimeS,
                    track.front().azimuthDeg, track.back().azimuthDeg);
        const std::string route = "planned (" + std::string(routeName(kind)) + ")";
        print((route + ", 3 deg").c_str(), ours);
        print((route + ", 5 deg").c_str(), coarse);
        print("naive 1 s / 5 deg", baseline);
    }
    return 0;
}
