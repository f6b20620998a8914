// The pass tracking's plans for scripted passes, without a clock, a port or an orbit model:
// the LOS the search put early, the model failing mid-pass, and the clock set to another
// time while a pass is tracked.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cat/frames.h"
#include "cat/frequency_bytes.h"
#include "scan/pass_tracking.h"

namespace orbctl {
namespace {

constexpr double kAosS = 1'000'000.0;
constexpr double kLosS = kAosS + 600.0;

// A satellite up from kAosS until losS, whose first pass search may put LOS early and whose
// model may fail from a time on. Its Doppler shift moves 20 Hz a second on each link.
class ScriptedTrack : public SkyTrack {
  public:
    double losS = kLosS;
    std::optional<double> searchedLosS;
    std::optional<double> failsFromS;

    bool isUp(double t) const override { return !fails(t) && t >= kAosS && t < losS; }
    std::optional<orbit::Pass> nextPass(double from, double horizonS) const override {
        if (fails(from) || from >= losS || kAosS >= from + horizonS) return std::nullopt;
        orbit::Pass pass;
        pass.aosUnixTimeS = std::max(from, kAosS);
        pass.losUnixTimeS = searchedLosS && from < *searchedLosS ? *searchedLosS : losS;
        return pass;
    }
    std::optional<orbit::DopplerFrequencies> dopplerAt(double hz, double t) const override {
        if (fails(t)) return std::nullopt;
        const double shiftHz = 10'000.0 - 20.0 * (t - kAosS);
        return orbit::DopplerFrequencies{hz + shiftHz, hz - shiftHz};
    }
    orbit::Look lookAt(double) const override { return {}; }

  private:
    bool fails(double t) const { return failsFromS && t >= *failsFromS; }
};

class PassPlanner : public ::testing::Test {
  protected:
    PassPlanner() {
        for (int k = 0; k < ScheduleTable::kSlots; ++k) {
            table[k] = {"NOSAT", "OFF", "FM", 145.9f, "FM", 435.8f, "9999"};
        }
        table[3] = {"SAT", "ON", "FM", 145.9f, "FM", 435.8f, "AOS"};
    }

    PassTracker& tracker() {
        if (!tracker_) {
            SkyTracks tracks;
            tracks[3] = std::make_unique<ScriptedTrack>(track);
            tracker_.emplace(table, std::move(tracks), 4.0, settings);
        }
        return *tracker_;
    }

    // Steps the scan's way from a time to another, 50 ms apart: service, then an AOS entry
    // fires. Gives every plan's frames with their times.
    struct Sent {
        double t;
        FrameBytes frame;
    };
    std::vector<Sent> step(double fromS, double toS) {
        std::vector<Sent> sent;
        for (double t = fromS; t < toS; t += 0.05) {
            take(tracker().service(t), t, sent);
            if (const int k = tracker().dueAtAos(t); k != 0) take(tracker().fire(k, t), t, sent);
        }
        return sent;
    }
    void take(const TrackingPlan& plan, double t, std::vector<Sent>& sent) {
        for (const FrameBytes& frame : plan.frames) sent.push_back({t, frame});
        if (plan.row != TrackingPlan::Row::Keep) lastRow = plan.row;
        notes.insert(notes.end(), plan.notes.begin(), plan.notes.end());
    }
    static std::vector<double> catOffTimes(const std::vector<Sent>& sent) {
        std::vector<double> times;
        for (const Sent& s : sent) {
            if (cat::isCatOff(s.frame)) times.push_back(s.t);
        }
        return times;
    }
    bool noted(const std::string& text) const {
        for (const std::string& note : notes) {
            if (note.find(text) != std::string::npos) return true;
        }
        return false;
    }

    // The frequency a frame carries, in hertz.
    static double hzOf(const FrameBytes& frame) {
        return static_cast<double>(*tensOfHzIn(std::span<const std::uint8_t, 4>(frame.data(), 4))) *
               10.0;
    }

    static std::vector<double> hzWith(const std::vector<Sent>& sent, std::uint8_t opcode) {
        std::vector<double> hz;
        for (const Sent& s : sent) {
            if (s.frame[4] == opcode) hz.push_back(hzOf(s.frame));
        }
        return hz;
    }

    static std::vector<std::uint8_t> opcodesOf(const std::vector<Sent>& sent) {
        std::vector<std::uint8_t> opcodes;
        for (const Sent& s : sent) opcodes.push_back(s.frame[4]);
        return opcodes;
    }

    ScheduleTable table;
    EntrySettings settings;
    ScriptedTrack track;
    std::optional<PassTracker> tracker_;
    TrackingPlan::Row lastRow = TrackingPlan::Row::Keep;
    std::vector<std::string> notes;
};

TEST_F(PassPlanner, FiresAtAosAndEndsWithCatOffAtLos) {
    const auto sent = step(kAosS - 2.0, kLosS + 2.0);
    ASSERT_GE(sent.size(), 7u);
    EXPECT_TRUE(cat::isCatOn(sent[0].frame));
    EXPECT_GE(sent[0].t, kAosS);
    EXPECT_EQ(catOffTimes(sent).size(), 1u);
    EXPECT_NEAR(catOffTimes(sent).at(0), kLosS, 0.06);
    EXPECT_EQ(lastRow, TrackingPlan::Row::Clear);
    EXPECT_FALSE(tracker().active());
}

TEST_F(PassPlanner, LosFoundEarlyFollowsOnWhileTheSatelliteIsUp) {
    track.searchedLosS = kLosS - 100.0;
    const auto sent = step(kAosS - 2.0, kLosS + 2.0);
    const auto offs = catOffTimes(sent);
    ASSERT_EQ(offs.size(), 1u);
    EXPECT_NEAR(offs[0], kLosS, 0.06);
    // Updates went on between the early LOS and the true one.
    std::size_t updatesAfterEarlyLos = 0;
    for (const Sent& s : sent) {
        if (s.t > kLosS - 99.0 && s.t < kLosS && s.frame[4] == cat::kSatRxFrequencyOpcode) {
            ++updatesAfterEarlyLos;
        }
    }
    EXPECT_GT(updatesAfterEarlyLos, 50u);
}

TEST_F(PassPlanner, ModelFailingMidPassSendsCatOffAndClearsTheRow) {
    track.failsFromS = kAosS + 200.0;
    const auto sent = step(kAosS - 2.0, kAosS + 210.0);
    const auto offs = catOffTimes(sent);
    ASSERT_EQ(offs.size(), 1u);
    // Updates are computed an eighth of a second ahead (half the time between updates at 4
    // a second), so the failure shows that much sooner.
    EXPECT_GE(offs[0], kAosS + 200.0 - 0.125);
    EXPECT_LT(offs[0], kAosS + 201.1);  // within the longest wait between looks
    EXPECT_TRUE(cat::isCatOff(sent.back().frame));
    EXPECT_EQ(lastRow, TrackingPlan::Row::Clear);
    EXPECT_TRUE(noted("SAT: no orbit at this time, CAT off"));
    EXPECT_FALSE(tracker().active());
}

TEST_F(PassPlanner, ClockSetBackBelowTheHorizonEndsTrackingAndPlansTheAosAgain) {
    step(kAosS - 2.0, kAosS + 300.0);
    ASSERT_TRUE(tracker().active());
    // The clock is set back 19 minutes: the satellite has not risen at the new time.
    const double backS = kAosS + 300.0 - 19 * 60.0;
    std::vector<Sent> sent;
    take(tracker().service(backS), backS, sent);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(cat::isCatOff(sent[0].frame));
    EXPECT_EQ(lastRow, TrackingPlan::Row::Clear);
    EXPECT_TRUE(noted("SAT not up at the clock's new time, CAT off"));
    EXPECT_FALSE(tracker().active());
    EXPECT_EQ(tracker().dueAtAos(backS), 0);
    EXPECT_EQ(tracker().nextMomentS(), kAosS);
    // The pass comes again at the new time's AOS and is tracked again.
    const auto again = step(backS + 0.05, kAosS + 1.0);
    ASSERT_FALSE(again.empty());
    EXPECT_TRUE(cat::isCatOn(again[0].frame));
    EXPECT_GE(again[0].t, kAosS);
    EXPECT_TRUE(tracker().active());
}

TEST_F(PassPlanner, ClockSetBackOrForwardWithinThePassTracksOnFromTheNewTime) {
    for (double jumpS : {-120.0, +120.0}) {
        SCOPED_TRACE(jumpS);
        tracker_.reset();
        step(kAosS - 2.0, kAosS + 300.0);
        ASSERT_TRUE(tracker().active());
        const double newS = kAosS + 300.0 + jumpS;
        const auto sent = step(newS, newS + 5.0);
        EXPECT_TRUE(catOffTimes(sent).empty());
        EXPECT_TRUE(tracker().active());
        // No second set-up, and the updates follow the new time at once.
        for (const Sent& s : sent) EXPECT_FALSE(cat::isCatOn(s.frame));
        ASSERT_FALSE(sent.empty());
        EXPECT_LT(sent.front().t, newS + 1.0);
        const double wantHz = 435'800'000.0 + 10'000.0 - 20.0 * (sent.front().t - kAosS);
        const auto frame = cat::frequencyFrame(cat::Vfo::SatRx, static_cast<std::int64_t>(wantHz));
        bool found = false;
        for (const Sent& s : sent) found = found || s.frame == *frame;
        EXPECT_TRUE(found);
    }
}

TEST_F(PassPlanner, ClockSetForwardPastLosEndsWithCatOff) {
    step(kAosS - 2.0, kAosS + 300.0);
    std::vector<Sent> sent;
    take(tracker().service(kLosS + 3600.0), kLosS + 3600.0, sent);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(cat::isCatOff(sent[0].frame));
    EXPECT_FALSE(tracker().active());
}

TEST_F(PassPlanner, OffsetsMoveBothLinksAndOnlyTheNamedLinkFollowsTheShift) {
    SatelliteSettings sat;
    sat.name = "SAT";
    sat.rxOffsetHz = 1200;
    sat.txOffsetHz = -850;
    sat.doppler = DopplerLinks::Uplink;
    settings[3] = sat;
    const auto sent = step(kAosS - 1.0, kAosS + 60.0);
    const std::vector<double> down = hzWith(sent, cat::kSatRxFrequencyOpcode);
    const std::vector<double> up = hzWith(sent, cat::kSatTxFrequencyOpcode);
    // The downlink is set once, at the satellite's frequency plus its offset, and stays.
    EXPECT_EQ(down, std::vector<double>{435'801'200.0});
    // The uplink follows the shift (10 kHz falling 20 Hz a second), from its offset.
    ASSERT_GT(up.size(), 50u);
    EXPECT_NEAR(up.front(), 145'899'150.0 - 10'000.0, 10.0);
    EXPECT_NEAR(up.back(), 145'899'150.0 - 10'000.0 + 20.0 * 60.0, 30.0);
    // Simplex and tone off go out with the set-up, before the first update.
    const std::vector<std::uint8_t> opcodes = opcodesOf(sent);
    ASSERT_GE(opcodes.size(), 9u);
    EXPECT_EQ(opcodes[6], 0x89);
    EXPECT_EQ(opcodes[7], 0x8A);
}

TEST_F(PassPlanner, TheArmingToneGoesFirstAndAgainOnItsKey) {
    table[3].satTxMode = "FM";
    SatelliteSettings sat;
    sat.name = "SAT";
    sat.toneTenthsHz = 670;
    sat.armingToneTenthsHz = 744;
    sat.armingSeconds = 3;
    settings[3] = sat;
    auto tonesBetween = [](const std::vector<Sent>& sent) {
        std::vector<std::string> tones;
        for (const Sent& s : sent) {
            if (s.frame[4] == 0xFA)
                tones.push_back(std::to_string(s.frame[0]) + "@" +
                                std::to_string(s.t - kAosS).substr(0, 4));
            if (s.frame[4] == 0x4A) tones.push_back("encode");
        }
        return tones;
    };
    const auto sent = step(kAosS - 1.0, kAosS + 10.0);
    // 0x1B is 74.4 Hz, 0x3E 67.0 Hz; the working tone follows after three seconds.
    EXPECT_EQ(tonesBetween(sent),
              (std::vector<std::string>{"27@0.00", "encode", "62@3.00", "encode"}));
    EXPECT_TRUE(tracker().nextMomentS().has_value());

    std::vector<Sent> again;
    take(tracker().settingsKey("a", kAosS + 10.0), kAosS + 10.0, again);
    const auto after = step(kAosS + 10.05, kAosS + 20.0);
    again.insert(again.end(), after.begin(), after.end());
    EXPECT_EQ(tonesBetween(again),
              (std::vector<std::string>{"27@10.0", "encode", "62@13.0", "encode"}));
}

TEST_F(PassPlanner, TheKeepKeyTurnsTheTuningIntoOffsetsAndTheZeroKeyClearsThem) {
    table[3] = {"SAT", "ON", "LSB", 145.9f, "USB", 435.8f, "AOS"};  // inverting
    SatelliteSettings sat;
    sat.name = "SAT";
    sat.rxOffsetHz = 100;
    sat.txOffsetHz = -100;
    settings[3] = sat;
    step(kAosS - 1.0, kAosS + 5.0);
    EXPECT_TRUE(tracker().settingsKey("k", kAosS + 5.0).keep.has_value());  // nothing tuned
    for (int i = 0; i < 3; ++i) tracker().takeKey(std::string{'\0', 72}, kAosS + 5.0);  // Up
    const auto tuned = step(kAosS + 5.0, kAosS + 6.0);
    const double downTuned = hzWith(tuned, cat::kSatRxFrequencyOpcode).back();

    const TrackingPlan kept = tracker().settingsKey("K", kAosS + 6.0);
    ASSERT_TRUE(kept.keep.has_value());
    EXPECT_EQ(kept.keep->section, "SAT");
    EXPECT_EQ(kept.keep->rxOffsetHz, 3100);
    EXPECT_EQ(kept.keep->txOffsetHz, -3100);
    EXPECT_TRUE(kept.frames.empty());
    EXPECT_NE(kept.settingsRowText.find("RX +3100 TX -3100 HZ"), std::string::npos);
    // The frequencies stay where the tuning put them.
    const auto afterKeep = step(kAosS + 6.0, kAosS + 7.0);
    EXPECT_NEAR(hzWith(afterKeep, cat::kSatRxFrequencyOpcode).back(), downTuned - 20.0, 20.0);

    const TrackingPlan zero = tracker().settingsKey("z", kAosS + 7.0);
    ASSERT_TRUE(zero.keep.has_value());
    EXPECT_EQ(zero.keep->rxOffsetHz, 0);
    EXPECT_EQ(zero.keep->txOffsetHz, 0);
    const auto afterZero = step(kAosS + 7.0, kAosS + 8.0);
    EXPECT_NEAR(hzWith(afterZero, cat::kSatRxFrequencyOpcode).back(),
                435'800'000.0 + 10'000.0 - 20.0 * 8.0, 20.0);
    // Keys without a meaning here plan nothing.
    EXPECT_TRUE(tracker().settingsKey("a", kAosS + 8.0).frames.empty());
    EXPECT_FALSE(tracker().settingsKey("x", kAosS + 8.0).keep.has_value());
}

}  // namespace
}  // namespace orbctl

namespace orbctl {
namespace {

TEST_F(PassPlanner, TheAntennasPointForTheNextAosPassThenTheTrackedOneAndNoneAfter) {
    EXPECT_FALSE(tracker().passToPointFor().has_value());  // no pass searched yet
    step(kAosS - 300.0, kAosS - 299.0);
    auto pointed = tracker().passToPointFor();
    ASSERT_TRUE(pointed.has_value());
    EXPECT_EQ(pointed->k, 3);
    EXPECT_EQ(pointed->pass.aosUnixTimeS, kAosS);

    track.searchedLosS = kLosS - 30.0;  // tracked on past the LOS searched at AOS
    tracker_.reset();
    step(kAosS - 1.0, kLosS - 10.0);
    ASSERT_TRUE(tracker().active());
    pointed = tracker().passToPointFor();
    ASSERT_TRUE(pointed.has_value());
    EXPECT_EQ(pointed->pass.losUnixTimeS, kLosS);

    step(kLosS - 10.0, kLosS + 5.0);
    EXPECT_FALSE(tracker().active());
    EXPECT_FALSE(tracker().passToPointFor().has_value());
}

}  // namespace
}  // namespace orbctl

namespace orbctl {
namespace {

// A scripted satellite that counts the pass searches made of it.
class CountedTrack : public ScriptedTrack {
  public:
    explicit CountedTrack(int& searches) : searches_(searches) {}
    std::optional<orbit::Pass> nextPass(double from, double horizonS) const override {
        ++searches_;
        return ScriptedTrack::nextPass(from, horizonS);
    }

  private:
    int& searches_;
};

// A pass search can take tens of milliseconds: with 24 AOS entries each call searches one,
// the scan reads its keys in between, and the entry whose pass is in progress still fires.
TEST_F(PassPlanner, EachCallSearchesOnePassAndAsksForTheNextCallAtOnce) {
    int searches = 0;
    SkyTracks tracks;
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) {
        table[k] = {"SAT" + std::to_string(k), "ON", "FM", 145.9f, "FM", 435.8f, "AOS"};
        auto counted = std::make_unique<CountedTrack>(searches);
        // Only the last entry's satellite is up; the others have no pass ahead.
        counted->losS = k == ScheduleTable::kEntries ? kLosS : kAosS - 1.0;
        tracks[static_cast<std::size_t>(k)] = std::move(counted);
    }
    PassTracker planner(table, std::move(tracks), 4.0);
    const double t = kAosS + 10.0;

    for (int call = 1; call < ScheduleTable::kEntries; ++call) {
        SCOPED_TRACE(call);
        EXPECT_EQ(planner.dueAtAos(t), 0);
        EXPECT_EQ(searches, call);
        ASSERT_TRUE(planner.nextMomentS().has_value());
        EXPECT_LE(*planner.nextMomentS(), t);
    }
    EXPECT_EQ(planner.dueAtAos(t), ScheduleTable::kEntries);
    EXPECT_EQ(searches, ScheduleTable::kEntries);
    // Every plan is known now: no further search until one is due.
    EXPECT_EQ(planner.dueAtAos(t + 0.05), ScheduleTable::kEntries);
    EXPECT_EQ(searches, ScheduleTable::kEntries);
}

}  // namespace
}  // namespace orbctl

namespace orbctl {
namespace {

// Timed entries point the antennas for the pass their start falls in, from that start on;
// each start is searched once, one entry a call, and again only when it moves.
TEST_F(PassPlanner, TimedEntriesPointForThePassTheirStartFallsInSearchedOnceEachStart) {
    int searches = 0;
    SkyTracks tracks;
    PassTracker::TimedStarts starts;
    for (int k = 1; k <= ScheduleTable::kEntries; ++k) {
        table[k] = {"SAT" + std::to_string(k), "ON", "FM", 145.9f, "FM", 435.8f, "1200"};
        tracks[static_cast<std::size_t>(k)] = std::make_unique<CountedTrack>(searches);
        // Entry 5 starts mid-pass, entry 9 earlier still in the pass; the others before AOS.
        starts[static_cast<std::size_t>(k)] = kAosS - 1000.0 + k;
    }
    starts[5] = kAosS + 200.0;
    starts[9] = kAosS + 100.0;
    PassTracker planner(table, std::move(tracks), 4.0);

    for (int call = 1; call <= ScheduleTable::kEntries; ++call) {
        SCOPED_TRACE(call);
        planner.planTimedStarts(starts);
        EXPECT_EQ(searches, call);
        // While a search waits, the next call is asked for at once.
        if (call < ScheduleTable::kEntries) {
            EXPECT_EQ(planner.nextMomentS(), 0.0);
        }
    }
    EXPECT_EQ(planner.nextMomentS(), std::nullopt);  // every start is known: nothing waits
    auto pointed = planner.passToPointFor();
    ASSERT_TRUE(pointed.has_value());
    EXPECT_EQ(pointed->k, 9);
    EXPECT_EQ(pointed->pass.aosUnixTimeS, kAosS + 100.0);
    EXPECT_EQ(pointed->pass.losUnixTimeS, kLosS);

    // Read again a little later (as in the step it comes due): the same start, no search.
    starts[9] = kAosS + 100.5;
    planner.planTimedStarts(starts);
    EXPECT_EQ(searches, ScheduleTable::kEntries);
    // Fired: its next start is a day on, searched once, and the pass of entry 5 is next.
    starts[9] = kAosS + 100.0 + 86400.0;
    EXPECT_EQ(planner.passToPointFor()->k, 9);
    planner.planTimedStarts(starts);
    EXPECT_EQ(searches, ScheduleTable::kEntries + 1);
    EXPECT_EQ(planner.passToPointFor()->k, 5);
    EXPECT_EQ(planner.passToPointFor()->pass.aosUnixTimeS, kAosS + 200.0);
}

}  // namespace
}  // namespace orbctl
