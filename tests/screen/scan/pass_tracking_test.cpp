// The scan following a satellite through a pass, on the fake clock with a fixed TLE set and
// station: AOS entries, the corrected set-up, Doppler updates, LOS, S, another entry, keys.
#include "scan/pass_tracking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cat/transceiver.h"
#include "console/keys.h"
#include "console/run_error.h"
#include "orbit/satellite_view.h"
#include "scan/auto_scan.h"
#include "scan/rotator_pilot.h"
#include "scan/setup_frames.h"
#include "scan/tracking.h"
#include "support/pass_sky.h"
#include "support/test_rig.h"

namespace orbctl {
namespace {

using testing::kBerlin;
using testing::kDayStartS;
using testing::kIssTle;
using testing::TestRig;

constexpr float kUplinkMhz = 145.9f;
constexpr float kDownlinkMhz = 435.8f;

using Bytes = std::array<std::uint8_t, 5>;

// A frame seen on the line and the time of the scan step that sent it.
struct Frame {
    double unixTimeS;
    Bytes bytes;
    bool isCatOn() const { return bytes == Bytes{0, 0, 0, 0, 0}; }
    bool isCatOff() const { return bytes == Bytes{0x80, 0x80, 0x80, 0x80, 0x80}; }
    std::uint8_t opcode() const { return bytes[4]; }
    bool isFrequency() const {
        return opcode() == cat::kSatTxFrequencyOpcode || opcode() == cat::kSatRxFrequencyOpcode;
    }
    // The frequency of a frequency frame in hertz (the first digit may be A..F).
    double hz() const {
        double value = 0.0;
        for (int i = 0; i < 4; ++i) value = value * 100.0 + (bytes[i] >> 4) * 10 + (bytes[i] & 15);
        return value * 10.0;
    }
};

class PassTrackingScan : public ::testing::Test {
  protected:
    PassTrackingScan() {
        sky.station = kBerlin;
        sky.sets = orbit::readTleText(kIssTle, "iss.tle").sets;
        freshRig(&sky);
        for (int k = 0; k < ScheduleTable::kSlots; ++k) {
            table[k] = {"NOSAT", "OFF", "FM", kUplinkMhz, "FM", kDownlinkMhz, "9999"};
        }
        view.emplace(sky.sets.at(0), kBerlin, 0.0);
        pass = *view->nextPass(kDayStartS, 86400.0);
    }

    // A new rig (fakes in their first state) working with a sky setup.
    void freshRig(const SkySetup* setup) {
        rig_ = std::make_unique<TestRig>();
        rig_->scan.sky = setup;
        rig_->terminal.maxIdlePolls = 10'000'000;
        frames.clear();
        parsed_ = 0;
    }
    TestRig& rig() { return *rig_; }

    void entry(int k, const std::string& satellite, const std::string& start,
               const std::string& txMode = "FM", const std::string& rxMode = "FM") {
        table[k] = {satellite, "ON", txMode, kUplinkMhz, rxMode, kDownlinkMhz, start};
    }

    // Runs one scan from a time. Before every key read the frames written so far are stamped
    // with the step's time, the clock moves on by stepMs and `act` may queue keys; the scan
    // must stop by itself through a queued S.
    void run(double fromUnixS, long long stepMs, const std::function<void()>& act) {
        rig().clock.setUnixTime(fromUnixS);
        rig().terminal.beforeRead = [&] {
            collect();
            rig().clock.advanceMs(stepMs);
            act();
        };
        autoScan(rig().scan, table, slots);
        rig().terminal.beforeRead = nullptr;
        collect();
    }
    void runUntil(double fromUnixS, double untilUnixS, long long stepMs = 50) {
        run(fromUnixS, stepMs, [&] { stopAt(untilUnixS); });
    }
    void stopAt(double untilUnixS) {
        if (rig().clock.unixTimeS() >= untilUnixS && rig().terminal.keys.empty())
            rig().terminal.type("S");
    }
    void collect() {
        const auto& bytes = rig().serial.bytes;
        for (; parsed_ + 5 <= bytes.size(); parsed_ += 5) {
            Bytes frame{};
            for (std::size_t i = 0; i < 5; ++i) frame[i] = bytes[parsed_ + i];
            frames.push_back({rig().clock.unixTimeS(), frame});
        }
    }

    // Each frame is computed for the middle of the time it stands, half the shortest time
    // between updates (at 4 a second) after it is sent.
    static constexpr double kAimS = 0.5 / 4.0;

    // The ideal ground frequencies at a time, with a shift at the satellite.
    LinkFrequencies ideal(double unixTimeS, double downShiftHz = 0.0, double upShiftHz = 0.0) {
        const auto down = view->dopplerAt(435'800'000.0 + downShiftHz, unixTimeS);
        const auto up = view->dopplerAt(145'900'000.0 + upShiftHz, unixTimeS);
        return {down->downlinkHz, up->uplinkHz};
    }

    std::vector<Frame> framesWith(std::uint8_t opcode) const {
        std::vector<Frame> found;
        for (const Frame& f : frames) {
            if (f.opcode() == opcode && !f.isCatOn() && !f.isCatOff()) found.push_back(f);
        }
        return found;
    }

    std::unique_ptr<TestRig> rig_;
    SkySetup sky;
    ScheduleTable table;
    CommandSlots slots;
    std::optional<orbit::SatelliteView> view;
    orbit::Pass pass;
    std::vector<Frame> frames;

  private:
    std::size_t parsed_ = 0;
};

TEST_F(PassTrackingScan, AosEntryFiresAtAosWithTheCorrectedSetUpAndFollowsThePassToLos) {
    entry(7, "iss", " aos ", "USB", "LSB");
    const long long stepMs = 50;
    runUntil(pass.aosUnixTimeS - 20.0, pass.losUnixTimeS + 20.0, stepMs);

    // CAT off as the scan starts, then nothing until the step in which the clock passes AOS.
    ASSERT_GE(frames.size(), 7u);
    EXPECT_TRUE(frames[0].isCatOff());
    const Frame& catOn = frames[1];
    ASSERT_TRUE(catOn.isCatOn());
    EXPECT_GE(catOn.unixTimeS, pass.aosUnixTimeS);
    EXPECT_LT(catOn.unixTimeS, pass.aosUnixTimeS + stepMs / 1000.0 + 0.011);

    // The set-up: duplex, modes, both frequencies corrected to 10 Hz for that moment.
    const LinkFrequencies atAos = ideal(catOn.unixTimeS + kAimS);
    const std::vector<Bytes> setup = {frames[2].bytes, frames[3].bytes, frames[5].bytes};
    EXPECT_EQ(setup,
              (std::vector<Bytes>{{0, 0, 0, 0, 0x0E}, {1, 0, 0, 0, 0x27}, {0, 0, 0, 0, 0x17}}));
    EXPECT_EQ(frames[4].opcode(), cat::kSatTxFrequencyOpcode);
    EXPECT_EQ(frames[4].hz(), std::round(atAos.uplinkHz / 10.0) * 10.0);
    EXPECT_EQ(frames[6].opcode(), cat::kSatRxFrequencyOpcode);
    EXPECT_EQ(frames[6].hz(), std::round(atAos.downlinkHz / 10.0) * 10.0);
    // CAT stays on: the next frame is an update, not CAT off.
    ASSERT_GT(frames.size(), 7u);
    EXPECT_TRUE(frames[7].isFrequency());

    // Through the pass: each link's frames differ from the one before, lie within 10 Hz of
    // the ideal at their step (a step moves less than 10 Hz), and updates keep 1/4 s apart.
    for (std::uint8_t opcode : {cat::kSatTxFrequencyOpcode, cat::kSatRxFrequencyOpcode}) {
        SCOPED_TRACE(static_cast<int>(opcode));
        const std::vector<Frame> link = framesWith(opcode);
        EXPECT_GT(link.size(), 50u);
        for (std::size_t i = 0; i < link.size(); ++i) {
            const LinkFrequencies want = ideal(link[i].unixTimeS + kAimS);
            const double wantHz =
                opcode == cat::kSatTxFrequencyOpcode ? want.uplinkHz : want.downlinkHz;
            EXPECT_LE(std::fabs(link[i].hz() - wantHz), 10.0) << i;
            if (i > 0) {
                EXPECT_NE(link[i].bytes, link[i - 1].bytes) << i;
            }
        }
    }
    double lastUpdateS = catOn.unixTimeS;
    int updates = 0;
    for (std::size_t i = 7; i < frames.size(); ++i) {
        if (!frames[i].isFrequency() || frames[i].unixTimeS == frames[i - 1].unixTimeS) continue;
        EXPECT_GE(frames[i].unixTimeS - lastUpdateS, 0.25 - 1e-6) << i;
        lastUpdateS = frames[i].unixTimeS;
        ++updates;
    }
    EXPECT_GT(updates, 100);

    // CAT off in the step in which the clock passes LOS; then the scan's own CAT off at S.
    ASSERT_GE(frames.size(), 2u);
    const Frame& atLos = frames[frames.size() - 2];
    ASSERT_TRUE(atLos.isCatOff());
    EXPECT_GE(atLos.unixTimeS, pass.losUnixTimeS - 1.0);
    EXPECT_LT(atLos.unixTimeS, pass.losUnixTimeS + 1.0);
    EXPECT_FALSE(view->isUp(atLos.unixTimeS));
    EXPECT_TRUE(frames.back().isCatOff());
    EXPECT_EQ(rig().row(kTrackingStatusRow), "");
}

TEST_F(PassTrackingScan, StatusRowShowsTheTrackInTheScanColoursAndSIsOneCatOff) {
    entry(3, "ISS (ZARYA)", "AOS");
    const double stopS = pass.aosUnixTimeS + 60.0;
    std::string rowAtStop, expected;
    int fg = -1, bg = -1;
    run(pass.aosUnixTimeS - 1.0, 50, [&] {
        if (rig().clock.unixTimeS() < stopS || !rowAtStop.empty()) return;
        // The row as the last update left it: its time's angles and the frames it sent.
        rowAtStop = rig().row(kTrackingStatusRow);
        fg = rig().fg(kTrackingStatusRow, 1);
        bg = rig().bg(kTrackingStatusRow, 1);
        const Frame lastDown = framesWith(cat::kSatRxFrequencyOpcode).back();
        const Frame lastUp = framesWith(cat::kSatTxFrequencyOpcode).back();
        const double updateS = std::max(lastDown.unixTimeS, lastUp.unixTimeS);
        const orbit::Look look = view->lookAt(updateS);
        expected = testing::rightTrimmed(trackingStatusText("ISS (ZARYA)", look.angles.azimuthDeg,
                                                            look.angles.elevationDeg,
                                                            {lastDown.hz(), lastUp.hz()}));
        rig().terminal.type("S");
    });
    EXPECT_EQ(rowAtStop, expected);
    EXPECT_EQ(rowAtStop.substr(0, 17), "ISS (ZARYA) AZ 19");
    EXPECT_EQ(fg, 0);
    EXPECT_EQ(bg, 3);

    // S: one CAT off (the scan's own), the row cleared, the scan line as before.
    ASSERT_TRUE(frames.back().isCatOff());
    EXPECT_FALSE(frames[frames.size() - 2].isCatOff());
    EXPECT_EQ(rig().row(kTrackingStatusRow), "");
    EXPECT_EQ(rig().at(24, 23, 16), "SCAN ON AT FILE ");
}

// The status line of an AOS entry, one character shorter than the default entry's before
// it, leaves nothing of that longer text behind the name.
TEST_F(PassTrackingScan, AosEntryStatusLineLeavesNoCharacterOfALongerText) {
    entry(2, "ISS", "AOS");
    std::string shown;
    run(pass.aosUnixTimeS - 600.0, 10, [&] {
        const std::string status = rig().at(24, 50, 31);
        if (!shown.empty() || !status.starts_with("S-STOP  TIME=AOS")) return;
        shown = status;
        rig().terminal.type("S");
    });
    EXPECT_EQ(shown, "S-STOP  TIME=AOS SAT=ISS       ");
}

TEST_F(PassTrackingScan, StatusRowSaysWhenTheElementsAreStale) {
    struct Case {
        double daysOld;
        std::string mark;
    };
    const Case cases[] = {{20.0, "  OLD 21D"}, {75.0, "  TOO OLD"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        // The same orbit published c.daysOld days earlier.
        sky.sets = orbit::readTleText(kIssTle, "iss.tle").sets;
        sky.sets[0].epochDayOfYear -= c.daysOld;
        freshRig(&sky);
        view.emplace(sky.sets.at(0), kBerlin, 0.0);
        pass = *view->nextPass(kDayStartS, 86400.0);
        entry(3, "ISS (ZARYA)", "AOS");
        std::string row;
        run(pass.aosUnixTimeS - 1.0, 50, [&] {
            if (rig().clock.unixTimeS() < pass.aosUnixTimeS + 30.0 || !row.empty()) return;
            row = rig().row(kTrackingStatusRow);
            rig().terminal.type("S");
        });
        ASSERT_GT(row.size(), c.mark.size());
        EXPECT_EQ(row.substr(row.size() - c.mark.size()), c.mark) << row;
    }
}

TEST_F(PassTrackingScan, AnotherEntryFiringEndsTheTrackingFirst) {
    entry(2, "ISS", "AOS");
    // An entry without a TLE set, due at the minute after AOS: its plain set-up.
    const double minuteS = std::ceil((pass.aosUnixTimeS + 1.0) / 60.0) * 60.0;
    const int hhmm = static_cast<int>(std::fmod(minuteS, 86400.0) / 60.0);
    const std::string start = std::to_string(hhmm / 60 * 100 + hhmm % 60);
    entry(9, "AO-7", start);
    table[9].satTxFreq = 145.5f;
    table[9].satRxFreq = 434.1f;
    runUntil(pass.aosUnixTimeS - 1.0, minuteS + 5.0);

    // The clock text rounds to the second: it shows the minute from half a second before.
    std::size_t plain = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        if (frames[i].isCatOn() && frames[i].unixTimeS >= minuteS - 0.5) {
            plain = i;
            break;
        }
    }
    ASSERT_GT(plain, 0u);
    EXPECT_TRUE(frames[plain - 1].isCatOff()) << "the tracking ends with CAT off first";
    ASSERT_GE(frames.size(), plain + 7);
    EXPECT_EQ(frames[plain + 3].bytes, (Bytes{0x14, 0x55, 0x00, 0x00, 0x2E}));
    EXPECT_EQ(frames[plain + 5].bytes, (Bytes{0x43, 0x41, 0x00, 0x00, 0x1E}));
    EXPECT_TRUE(frames[plain + 6].isCatOff());
    // No Doppler frames after: the S's CAT off follows at once.
    EXPECT_EQ(frames.size(), plain + 8);
    EXPECT_EQ(rig().row(kTrackingStatusRow), "");
}

// Three AOS entries whose passes are in progress as the scan starts (one satellite in three
// sets of modes). On a machine the set-ups follow one another within milliseconds; here the
// clock moves only as the waits sleep, so each is corrected for the same moment.
class BurstOfSetUps : public PassTrackingScan {
  protected:
    static constexpr int kEntries[] = {3, 5, 8};

    BurstOfSetUps() {
        entry(3, "ISS", "AOS", "FM", "FM");
        entry(5, "ISS", "AOS", "USB", "LSB");
        entry(8, "ISS", "AOS", "LSB", "USB");
        startS = pass.aosUnixTimeS + 60.0;
        rig().terminal.timePasses = true;
    }

    // The set-up of entry k as it goes out at the start: CAT on and its five frames, both
    // frequencies corrected for the start.
    std::vector<Bytes> setUpOf(int k) const {
        const LinkFrequencies hz = const_cast<BurstOfSetUps*>(this)->ideal(startS + kAimS);
        std::vector<Bytes> setUp = {Bytes{0, 0, 0, 0, 0}};
        for (const FrameBytes& frame : setupFrames(
                 table[k], {stepFrequencyHz(hz.uplinkHz), stepFrequencyHz(hz.downlinkHz)})) {
            setUp.push_back(frame);
        }
        return setUp;
    }

    // CAT off as the scan starts, then the set-ups of the first `count` entries, one after
    // another, each ending the tracking of the one before with CAT off.
    std::vector<Bytes> burstOf(std::size_t count) const {
        std::vector<Bytes> burst = {kCatOff};
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) burst.push_back(kCatOff);
            const std::vector<Bytes> setUp = setUpOf(kEntries[i]);
            burst.insert(burst.end(), setUp.begin(), setUp.end());
        }
        return burst;
    }

    std::vector<Bytes> sent() const {
        std::vector<Bytes> bytes;
        for (const Frame& frame : frames) bytes.push_back(frame.bytes);
        return bytes;
    }
    std::size_t setUpsSent() const {
        return static_cast<std::size_t>(std::count_if(frames.begin(), frames.end(),
                                                      [](const Frame& f) { return f.isCatOn(); }));
    }

    static constexpr Bytes kCatOff{0x80, 0x80, 0x80, 0x80, 0x80};
    double startS = 0.0;
};

TEST_F(BurstOfSetUps, FollowOneAnotherWholeInEntryOrderAndTheLastIsTracked) {
    runUntil(startS, startS + 2.0, 0);

    ASSERT_GT(frames.size(), 21u);
    const std::vector<Bytes> all = sent();
    const std::vector<Bytes> burst(all.begin(), all.begin() + 21);
    EXPECT_EQ(burst, burstOf(3));
    for (std::size_t i = 0; i < 21; ++i) {
        EXPECT_NEAR(frames[i].unixTimeS, startS, 0.001) << i;  // the fake clock keeps milliseconds
    }
    // Then the last one's Doppler updates, and the scan's own CAT off at S.
    EXPECT_EQ(setUpsSent(), 3u);
    for (std::size_t i = 21; i + 1 < frames.size(); ++i) EXPECT_TRUE(frames[i].isFrequency()) << i;
    EXPECT_TRUE(frames.back().isCatOff());
}

// What reaches the scan while the set-ups follow one another is seen after the one that is
// going out, never within it: S stops the scan with CAT off as the last frame, Ctrl+C and an
// ending signal end it there; any other key waits for the key test after the burst.
TEST_F(BurstOfSetUps, AKeyOrAnEndingSignalIsSeenAfterTheSetUpGoingOut) {
    enum class Outcome { Stops, Break, Terminated, BurstGoesOn };
    struct Case {
        const char* what;
        std::optional<KeyEvent> key;  // none: SIGTERM
        Outcome outcome;
    };
    const Case cases[] = {
        {"S", charKey('s'), Outcome::Stops},
        {"Ctrl+C", charKey(3), Outcome::Break},
        {"SIGTERM", std::nullopt, Outcome::Terminated},
        {"another key", charKey('x'), Outcome::BurstGoesOn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshRig(&sky);
        rig().terminal.timePasses = true;
        bool arrived = false;
        Outcome outcome = Outcome::Stops;
        try {
            run(startS, 0, [&] {
                // Arrives while the first set-up goes out: the next wait is the first look.
                if (!arrived && setUpsSent() == 1) {
                    arrived = true;
                    if (!c.key) throw TerminationRequest{15};
                    rig().terminal.press(*c.key);
                    return;
                }
                stopAt(startS + 2.0);
            });
        } catch (const OperatorBreak&) {
            outcome = Outcome::Break;
        } catch (const TerminationRequest&) {
            outcome = Outcome::Terminated;
        }
        collect();
        ASSERT_TRUE(arrived);
        if (c.outcome == Outcome::BurstGoesOn) {
            EXPECT_EQ(outcome, Outcome::Stops) << "ended by the S at the end";
            EXPECT_EQ(setUpsSent(), 3u);
            const std::vector<Bytes> all = sent();
            ASSERT_GE(all.size(), 21u);
            EXPECT_EQ(std::vector<Bytes>(all.begin(), all.begin() + 21), burstOf(3));
            continue;
        }
        EXPECT_EQ(outcome, c.outcome);
        std::vector<Bytes> wanted = burstOf(1);
        if (c.outcome == Outcome::Stops) wanted.push_back(kCatOff);
        EXPECT_EQ(sent(), wanted);
        if (c.outcome == Outcome::Stops) {
            EXPECT_EQ(rig().row(kTrackingStatusRow), "");
            EXPECT_EQ(rig().at(24, 23, 19), "SCAN ON AT FILE  1 ");
        }
    }
}

// With the pass view over the scan as the three passes begin, the set-ups go out as they
// do on the scan screen, one per turn of the wait: an ending signal after the first is seen
// before the second.
TEST_F(BurstOfSetUps, UnderThePassViewGoOutAsOnTheScanScreenOnePerTurnOfTheWait) {
    startS = pass.aosUnixTimeS - 5.0;
    runUntil(startS, pass.aosUnixTimeS + 2.0, 0);
    const std::vector<Frame> onScanScreen = frames;
    ASSERT_GT(onScanScreen.size(), 21u);

    for (const bool terminated : {false, true}) {
        SCOPED_TRACE(terminated ? "SIGTERM after the first set-up" : "the whole burst");
        freshRig(&sky);
        rig().terminal.timePasses = true;
        bool opened = false;
        try {
            run(startS, 0, [&] {
                if (!opened) {
                    rig().terminal.type("P");
                    opened = true;
                }
                if (terminated && setUpsSent() == 1) throw TerminationRequest{15};
                if (rig().clock.unixTimeS() >= pass.aosUnixTimeS + 2.0 &&
                    rig().terminal.keys.empty()) {
                    rig().terminal.type("QS");
                }
            });
            EXPECT_FALSE(terminated);
        } catch (const TerminationRequest&) {
            EXPECT_TRUE(terminated);
        }
        collect();
        const std::size_t wanted = terminated ? 7 : 21;
        ASSERT_GE(frames.size(), wanted);
        if (terminated) {
            EXPECT_EQ(frames.size(), wanted);
        }
        for (std::size_t i = 0; i < wanted; ++i) {
            EXPECT_EQ(frames[i].bytes, onScanScreen[i].bytes) << i;
            EXPECT_NEAR(frames[i].unixTimeS, onScanScreen[i].unixTimeS, 0.001) << i;
        }
        EXPECT_EQ(setUpsSent(), terminated ? 1u : 3u);
    }
}

// A pass with calibrated offsets and only the uplink corrected: the downlink stays at the
// satellite's frequency plus its offset while the uplink follows the shift; K keeps the
// keyboard tuning in SATPARAM.INI and the next pass starts from there.
TEST_F(PassTrackingScan, KeptTuningIsSavedAndTheNextPassStartsWithIt) {
    rig().drive.write("satparam.ini",
                      "; calibration\r\n[ISS]\r\ndoppler = uplink\r\n"
                      "rx_offset_hz = 500\r\n");
    rig().settings.reload();
    entry(4, "ISS", "AOS");
    const double keysAtS = pass.aosUnixTimeS + 30.0;
    int typed = 0;
    std::string rowAfterKeep;
    run(pass.aosUnixTimeS - 1.0, 50, [&] {
        if (typed == 0 && rig().clock.unixTimeS() >= keysAtS) {
            rig().terminal.pressExtended(scan::kUp);
            rig().terminal.pressExtended(scan::kUp);
            typed = 1;
        } else if (typed == 1 && rig().clock.unixTimeS() >= keysAtS + 2.0) {
            rig().terminal.type("K");
            typed = 2;
        } else if (typed == 2 && rig().clock.unixTimeS() >= keysAtS + 3.0) {
            rowAfterKeep = rig().row(kTrackingSettingsRow);
            typed = 3;
        }
        stopAt(keysAtS + 4.0);
    });
    const std::vector<Frame> down = framesWith(cat::kSatRxFrequencyOpcode);
    const std::vector<Frame> up = framesWith(cat::kSatTxFrequencyOpcode);
    // The set-up's, and one for each tuning key.
    ASSERT_EQ(down.size(), 3u);
    EXPECT_EQ(down[0].hz(), 435'800'500.0);
    EXPECT_EQ(down[2].hz(), 435'802'500.0);
    ASSERT_GT(up.size(), 5u);
    for (const Frame& f : up) {
        if (f.unixTimeS >= keysAtS && f.unixTimeS < keysAtS + 1.0) continue;  // keys typed
        const double shiftHz = f.unixTimeS < keysAtS ? 0.0 : 2000.0;
        const double wantHz = ideal(f.unixTimeS + kAimS, 0.0, shiftHz).uplinkHz;
        EXPECT_LE(std::fabs(f.hz() - wantHz), 10.0) << f.unixTimeS - pass.aosUnixTimeS;
    }
    // The file keeps its comment, its line ends and its other key.
    EXPECT_EQ(rig().drive.read("SATPARAM.INI"),
              "; calibration\r\n[ISS]\r\ndoppler = uplink\r\nrx_offset_hz = 2500\r\n"
              "tx_offset_hz = 2000\r\n");
    EXPECT_EQ(rowAfterKeep, "RX +2500 TX +2000 HZ  DOPPLER UP  K KEEP TUNING  Z ZERO");

    // The next pass, in a new run of the scan, starts where this one was left.
    const orbit::Pass next = *view->nextPass(pass.losUnixTimeS + 60.0, 86400.0);
    frames.clear();
    runUntil(next.aosUnixTimeS - 1.0, next.aosUnixTimeS + 2.0);
    const std::vector<Frame> nextDown = framesWith(cat::kSatRxFrequencyOpcode);
    const std::vector<Frame> nextUp = framesWith(cat::kSatTxFrequencyOpcode);
    ASSERT_FALSE(nextDown.empty());
    ASSERT_FALSE(nextUp.empty());
    EXPECT_EQ(nextDown[0].hz(), 435'802'500.0);
    EXPECT_LE(std::fabs(nextUp[0].hz() - ideal(nextUp[0].unixTimeS + kAimS, 0, 2000).uplinkHz),
              10.0);
}

TEST_F(PassTrackingScan, KeysShiftTheDownlinkAndTheUplinkFollowsByTransponderType) {
    struct Case {
        const char* txMode;
        const char* rxMode;
        int uplinkSign;
    };
    const Case cases[] = {{"LSB", "USB", -1}, {"USB", "USB", 1}, {"FM", "FM", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.txMode) + "/" + c.rxMode);
        freshRig(&sky);
        entry(4, "ISS", "AOS", c.txMode, c.rxMode);
        const double keysAtS = pass.aosUnixTimeS + 30.0;
        bool typed = false;
        run(pass.aosUnixTimeS - 1.0, 50, [&] {
            if (!typed && rig().clock.unixTimeS() >= keysAtS) {
                // +10 +10 +100 +1000 -10 = +1110 Hz on the downlink.
                for (std::uint8_t key :
                     {scan::kRight, scan::kRight, scan::kCtrlRight, scan::kUp, scan::kLeft}) {
                    rig().terminal.pressExtended(key);
                }
                typed = true;
            }
            stopAt(keysAtS + 3.0);
        });
        // The last update carries the whole shift, at the frequencies of its moment.
        const std::vector<Frame> down = framesWith(cat::kSatRxFrequencyOpcode);
        const std::vector<Frame> up = framesWith(cat::kSatTxFrequencyOpcode);
        ASSERT_FALSE(down.empty());
        ASSERT_FALSE(up.empty());
        const LinkFrequencies shifted =
            ideal(down.back().unixTimeS + kAimS, 1110.0, c.uplinkSign * 1110.0);
        EXPECT_LE(std::fabs(down.back().hz() - shifted.downlinkHz), 10.0);
        const LinkFrequencies shiftedUp =
            ideal(up.back().unixTimeS + kAimS, 1110.0, c.uplinkSign * 1110.0);
        EXPECT_LE(std::fabs(up.back().hz() - shiftedUp.uplinkHz), 10.0);
    }
}

// The system time set 19 minutes back in mid-pass: the satellite is not up at the new time,
// so the tracking ends with CAT off and its row cleared, and the pass is tracked again when
// the clock reaches its AOS once more.
TEST_F(PassTrackingScan, ClockSetBackMidPassEndsWithCatOffAndTracksTheNextAos) {
    entry(6, "ISS", "AOS");
    const double midS = (pass.aosUnixTimeS + pass.losUnixTimeS) / 2.0;
    const double backS = midS - 19 * 60.0;
    ASSERT_FALSE(view->isUp(backS));
    bool moved = false;
    std::string rowAfterMove = "not read";
    run(pass.aosUnixTimeS - 1.0, 50, [&] {
        if (moved && rowAfterMove == "not read") rowAfterMove = rig().row(kTrackingStatusRow);
        if (!moved && rig().clock.unixTimeS() >= midS) {
            rig().clock.setUnixTime(backS);
            moved = true;
        }
        if (moved) stopAt(pass.aosUnixTimeS + 5.0);
    });
    std::vector<std::size_t> catOns, catOffs;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].isCatOn()) catOns.push_back(i);
        if (frames[i].isCatOff()) catOffs.push_back(i);
    }
    // CAT off as the scan starts, CAT on at AOS, CAT off at the move, CAT on at AOS again,
    // the scan's own CAT off at S.
    ASSERT_EQ(catOns.size(), 2u);
    ASSERT_EQ(catOffs.size(), 3u);
    const Frame& offAtMove = frames[catOffs[1]];
    EXPECT_GE(offAtMove.unixTimeS, backS);
    EXPECT_LT(offAtMove.unixTimeS, backS + 0.2);
    EXPECT_EQ(rowAfterMove, "");
    EXPECT_EQ(catOns[1], catOffs[1] + 1) << "nothing is sent between the move and the next AOS";
    EXPECT_GE(frames[catOns[1]].unixTimeS, pass.aosUnixTimeS);
    EXPECT_LT(frames[catOns[1]].unixTimeS, pass.aosUnixTimeS + 0.2);
    EXPECT_TRUE(frames[catOns[1] + 1].bytes == (Bytes{0, 0, 0, 0, 0x0E}));
}

TEST_F(PassTrackingScan, HhmmEntryBelowTheHorizonGetsACorrectedSetUpAndCatOff) {
    // Ten minutes before AOS the satellite is below the horizon.
    const double minuteS = std::floor((pass.aosUnixTimeS - 600.0) / 60.0) * 60.0;
    const int hhmm = static_cast<int>(std::fmod(minuteS, 86400.0) / 60.0);
    entry(5, "ISS", std::to_string(hhmm / 60 * 100 + hhmm % 60));
    runUntil(minuteS - 1.0, minuteS + 5.0);
    ASSERT_EQ(frames.size(), 9u);
    EXPECT_TRUE(frames[1].isCatOn());
    const LinkFrequencies then = ideal(frames[1].unixTimeS + kAimS);
    EXPECT_EQ(frames[4].hz(), std::round(then.uplinkHz / 10.0) * 10.0);
    EXPECT_EQ(frames[6].hz(), std::round(then.downlinkHz / 10.0) * 10.0);
    // Far from the pass the correction is still kilohertz, not zero.
    EXPECT_GT(std::fabs(frames[6].hz() - 435'800'000.0), 1000.0);
    EXPECT_TRUE(frames[7].isCatOff());
    EXPECT_TRUE(frames[8].isCatOff());
}

TEST_F(PassTrackingScan, WithoutATleSetOrAStationEntriesBehaveAsBefore) {
    // "AO-7" has no set: its HHMM set-up is the plain one; an AOS entry without a set does
    // not fire at the pass (its text reads as 0, the minute 00:00, as before); with no
    // station even the ISS is not tracked.
    for (bool station : {true, false}) {
        SCOPED_TRACE(station ? "station, no set" : "no station");
        SkySetup noStation;
        noStation.sets = sky.sets;
        freshRig(station ? &sky : &noStation);
        const double minuteS = std::floor((pass.aosUnixTimeS + 60.0) / 60.0) * 60.0;
        const int hhmm = static_cast<int>(std::fmod(minuteS, 86400.0) / 60.0);
        entry(1, station ? "AO-7" : "ISS", std::to_string(hhmm / 60 * 100 + hhmm % 60));
        entry(2, "AO-7", "AOS");
        entry(3, station ? "NO SET" : "ISS", "AOS");
        runUntil(pass.aosUnixTimeS - 1.0, minuteS + 2.0);
        ASSERT_EQ(frames.size(), 9u);
        EXPECT_EQ(frames[4].bytes, (Bytes{0x14, 0x59, 0x00, 0x00, 0x2E}));
        EXPECT_EQ(frames[6].bytes, (Bytes{0x43, 0x58, 0x00, 0x00, 0x1E}));
        EXPECT_TRUE(frames[7].isCatOff());
        EXPECT_EQ(rig().row(kTrackingStatusRow), "");
    }
}

// P shows the pass view over the scan: an HHMM entry and the AOS entry fire underneath, the
// pass is followed to LOS, all at the moments and with the frames of a scan without the view;
// Q gives back the scan screen as the scan without the view has it.
TEST_F(PassTrackingScan, ThePassViewOverTheScanChangesNoFrameAndQGivesTheScanScreenBack) {
    entry(7, "iss", "AOS", "USB", "LSB");
    const double minuteS = std::floor((pass.aosUnixTimeS - 120.0) / 60.0) * 60.0;
    const int hhmm = static_cast<int>(std::fmod(minuteS, 86400.0) / 60.0);
    entry(9, "AO-7", std::to_string(hhmm / 60 * 100 + hhmm % 60));
    const double fromS = minuteS - 5.0;
    const double viewUntilS = pass.losUnixTimeS + 10.0;
    const double stopS = pass.losUnixTimeS + 20.0;

    // The clock moves as the waits sleep, so the steps that follow at once take no time, as
    // on a real machine.
    rig().terminal.timePasses = true;
    runUntil(fromS, stopS, 0);
    const std::vector<Frame> plain = frames;
    const Screen plainScreen = rig().screen();

    freshRig(&sky);
    rig().terminal.timePasses = true;
    bool opened = false, closed = false;
    std::string viewTitle, liveRow;
    run(fromS, 0, [&] {
        const double nowS = rig().clock.unixTimeS();
        if (!opened) {
            rig().terminal.type("P");
            opened = true;
        } else if (!closed && nowS >= viewUntilS) {
            rig().terminal.type("Q");
            closed = true;
        } else if (closed) {
            stopAt(stopS);
        }
        if (nowS > pass.aosUnixTimeS + 60.0 && liveRow.empty()) {
            viewTitle = rig().at(1, 2, 19);
            liveRow = rig().at(17, 32, 8);
        }
    });
    EXPECT_EQ(viewTitle, "PASSES AND SKY VIEW");
    EXPECT_EQ(liveRow, "NOW  AZ ");
    // The same frames at the same moments.
    // The same frames of each kind. The view's own wake-ups move this fake clock on by a few
    // milliseconds at times, and an update aimed at a moment a few milliseconds later may
    // round to the next 10 Hz or carry both links where the other carried one; so frequency
    // frames are held to one step and one update interval, every other frame to the byte.
    const auto ofKind = [](const std::vector<Frame>& all, std::uint8_t opcode) {
        std::vector<Frame> kind;
        for (const Frame& frame : all) {
            if (frame.bytes[4] == opcode) kind.push_back(frame);
        }
        return kind;
    };
    const auto tensOfHz = [](const Frame& frame) {
        long digits = 0;
        for (int i = 0; i < 4; ++i)
            digits = digits * 100 + (frame.bytes[i] >> 4) * 10 + (frame.bytes[i] & 15);
        return digits;
    };
    ASSERT_EQ(frames.size(), plain.size());
    std::set<std::uint8_t> opcodes;
    for (const Frame& frame : plain) opcodes.insert(frame.bytes[4]);
    for (const std::uint8_t opcode : opcodes) {
        const std::vector<Frame> seen = ofKind(frames, opcode), wanted = ofKind(plain, opcode);
        const bool frequency = opcode == 0x1E || opcode == 0x2E;
        ASSERT_NEAR(static_cast<double>(seen.size()), static_cast<double>(wanted.size()),
                    frequency ? 3.0 : 0.0)
            << int{opcode};
        for (std::size_t i = 0; i < std::min(seen.size(), wanted.size()); ++i) {
            SCOPED_TRACE(std::to_string(opcode) + " #" + std::to_string(i));
            if (frequency) {
                EXPECT_LE(std::abs(tensOfHz(seen[i]) - tensOfHz(wanted[i])), 1);
                EXPECT_NEAR(seen[i].unixTimeS, wanted[i].unixTimeS, 0.26);
            } else {
                EXPECT_EQ(seen[i].bytes, wanted[i].bytes);
                EXPECT_NEAR(seen[i].unixTimeS, wanted[i].unixTimeS, 0.011);
            }
        }
    }
    EXPECT_GT(plain.size(), 100u);
    // The scan screen cell for cell, but for the entry the steps show on row 24.
    for (int r = 1; r <= Screen::kRows; ++r) {
        if (r == 24) continue;
        for (int c = 1; c <= Screen::kColumns; ++c) {
            EXPECT_EQ(rig().screen().cell(r, c), plainScreen.cell(r, c)) << r << "," << c;
        }
    }
    EXPECT_EQ(rig().at(24, 23, 16), "SCAN ON AT FILE ");
}

// A rotator that takes every command at once and reports where it was sent; the test
// takes its connection down and up.
class FakeRotator : public RotatorPort {
  public:
    explicit FakeRotator(Clock& clock) : clock_(clock) {
        report_.link = RotatorReport::Link::Up;
        report_.connections = 1;
    }
    void point(const RotatorAngles& position) override {
        sent.push_back({clock_.unixTimeS(), false, position});
        report_.position = position;
    }
    void park() override { sent.push_back({clock_.unixTimeS(), true, {}}); }
    const RotatorReport& report() const override { return report_; }
    // Every command is taken at once; a rotator that hangs answers none.
    bool awaitCommands(int boundMs) override {
        awaitedMs.push_back(boundMs);
        return answering;
    }

    struct Command {
        double unixTimeS;
        bool park;
        RotatorAngles position;
    };
    std::vector<Command> sent;
    RotatorReport report_;
    std::vector<int> awaitedMs;
    bool answering = true;

  private:
    Clock& clock_;
};

class RotatorScan : public PassTrackingScan, public Trace {
  protected:
    void note(const std::string& text) override { notes.push_back(text); }
    void TearDown() override {
        if (pilot) rig().console.removeWaitService(*pilot);
    }

    // A rotator and its pilot with the given habits, served from the rig's wait (and
    // remarking in notes) until the test ends.
    void withRotator(const orbit::RotatorHabits& habits = {}) {
        rotator = std::make_unique<FakeRotator>(rig().clock);
        pilot = std::make_unique<RotatorPilot>(*rotator, rig().clock, habits, false, false, this);
        rig().scan.rotator = pilot.get();
        rig().console.addWaitService(*pilot);
    }
    // Runs the scan through the pass with a rotator (withRotator's, unless the test made one),
    // from five minutes before AOS until a time (a minute after LOS when none is given);
    // during calls at every step.
    void runWithRotator(const std::function<void(FakeRotator&)>& during,
                        std::optional<double> untilS = std::nullopt) {
        if (!pilot) withRotator();
        run(pass.aosUnixTimeS - 300.0, 50, [&] {
            during(*rotator);
            if (rig().clock.unixTimeS() > pass.aosUnixTimeS + 60.0 &&
                rig().clock.unixTimeS() < pass.aosUnixTimeS + 62.0) {
                rowDuringPass = rig().row(kRotatorStatusRow);
            }
            stopAt(untilS.value_or(pass.losUnixTimeS + 60.0));
        });
    }
    // The same scan without a rotator, on a fresh rig: the frames it sends.
    std::vector<Frame> framesAlone(std::optional<double> untilS = std::nullopt) {
        freshRig(&sky);
        run(pass.aosUnixTimeS - 300.0, 50,
            [&] { stopAt(untilS.value_or(pass.losUnixTimeS + 60.0)); });
        std::vector<Frame> alone = frames;
        freshRig(&sky);
        return alone;
    }

    std::unique_ptr<FakeRotator> rotator;
    std::unique_ptr<RotatorPilot> pilot;
    std::string rowDuringPass;
    std::vector<std::string> notes;
};

TEST_F(RotatorScan, ThePassIsPrePositionedFollowedAndParkedWithTheCatFramesUntouched) {
    entry(3, "ISS", "AOS", "USB", "LSB");
    freshRig(&sky);
    run(pass.aosUnixTimeS - 300.0, 50, [&] { stopAt(pass.losUnixTimeS + 60.0); });
    const std::vector<Frame> alone = frames;

    freshRig(&sky);
    runWithRotator([](FakeRotator&) {});
    // The same frames as without the rotator, each within one Doppler update interval of its
    // time then: the rotator's own moments wake the wait, and every wake-up moves the fake
    // clock on by a step.
    ASSERT_EQ(frames.size(), alone.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].bytes, alone[i].bytes) << i;
        EXPECT_NEAR(frames[i].unixTimeS, alone[i].unixTimeS, 0.25 + 1e-6) << i;
    }

    const auto& sent = rotator->sent;
    ASSERT_GE(sent.size(), 10u);
    // Turned to the AOS point two minutes before AOS.
    EXPECT_NEAR(sent.front().unixTimeS, pass.aosUnixTimeS - 120.0, 0.1);
    EXPECT_NEAR(sent.front().position.azimuthDeg, pass.aosAzimuthDeg, 1.0);
    EXPECT_NEAR(sent.front().position.elevationDeg, 0.0, 0.5);
    // Followed within the reach, at most once a second, each aim within a few degrees of the
    // satellite half a second later.
    for (std::size_t i = 1; i + 1 < sent.size(); ++i) {
        EXPECT_FALSE(sent[i].park) << i;
        EXPECT_GE(sent[i].unixTimeS - sent[i - 1].unixTimeS, 1.0 - 1e-6) << i;
        const RotatorAngles& at = sent[i].position;
        EXPECT_TRUE(orbit::RotatorReach{}.holds(at.azimuthDeg, at.elevationDeg)) << i;
        if (sent[i].unixTimeS < pass.aosUnixTimeS) continue;
        const orbit::Look look = view->lookAt(sent[i].unixTimeS + 0.5);
        EXPECT_LT(orbit::pointingAngleDeg({at.azimuthDeg, at.elevationDeg},
                                          {look.angles.azimuthDeg, look.angles.elevationDeg}),
                  0.5)
            << i;
    }
    // Parked once, just after LOS.
    EXPECT_TRUE(sent.back().park);
    EXPECT_GT(sent.back().unixTimeS, pass.losUnixTimeS);
    EXPECT_LT(sent.back().unixTimeS, pass.losUnixTimeS + 1.5);
    // The row under the menu shows aim, position and route while the pass is followed.
    EXPECT_EQ(rowDuringPass.substr(0, 16), "ROTATOR  AIM AZ ") << rowDuringPass;
    EXPECT_NE(rowDuringPass.find("  AT AZ "), std::string::npos) << rowDuringPass;
    EXPECT_NE(rowDuringPass.find("ROUTE "), std::string::npos) << rowDuringPass;
}

TEST_F(PassTrackingScan, ARotatorLostMidPassIsLeftAloneAndFollowedAgainOnceBack) {
    entry(3, "ISS", "AOS", "USB", "LSB");
    freshRig(&sky);
    run(pass.aosUnixTimeS - 300.0, 50, [&] { stopAt(pass.losUnixTimeS + 60.0); });
    const std::vector<Frame> alone = frames;

    freshRig(&sky);
    FakeRotator rotator(rig().clock);
    orbit::RotatorHabits habits;
    RotatorPilot pilot(rotator, rig().clock, habits, false, false, nullptr);
    rig().scan.rotator = &pilot;
    rig().console.addWaitService(pilot);
    const double lostS = pass.aosUnixTimeS + 100.0;
    const double backS = pass.aosUnixTimeS + 160.0;
    std::string rowWhileLost;
    run(pass.aosUnixTimeS - 300.0, 50, [&] {
        const double now = rig().clock.unixTimeS();
        if (now >= lostS && now < backS) {
            rotator.report_.link = RotatorReport::Link::Down;
            if (now > lostS + 5.0) rowWhileLost = rig().row(kRotatorStatusRow);
        } else if (now >= backS && rotator.report_.link == RotatorReport::Link::Down) {
            rotator.report_.link = RotatorReport::Link::Up;
            ++rotator.report_.connections;
        }
        stopAt(pass.losUnixTimeS + 60.0);
    });
    rig().console.removeWaitService(pilot);

    ASSERT_EQ(frames.size(), alone.size());
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].bytes, alone[i].bytes);
    // Nothing is sent while the rotator is away; the aim goes out within a second of its
    // return.
    bool resumed = false;
    for (const FakeRotator::Command& command : rotator.sent) {
        EXPECT_FALSE(command.unixTimeS > lostS + 0.1 && command.unixTimeS < backS);
        if (command.unixTimeS >= backS && command.unixTimeS < backS + 1.1) resumed = true;
    }
    EXPECT_TRUE(resumed);
    EXPECT_NE(rowWhileLost.find("NO ROTCTLD, RETRYING"), std::string::npos) << rowWhileLost;
}

TEST_F(RotatorScan, ARefusedPositionIsSentAgainWithinAnInterval) {
    entry(3, "ISS", "AOS", "USB", "LSB");
    freshRig(&sky);
    const double refusedS = pass.aosUnixTimeS + 50.0;
    runWithRotator([&](FakeRotator& fake) {
        if (rig().clock.unixTimeS() >= refusedS && fake.report_.refusals == 0) {
            fake.report_.refusals = 1;
        }
    });
    std::size_t before = 0;
    while (before + 1 < rotator->sent.size() && rotator->sent[before + 1].unixTimeS < refusedS) {
        ++before;
    }
    ASSERT_LT(before + 1, rotator->sent.size());
    const FakeRotator::Command& again = rotator->sent[before + 1];
    EXPECT_LT(again.unixTimeS - refusedS, 1.1);
    // The aim of the moment, not a step along the route.
    EXPECT_LT(orbit::pointingAngleDeg({again.position.azimuthDeg, again.position.elevationDeg},
                                      {rotator->sent[before].position.azimuthDeg,
                                       rotator->sent[before].position.elevationDeg}),
              3.0 + 1e-6);
}

// rotctld gone and back just after the park that follows LOS: the park is asked again when
// it was lost with the connection, and not when it had been answered.
TEST_F(RotatorScan, AParkLostWithTheConnectionIsAskedAgainWhenItIsBack) {
    entry(3, "ISS", "AOS", "USB", "LSB");
    for (const bool lost : {true, false}) {
        SCOPED_TRACE(lost);
        freshRig(&sky);
        pilot.reset();
        std::optional<double> reconnectedS;
        runWithRotator([&](FakeRotator& fake) {
            if (reconnectedS || fake.sent.empty() || !fake.sent.back().park) return;
            reconnectedS = rig().clock.unixTimeS();
            ++fake.report_.connections;
            if (lost) ++fake.report_.lostCommands;
        });
        ASSERT_TRUE(reconnectedS);
        std::vector<FakeRotator::Command> parks;
        for (const FakeRotator::Command& c : rotator->sent) {
            if (c.park) parks.push_back(c);
        }
        ASSERT_EQ(parks.size(), lost ? 2u : 1u);
        if (lost) {
            EXPECT_LT(parks[1].unixTimeS - *reconnectedS, 1.1);
        }
    }
}

// S mid-pass ends the tracks the rotator follows: the rotator is parked at the next wait of
// the screen that follows (the satellite menu's), within the interval of the last position.
TEST_F(RotatorScan, StoppingTheScanMidPassParksTheRotatorAtTheNextWait) {
    entry(3, "ISS", "AOS", "USB", "LSB");
    const double stopS = pass.aosUnixTimeS + 100.0;
    runWithRotator([](FakeRotator&) {}, stopS);
    ASSERT_FALSE(rotator->sent.empty());
    ASSERT_FALSE(rotator->sent.back().park);
    const std::size_t followed = rotator->sent.size();

    // The menu's wait ends with a key once the rotator has had a few seconds.
    rig().terminal.beforeRead = [&] {
        rig().clock.advanceMs(50);
        const bool parked = rotator->sent.back().park;
        if ((parked || rig().clock.unixTimeS() >= stopS + 5.0) && rig().terminal.keys.empty()) {
            rig().terminal.type("Q");
        }
    };
    rig().console.waitKey();
    ASSERT_EQ(rotator->sent.size(), followed + 1);
    EXPECT_TRUE(rotator->sent.back().park);
    EXPECT_LT(rotator->sent.back().unixTimeS - stopS, 1.1);
}

// The program's end, however it comes: a rotator left on a pass is parked at once (K, or P
// to the park position given), one at rest gets nothing, one not connected is left alone;
// the answers are awaited within the bound, and what could not be done is remarked.
TEST_F(RotatorScan, AtTheProgramsEndARotatorLeftOnAPassIsParked) {
    struct Case {
        const char* what;
        double endAfterAosS;  // the scan stops then, and the program ends at once
        std::optional<orbit::RotatorPosition> parkAt;
        RotatorReport::Link link;
        bool answering;
        int parks;           // park commands sent at the end
        const char* remark;  // in the trace; "" for none
    };
    const double afterLosS = pass.losUnixTimeS - pass.aosUnixTimeS + 30.0;
    const Case cases[] = {
        {"mid-pass", 100.0, std::nullopt, RotatorReport::Link::Up, true, 1, ""},
        {"mid-pass, park position given", 100.0, orbit::RotatorPosition{180.0, 10.0},
         RotatorReport::Link::Up, true, 1, ""},
        {"parked after LOS", afterLosS, std::nullopt, RotatorReport::Link::Up, true, 0, ""},
        {"rotctld gone", 100.0, std::nullopt, RotatorReport::Link::Down, true, 0,
         "rotator not parked at the end: no connection to rotctld"},
        {"rotctld hung", 100.0, std::nullopt, RotatorReport::Link::Up, false, 1,
         "rotator not parked at the end: no answer in 1500 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (pilot) rig().console.removeWaitService(*pilot);
        freshRig(&sky);
        notes.clear();
        entry(3, "ISS", "AOS", "USB", "LSB");
        orbit::RotatorHabits habits;
        habits.park = c.parkAt;
        withRotator(habits);
        rotator->answering = c.answering;
        runWithRotator([](FakeRotator&) {}, pass.aosUnixTimeS + c.endAfterAosS);
        rotator->report_.link = c.link;
        const std::size_t before = rotator->sent.size();
        const bool parkedBefore =
            rotator->sent.back().park ||
            (c.parkAt && rotator->sent.back().position ==
                             RotatorAngles{c.parkAt->azimuthDeg, c.parkAt->elevationDeg});

        pilot->parkAtEnd(1500);
        ASSERT_EQ(rotator->sent.size(), before + static_cast<std::size_t>(c.parks));
        if (c.parks == 1) {
            EXPECT_FALSE(parkedBefore);
            const FakeRotator::Command& last = rotator->sent.back();
            if (c.parkAt) {
                EXPECT_FALSE(last.park);
                EXPECT_EQ(last.position, (RotatorAngles{180.0, 10.0}));
            } else {
                EXPECT_TRUE(last.park);
            }
        }
        if (c.link == RotatorReport::Link::Up) {
            EXPECT_EQ(rotator->awaitedMs, std::vector<int>{1500});
        } else {
            EXPECT_TRUE(rotator->awaitedMs.empty());
        }
        std::string remarks;
        for (const std::string& note : notes) {
            if (note.find("at the end") != std::string::npos) remarks += note;
        }
        EXPECT_EQ(remarks, c.remark);
    }
}

// A timed entry whose minute comes while its satellite is up tracks the rest of that pass:
// the rotator turns before the minute to where the satellite will be then, as for an AOS
// entry, follows on and parks after LOS, the CAT frames as without a rotator. One whose
// minute finds the satellite below the horizon tracks nothing, so nothing turns.
TEST_F(RotatorScan, ATimedEntryIsPrePositionedToWhereItsTrackingWillBegin) {
    const auto startText = [](double unixTimeS) {
        const int minute = static_cast<int>(std::fmod(unixTimeS, 86400.0) / 60.0);
        return std::to_string(minute / 60 * 100 + minute % 60);
    };
    const double startS = std::ceil((pass.aosUnixTimeS + 120.0) / 60.0) * 60.0;
    entry(4, "ISS", startText(startS), "USB", "LSB");
    const std::vector<Frame> alone = framesAlone();
    ASSERT_FALSE(alone.empty());
    runWithRotator([](FakeRotator&) {});
    // The entry fires in its minute as without a rotator (the scan reaches it a step sooner
    // or later, as the rotator's moments add steps) and tracks the pass to LOS.
    const auto catOnAt = [&](const std::vector<Frame>& sent) {
        const auto on =
            std::find_if(sent.begin(), sent.end(), [](const Frame& f) { return f.isCatOn(); });
        return on != sent.end() ? on->unixTimeS : 0.0;
    };
    EXPECT_NEAR(catOnAt(frames), catOnAt(alone), 1.5);
    EXPECT_NEAR(static_cast<double>(frames.size()), static_cast<double>(alone.size()), 5.0);
    EXPECT_TRUE(frames.back().isCatOff());

    const auto& sent = rotator->sent;
    ASSERT_GE(sent.size(), 10u);
    // The clock shows the minute half a second before it: the tracking begins then.
    const double beginS = startS - 0.5;
    EXPECT_NEAR(sent.front().unixTimeS, beginS - 120.0, 0.1);
    const orbit::Look atBegin = view->lookAt(beginS);
    EXPECT_LT(orbit::pointingAngleDeg(
                  {sent.front().position.azimuthDeg, sent.front().position.elevationDeg},
                  {atBegin.angles.azimuthDeg, atBegin.angles.elevationDeg}),
              0.5);
    // It stands there until the tracking begins, then follows the satellite.
    EXPECT_GE(sent[1].unixTimeS, beginS);
    for (std::size_t i = 1; i + 1 < sent.size(); ++i) {
        EXPECT_FALSE(sent[i].park) << i;
        const orbit::Look look = view->lookAt(sent[i].unixTimeS + 0.5);
        EXPECT_LT(
            orbit::pointingAngleDeg({sent[i].position.azimuthDeg, sent[i].position.elevationDeg},
                                    {look.angles.azimuthDeg, look.angles.elevationDeg}),
            0.5)
            << i;
    }
    EXPECT_TRUE(sent.back().park);
    EXPECT_NEAR(sent.back().unixTimeS, pass.losUnixTimeS, 1.5);

    // Minutes before AOS the set-up is made with CAT off and nothing is tracked.
    rig().console.removeWaitService(*pilot);
    freshRig(&sky);
    pilot.reset();
    const double belowS = std::floor((pass.aosUnixTimeS - 200.0) / 60.0) * 60.0;
    entry(4, "ISS", startText(belowS), "USB", "LSB");
    runWithRotator([](FakeRotator&) {}, belowS + 30.0);
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [&](const Frame& f) {
        return f.isCatOn() && f.unixTimeS >= belowS - 1.0;
    }));
    EXPECT_TRUE(rotator->sent.empty());
}

TEST(RotatorStatusText, AimPositionRouteAndConnection) {
    RotatorReport report;
    report.link = RotatorReport::Link::Up;
    report.position = RotatorAngles{-12.26, 44.96};
    const std::string up =
        rotatorStatusText(orbit::RotatorPosition{123.44, 45.6}, report, orbit::RouteKind::FarSide);
    EXPECT_EQ(up, "ROTATOR  AIM AZ  123.4 EL  45.6  AT AZ  -12.3 EL  45.0  ROUTE FAR SIDE" +
                      std::string(9, ' '));
    EXPECT_EQ(up.size(), 79u);
    report.link = RotatorReport::Link::Down;
    EXPECT_EQ(rotatorStatusText(std::nullopt, report, std::nullopt),
              "ROTATOR  AIM NONE                NO ROTCTLD, RETRYING" + std::string(26, ' '));
    report.link = RotatorReport::Link::Connecting;
    EXPECT_NE(rotatorStatusText(std::nullopt, report, std::nullopt).find("CONNECTING"),
              std::string::npos);
}

}  // namespace
}  // namespace orbctl
