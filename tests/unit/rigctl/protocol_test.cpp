#include "rigctl/protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_serial.h"

namespace orbctl::rigctl {
namespace {

constexpr const char* kCatOn = "00 00 00 00 00";
constexpr const char* kCatOff = "80 80 80 80 80";

std::string hex(const std::vector<Frame>& frames) {
    return testing::hexFrames(frames);
}

Frame frameOf(std::initializer_list<std::uint8_t> bytes) {
    Frame frame{};
    std::copy(bytes.begin(), bytes.end(), frame.begin());
    return frame;
}

struct LineCase {
    std::string line;
    std::string reply;
    std::string frames = "";
};

// Each line of a table two seconds after the one before, so that no frame falls in the
// repeat window of an earlier one.
std::int64_t tableClockMs = 0;

LineContext nextLine() {
    tableClockMs += 2 * kRepeatWindowMs;
    return LineContext{tableClockMs, FrameRoom::Open};
}

void runTable(Session& session, const std::vector<LineCase>& cases) {
    for (const LineCase& c : cases) {
        SCOPED_TRACE("line: " + c.line);
        Reply reply = session.handleLine(c.line, nextLine());
        EXPECT_EQ(reply.text, c.reply);
        EXPECT_EQ(hex(reply.frames), c.frames);
        EXPECT_FALSE(reply.close);
    }
}

// A client session on a transceiver whose CAT the screens have turned on, so that the
// frames of each command stand alone.
class ProtocolTest : public ::testing::Test {
  protected:
    ProtocolTest() { rig.noteSent(catOnFrame()); }
    SharedRig rig;
    Session session{rig};
};

TEST_F(ProtocolTest, CommandTable) {
    // One session from a fresh state; each line sees what the lines before it set.
    runTable(session,
             {
                 // Handshake and reads before anything was sent.
                 {"\\chk_vfo", "0\n"},
                 {"+\\chk_vfo", "ChkVFO: 0\n"},
                 {"\\get_powerstat", "1\n"},
                 {"+\\get_powerstat", "get_powerstat:\nPower Status: 1\nRPRT 0\n"},
                 {"\\get_lock_mode", "0\n"},
                 {"+\\get_lock_mode", "get_lock_mode:\nLocked: 0\nRPRT 0\n"},
                 // Reads before anything was set answer as rigctld does for a transceiver
                 // it cannot read: 0 and None, never an error.
                 {"f", "0\n"},
                 {"+f", "get_freq:\nFrequency: 0\nRPRT 0\n"},
                 {"i", "0\n"},
                 {"m", "None\n0\n"},
                 {"x", "None\n0\n"},
                 {"s", "0\nNone\n"},
                 {"t", "0\n"},
                 {"v", "VFOA\n"},
                 {"\\get_split_freq_mode", "0\nNone\n0\n"},
                 {"+\\get_vfo_info VFOA",
                  "get_vfo_info: VFOA\nFreq: 0\nMode: None\nWidth: 0\nSplit: 0\nSatMode: 0\n"
                  "RPRT 0\n"},
                 // Split off: the panel's frames (frequency entry, mode keys with filler 01).
                 {"F 145850000", "RPRT 0\n", "14 58 50 00 01"},
                 {"f", "145850000\n"},
                 {"F 145912345", "RPRT 0\n", "14 59 12 34 01"},
                 {"f", "145912345\n"},
                 {"M USB 0", "RPRT 0\n", "01 01 01 01 07"},
                 {"m", "USB\n2200\n"},
                 {"M FMN -1", "RPRT 0\n", "88 01 01 01 07"},
                 {"M CWN 0", "RPRT 0\n", "82 01 01 01 07"},
                 {"m", "CWN\n600\n"},
                 // Split on: the scan's satellite frames.
                 {"S 1 VFOB", "RPRT 0\n", "00 00 00 00 0E"},
                 {"s", "1\nVFOB\n"},
                 {"F 435800000", "RPRT 0\n", "43 58 00 00 1E"},
                 {"I 145900000", "RPRT 0\n", "14 59 00 00 2E"},
                 {"M USB 0", "RPRT 0\n", "01 00 00 00 17"},
                 {"X LSB 0", "RPRT 0\n", "00 00 00 00 27"},
                 {"f", "435800000\n"},
                 {"i", "145900000\n"},
                 {"m", "USB\n2200\n"},
                 {"x", "LSB\n2200\n"},
                 // Extended forms.
                 {"+i", "get_split_freq:\nTX Frequency: 145900000\nRPRT 0\n"},
                 {"|m", "get_mode:|Mode: USB|Passband: 2200|RPRT 0\n"},
                 {";s", "get_split_vfo:;Split: 1;TX VFO: VFOB;RPRT 0\n"},
                 {",x", "get_split_mode:,TX Mode: LSB,TX Passband: 2200,RPRT 0\n"},
                 {"+F 435810000", "set_freq: 435810000\nRPRT 0\n", "43 58 10 00 1E"},
                 {"|X FM 0", "set_split_mode: FM 0|RPRT 0\n", "08 00 00 00 27"},
                 {"+\\set_split_freq 145910000", "set_split_freq: 145910000\nRPRT 0\n",
                  "14 59 10 00 2E"},
                 {"\\get_split_freq", "145910000\n"},
                 {"S 1 VFOA", "RPRT 0\n", "00 00 00 00 0E"},
                 {"s", "1\nVFOA\n"},
                 // Split off again; split settings turn satellite mode on first.
                 {"S 0 VFOA", "RPRT 0\n", "00 00 00 00 8E"},
                 {"s", "0\nNone\n"},
                 {"F 145900000", "RPRT 0\n", "14 59 00 00 01"},
                 {"X FMN 0", "RPRT 0\n", "00 00 00 00 0E | 88 00 00 00 27"},
                 {"S 0 VFOB", "RPRT 0\n", "00 00 00 00 8E"},
                 {"I 435012500", "RPRT 0\n", "00 00 00 00 0E | 43 50 12 50 2E"},
                 // Other bands, in the scan's band encoding.
                 {"F 1269500000", "RPRT 0\n", "C6 95 00 00 1E"},
                 {"F 1296123456", "RPRT 0\n", "C9 61 23 45 1E"},
                 {"f", "1296123456\n"},
                 {"F 50200000", "RPRT 0\n", "05 02 00 00 1E"},
                 {"F 223500000", "RPRT 0\n", "22 35 00 00 1E"},
                 // Number forms and spacing that clients use.
                 {"F 145900000.000000", "RPRT 0\n", "14 59 00 00 1E"},
                 {"F  145800000", "RPRT 0\n", "14 58 00 00 1E"},
                 {"F 1.4585e8", "RPRT 0\n", "14 58 50 00 1E"},
                 {"F 145850004.6", "RPRT 0\n", "14 58 50 00 1E"},
                 {"f", "145850005\n"},
                 {"\tF\t145850000 \r", "RPRT 0\n", "14 58 50 00 1E"},
                 // VFOs: with satellite mode on the main side only.
                 {"V Main", "RPRT 0\n"},
                 {"\\get_vfo", "Main\n"},
                 {"V currVFO", "RPRT 0\n"},
                 {"+v", "get_vfo:\nVFO: Main\nRPRT 0\n"},
                 // PTT.
                 {"T 1", "RPRT 0\n", "00 00 00 00 08"},
                 {"t", "1\n"},
                 {"+t", "get_ptt:\nPTT: 1\nRPRT 0\n"},
                 {"T 0", "RPRT 0\n", "00 00 00 00 88"},
                 {"t", "0\n"},
                 {"\\set_ptt 3", "RPRT 0\n", "00 00 00 00 08"},
                 {"\\get_ptt", "3\n"},
                 // Long names.
                 {"\\set_freq 145000000", "RPRT 0\n", "14 50 00 00 1E"},
                 {"\\get_freq", "145000000\n"},
                 {"\\set_mode FM 0", "RPRT 0\n", "08 00 00 00 17"},
                 {"\\get_mode", "FM\n12000\n"},
                 {"\\set_split_vfo 0 VFOB", "RPRT 0\n", "00 00 00 00 8E"},
                 {"\\get_split_vfo", "0\nNone\n"},
                 {"\\get_info", "Yaesu FT-736R, write-only CAT: reads give the last value set\n"},
                 {"+\\get_info",
                  "get_info:\nInfo: Yaesu FT-736R, write-only CAT: reads give the last value set\n"
                  "RPRT 0\n"},
                 // Nothing at all.
                 {"", ""},
                 {"   ", ""},
                 {"\r", ""},
             });
}

TEST_F(ProtocolTest, MalformedLinesAnswerAnErrorAndSendNothing) {
    runTable(session, {{"F 145850000", "RPRT 0\n", "14 58 50 00 01"},
                       {"M USB 0", "RPRT 0\n", "01 01 01 01 07"},
                       {"S 0 VFOB", "RPRT 0\n", "00 00 00 00 8E"},
                       {"I 145900000", "RPRT 0\n", "00 00 00 00 0E | 14 59 00 00 2E"},
                       {"S 0 VFOB", "RPRT 0\n", "00 00 00 00 8E"}});
    runTable(session, {{"V RX", "RPRT 0\n"}});

    const std::string binary("\x01\x02\xff\x80 F", 6);
    const std::string withNul("F 1458\0 50000", 13);
    const LineCase cases[] = {
        // Unknown commands.
        {"garbage", "RPRT -11\n"},
        {"Z", "RPRT -11\n"},
        {"ff", "RPRT -11\n"},
        {"\\foo", "RPRT -11\n"},
        {"\\", "RPRT -11\n"},
        {"\\set_level AF 0.5", "RPRT -11\n"},
        {"L AF 0.5", "RPRT -11\n"},
        {"+\\foo", "RPRT -11\n"},
        {binary, "RPRT -11\n"},
        {"\x1b[A", "RPRT -11\n"},
        // Missing, extra or malformed arguments.
        {"F", "RPRT -1\n"},
        {"F abc", "RPRT -1\n"},
        {"+F abc", "set_freq: abc\nRPRT -1\n"},
        {"F 145e", "RPRT -1\n"},
        {"F 0x8B0D3E0", "RPRT -1\n"},
        {"F 145900000 146000000", "RPRT -1\n"},
        {"F 145,900", "RPRT -1\n"},
        {withNul, "RPRT -1\n"},
        {"F \xff", "RPRT -1\n"},
        {"f 1", "RPRT -1\n"},
        // Huge, negative and out-of-band frequencies.
        {"F 99999999999999999999", "RPRT -1\n"},
        {"F 1e300", "RPRT -1\n"},
        {"F inf", "RPRT -1\n"},
        {"F nan", "RPRT -1\n"},
        {"F -145900000", "RPRT -1\n"},
        {"F -5", "RPRT -1\n"},
        {"F +145900000", "RPRT -1\n"},
        {"F 0", "RPRT -1\n"},
        {"F 10", "RPRT -1\n"},
        {"F 143999999", "RPRT -1\n"},
        {"F 148000000", "RPRT -1\n"},
        {"F 300000000", "RPRT -1\n"},
        {"F 999999990", "RPRT -1\n"},
        {"F 1300000000", "RPRT -1\n"},
        {"F 10000000000", "RPRT -1\n"},
        {"I 500000000", "RPRT -1\n"},
        {"I -1", "RPRT -1\n"},
        // Unknown modes and bad passbands.
        {"M AM 0", "RPRT -1\n"},
        {"M usb 0", "RPRT -1\n"},
        {"M PKTUSB 0", "RPRT -1\n"},
        {"M USB", "RPRT -1\n"},
        {"M USB wide", "RPRT -1\n"},
        {"X XYZ 0", "RPRT -1\n"},
        {"+X XYZ 0", "set_split_mode: XYZ 0\nRPRT -1\n"},
        // Split, VFO and PTT arguments.
        {"S 2 VFOB", "RPRT -1\n"},
        {"S 1 VFOC", "RPRT -1\n"},
        {"S 1", "RPRT -1\n"},
        {"S on VFOB", "RPRT -1\n"},
        {"V VFOC", "RPRT -1\n"},
        {"V", "RPRT -1\n"},
        {"T 4", "RPRT -1\n"},
        {"T -1", "RPRT -1\n"},
        {"T yes", "RPRT -1\n"},
        {"T", "RPRT -1\n"},
        // A line at the length limit is still read.
        {"F" + std::string(kMaxLineBytes - 1, ' '), "RPRT -1\n"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE("line: " + c.line.substr(0, 40));
        Reply reply = session.handleLine(c.line, nextLine());
        EXPECT_EQ(reply.text, c.reply);
        EXPECT_TRUE(reply.frames.empty()) << hex(reply.frames);
        EXPECT_FALSE(reply.close);
    }
    EXPECT_EQ(session.handleLine("f").text, "145850000\n");
    EXPECT_EQ(session.handleLine("i").text, "145900000\n");
    EXPECT_EQ(session.handleLine("m").text, "USB\n2200\n");
    EXPECT_EQ(session.handleLine("s").text, "0\nNone\n");
    EXPECT_EQ(session.handleLine("t").text, "0\n");
    EXPECT_EQ(session.handleLine("v").text, "RX\n");
}

TEST_F(ProtocolTest, DumpCapsNamesTheToneUnitAndTheShift) {
    const std::string caps = session.handleLine("\\dump_caps").text;
    for (const char* line :
         {"Set functions: TONE TSQL \n", "Can set CTCSS:\tY\n", "Can get CTCSS:\tY\n",
          "Can set Repeater Shift:\tY\n", "Can set Repeater Offset:\tY\n",
          "CTCSS: 67.0 71.9 77.0 82.5 88.5 94.8 100.0 103.5 107.2 110.9 114.8 118.8 123.0 127.3 "
          "131.8 136.5 141.3 146.2 151.4 156.7 162.2 167.9 173.8 179.9 186.2 192.8 203.5 210.7 "
          "218.1 225.7 233.6 241.8 250.3 67.0 71.9 74.4 77.0 79.7 82.5 85.4 88.5 91.5 Hz, 42 "
          "tones\n"}) {
        EXPECT_NE(caps.find(line), std::string::npos) << line;
    }
}

TEST_F(ProtocolTest, ToneAndShiftCommandsAndTheirReadBacks) {
    runTable(session, {
                          // Nothing set yet reads as nothing set.
                          {"c", "0\n"},
                          {"u TONE", "0\n"},
                          {"r", "None\n"},
                          {"o", "0\n"},
                          {"C 670", "RPRT 0\n", "3E 00 00 00 FA"},
                          {"\\set_ctcss_sql 744", "RPRT 0\n", "1B 00 00 00 FA"},
                          {"c", "744\n"},
                          {"+c", "get_ctcss_tone:\nCTCSS Tone: 744\nRPRT 0\n"},
                          {"U TSQL 1", "RPRT 0\n", "00 00 00 00 0A"},
                          {"u TSQL", "1\n"},
                          {"u TONE", "0\n"},
                          {"U TONE 1", "RPRT 0\n", "00 00 00 00 4A"},
                          {"u TONE", "1\n"},
                          {"U TSQL 0", "RPRT 0\n", "00 00 00 00 8A"},
                          {"u TONE", "0\n"},
                          {"R -", "RPRT 0\n", "00 00 00 00 09"},
                          {"r", "-\n"},
                          {"R 0", "RPRT 0\n", "00 00 00 00 89"},
                          {"r", "None\n"},
                          {"O 600000", "RPRT 0\n", "00 06 00 00 F9"},
                          {"o", "600000\n"},
                          // A tone the transceiver lacks, unknown functions and bad values.
                          {"C 700", "RPRT -1\n"},
                          {"C -670", "RPRT -1\n"},
                          {"C abc", "RPRT -1\n"},
                          {"U FOO 1", "RPRT -1\n"},
                          {"U TONE 2", "RPRT -1\n"},
                          {"u FOO", "RPRT -1\n"},
                          {"R x", "RPRT -1\n"},
                          {"O -5", "RPRT -1\n"},
                          {"O 1000000000", "RPRT -1\n"},
                          {"c", "744\n"},
                      });
}

TEST_F(ProtocolTest, LinesOverTheLimitAreRefusedAndClose) {
    for (const std::string& line : {std::string(65536, 'F'), "F " + std::string(2000, '1'),
                                    std::string(kMaxLineBytes + 1, ' ')}) {
        Reply reply = session.handleLine(line);
        EXPECT_EQ(reply.text, kOverlongLineReply);
        EXPECT_TRUE(reply.frames.empty());
        EXPECT_TRUE(reply.close);
    }
}

// q is answered as rigctld answers it, then the connection closes.
TEST_F(ProtocolTest, QuitAnswersAndCloses) {
    const LineCase cases[] = {
        {"q", "RPRT 0\n"}, {"Q", "RPRT 0\n"}, {"\\quit", "RPRT 0\n"}, {"+q", "quit:\nRPRT 0\n"}};
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        Session fresh(rig);
        Reply reply = fresh.handleLine(c.line);
        EXPECT_EQ(reply.text, c.reply);
        EXPECT_TRUE(reply.frames.empty());
        EXPECT_TRUE(reply.close);
    }
}

// A session obeys nothing after q or its close: no answer, no frame, the close asked again.
TEST_F(ProtocolTest, NothingIsObeyedAfterTheClose) {
    for (bool byQuit : {true, false}) {
        SCOPED_TRACE(byQuit ? "after q" : "after close()");
        Session client(rig);
        if (byQuit) {
            EXPECT_TRUE(client.handleLine("q").close);
        }
        client.close();
        for (const char* line : {"T 1", "F 145900000", "f", "q"}) {
            Reply reply = client.handleLine(line, nextLine());
            EXPECT_EQ(reply.text, "") << line;
            EXPECT_TRUE(reply.frames.empty()) << line;
            EXPECT_TRUE(reply.close) << line;
        }
        EXPECT_EQ(rig.state().ptt, 0);
    }
}

// The \dump_state answer as Hamlib's network client reads it (protocol version 1).
TEST_F(ProtocolTest, DumpState) {
    const std::string expected =
        "1\n1010\n0\n"
        "50000000.000000 53999990.000000 0x100020002e -1 -1 0x1 0x0\n"
        "144000000.000000 147999990.000000 0x100020002e -1 -1 0x1 0x0\n"
        "220000000.000000 224999990.000000 0x100020002e -1 -1 0x1 0x0\n"
        "430000000.000000 449999990.000000 0x100020002e -1 -1 0x1 0x0\n"
        "1240000000.000000 1299999990.000000 0x100020002e -1 -1 0x1 0x0\n"
        "0 0 0 0 0 0 0\n"
        "50000000.000000 53999990.000000 0x100020002e 5000 30000 0x1 0x0\n"
        "144000000.000000 147999990.000000 0x100020002e 5000 60000 0x1 0x0\n"
        "220000000.000000 224999990.000000 0x100020002e 5000 60000 0x1 0x0\n"
        "430000000.000000 449999990.000000 0x100020002e 5000 60000 0x1 0x0\n"
        "1240000000.000000 1299999990.000000 0x100020002e 5000 45000 0x1 0x0\n"
        "0 0 0 0 0 0 0\n"
        "0x100020002e 10\n0 0\n"
        "0xe 2200\n0x20 12000\n0x200000 8000\n0x1000000000 600\n0 0\n"
        "0\n0\n0\n0\n\n\n"
        // get and set functions: the tone unit's TONE and TSQL
        "0x30\n0x30\n0x0\n0x0\n0x0\n0x0\n"
        "vfo_ops=0x0\nptt_type=0x1\ntargetable_vfo=0x0\nhas_set_vfo=0\nhas_get_vfo=0\n"
        "has_set_freq=1\nhas_get_freq=1\nhas_set_conf=0\nhas_get_conf=0\nhas_power2mW=0\n"
        "has_mW2power=0\ntimeout=2000\nrig_model=1010\nrigctld_version=orbctl control port\n"
        "agc_levels=\ndone\n";
    Reply reply = session.handleLine("\\dump_state");
    EXPECT_EQ(reply.text, expected);
    EXPECT_TRUE(reply.frames.empty());
    EXPECT_EQ(session.handleLine("+\\dump_state").text, "dump_state:\n" + expected + "RPRT 0\n");
}

// Reads answer what the panel and the scan sent when no client has set the value.
TEST_F(ProtocolTest, ReadsAnswerWhatTheScreensSent) {
    rig.noteSent(frameOf({0x14, 0x58, 0x50, 0x00, 0x01}));  // frequency entry 145.850
    rig.noteSent(frameOf({0x08, 0x01, 0x01, 0x01, 0x07}));  // panel key W
    rig.noteSent(frameOf({0x01, 0x01, 0x01, 0x01, 0x0E}));  // panel key D
    runTable(session, {{"f", "145850000\n"}, {"m", "FM\n12000\n"}, {"s", "1\nVFOB\n"}});
    // Reads of what nobody sent yet.
    runTable(session, {{"i", "0\n"}, {"x", "None\n0\n"}, {"t", "0\n"}});

    // A scheduled set-up: duplex off, TX USB 145.5, RX FM 1269.5.
    for (const Frame& frame : {frameOf({0, 0, 0, 0, 0x8E}), frameOf({0x01, 0, 0, 0, 0x27}),
                               frameOf({0x14, 0x55, 0, 0, 0x2E}), frameOf({0x88, 0, 0, 0, 0x17}),
                               frameOf({0xC6, 0x95, 0, 0, 0x1E})}) {
        rig.noteSent(frame);
    }
    runTable(session, {{"f", "1269500000\n"},
                       {"i", "145500000\n"},
                       {"m", "FMN\n8000\n"},
                       {"x", "USB\n2200\n"},
                       {"s", "0\nNone\n"}});

    // A client's own hertz survive the same frame noted again; another frame replaces them.
    runTable(session, {{"F 145912345", "RPRT 0\n", "14 59 12 34 01"}});
    rig.noteSent(frameOf({0x14, 0x59, 0x12, 0x34, 0x01}));
    runTable(session, {{"f", "145912345\n"}});
    rig.noteSent(frameOf({0x14, 0x59, 0x12, 0x35, 0x01}));
    runTable(session, {{"f", "145912350\n"}});

    // Frames that carry no known value change nothing.
    rig.noteSent(frameOf({0x14, 0x5A, 0, 0, 0x01}));
    rig.noteSent(frameOf({0x03, 0, 0, 0, 0x17}));
    rig.noteSent(frameOf({1, 2, 3, 4, 5}));
    runTable(session, {{"f", "145912350\n"}, {"m", "FMN\n8000\n"}});
}

// CAT on before a client's first frame; CAT off when the last client leaves.
TEST(SessionTest, CatOnBeforeTheFirstFrameAndOffAfterTheLastClient) {
    SharedRig rig;
    Session first(rig);
    runTable(first, {{"\\dump_state", dumpStateText()}, {"f", "0\n"}});
    runTable(first, {{"F 145850000", "RPRT 0\n", std::string(kCatOn) + " | 14 58 50 00 01"},
                     {"M FM 0", "RPRT 0\n", "08 01 01 01 07"}});
    {
        Session second(rig);
        EXPECT_EQ(rig.openSessions(), 2u);
        runTable(second, {{"f", "145850000\n"}, {"M USB 0", "RPRT 0\n", "01 01 01 01 07"}});
        EXPECT_EQ(hex(second.close()), "");
        EXPECT_EQ(hex(second.close()), "");
    }
    EXPECT_EQ(rig.openSessions(), 1u);
    EXPECT_EQ(hex(first.close()), kCatOff);
    EXPECT_EQ(hex(first.close()), "");
    EXPECT_EQ(rig.openSessions(), 0u);
}

TEST(SessionTest, ASessionThatOnlyReadsSendsNothing) {
    SharedRig rig;
    Session session(rig);
    runTable(session, {{"\\chk_vfo", "0\n"}, {"t", "0\n"}, {"V VFOA", "RPRT 0\n"}});
    EXPECT_EQ(hex(session.close()), "");
}

TEST(SessionTest, TheScreensCatStateIsLeftAsTheyLeftIt) {
    SharedRig rig;
    rig.noteSent(catOnFrame());  // the main menu
    Session session(rig);
    runTable(session, {{"F 145850000", "RPRT 0\n", "14 58 50 00 01"}});
    EXPECT_EQ(hex(session.close()), "");

    // The scan turns CAT off after a set-up while a client is connected: the client's next
    // frame turns it on again, and its leaving turns it off.
    Session later(rig);
    rig.noteSent(catOnFrame());
    rig.noteSent(catOffFrame());
    runTable(later, {{"T 0", "RPRT 0\n", std::string(kCatOn) + " | 00 00 00 00 88"}});
    EXPECT_EQ(hex(later.close()), kCatOff);
}

TEST(SessionTest, PttIsReleasedWhenTheClientThatKeyedItLeaves) {
    SharedRig rig;
    Session keyer(rig);
    Session other(rig);
    runTable(keyer, {{"T 1", "RPRT 0\n", std::string(kCatOn) + " | 00 00 00 00 08"}});
    EXPECT_TRUE(keyer.keyedPtt());
    EXPECT_FALSE(other.keyedPtt());
    EXPECT_EQ(hex(keyer.close()), "00 00 00 00 88");
    runTable(other, {{"t", "0\n"}});
    EXPECT_EQ(hex(other.close()), kCatOff);

    // Keyed, then the screens turned CAT off: CAT on for the PTT off, then CAT off again.
    Session again(rig);
    runTable(again, {{"T 1", "RPRT 0\n", std::string(kCatOn) + " | 00 00 00 00 08"}});
    rig.noteSent(catOffFrame());
    EXPECT_EQ(hex(again.close()), std::string(kCatOn) + " | 00 00 00 00 88 | " + kCatOff);
}

TEST(SessionTest, AnotherClientMayReleaseThePtt) {
    SharedRig rig;
    Session keyer(rig);
    Session other(rig);
    runTable(keyer, {{"T 1", "RPRT 0\n", std::string(kCatOn) + " | 00 00 00 00 08"}});
    runTable(other, {{"T 0", "RPRT 0\n", "00 00 00 00 88"}});
    EXPECT_FALSE(keyer.keyedPtt());
    EXPECT_EQ(hex(keyer.close()), "");
    EXPECT_EQ(hex(other.close()), kCatOff);
}

TEST(SessionTest, ReleaseOnExit) {
    SharedRig rig;
    EXPECT_EQ(hex(rig.releaseOnExit()), "");
    Session session(rig);
    runTable(session, {{"T 1", "RPRT 0\n", std::string(kCatOn) + " | 00 00 00 00 08"}});
    EXPECT_EQ(hex(rig.releaseOnExit()), "00 00 00 00 88");
    EXPECT_EQ(hex(rig.releaseOnExit()), "");
    runTable(session, {{"T 1", "RPRT 0\n", "00 00 00 00 08"}});
    rig.noteSent(catOffFrame());
    EXPECT_EQ(hex(rig.releaseOnExit()), std::string(kCatOn) + " | 00 00 00 00 88");
}

// With satellite mode on, the second VFO makes F, f, M and m address the transmit side until
// the main one is selected again; without it the second VFO does not exist.
TEST_F(ProtocolTest, VfoSelectionRoutesTheSetsAndReads) {
    runTable(session, {
                          // Satellite mode off: one side.
                          {"V Sub", "RPRT -11\n"},
                          {"V VFOB", "RPRT -11\n"},
                          {"V TX", "RPRT -11\n"},
                          {"v", "VFOA\n"},
                          {"F 145950000", "RPRT 0\n", "14 59 50 00 01"},
                          // Satellite mode on: the client that selects before it tunes.
                          {"S 1 VFOB", "RPRT 0\n", "00 00 00 00 0E"},
                          {"V Sub", "RPRT 0\n"},
                          {"v", "Sub\n"},
                          {"F 435850000", "RPRT 0\n", "43 58 50 00 2E"},
                          {"M LSB 0", "RPRT 0\n", "00 00 00 00 27"},
                          {"f", "435850000\n"},
                          {"m", "LSB\n2200\n"},
                          {"V Main", "RPRT 0\n"},
                          {"F 145950000", "RPRT 0\n", "14 59 50 00 1E"},
                          {"M USB 0", "RPRT 0\n", "01 00 00 00 17"},
                          {"f", "145950000\n"},
                          {"i", "435850000\n"},
                          {"m", "USB\n2200\n"},
                          {"x", "LSB\n2200\n"},
                          {"V TX", "RPRT 0\n"},
                          {"F 435860000", "RPRT 0\n", "43 58 60 00 2E"},
                          {"V RX", "RPRT 0\n"},
                          {"F 145960000", "RPRT 0\n", "14 59 60 00 1E"},
                          {"V VFOB", "RPRT 0\n"},
                          {"+\\get_vfo_info VFOB",
                           "get_vfo_info: VFOB\nFreq: 435860000\nMode: LSB\nWidth: 2200\nSplit: "
                           "1\nSatMode: 1\nRPRT 0\n"},
                          // Satellite mode off again: back to the one side.
                          {"S 0 VFOA", "RPRT 0\n", "00 00 00 00 8E"},
                          {"v", "VFOA\n"},
                          {"F 145970000", "RPRT 0\n", "14 59 70 00 01"},
                      });
    // Another client's selection is its own.
    Session other(rig);
    runTable(other, {{"v", "VFOA\n"}});
}

TEST_F(ProtocolTest, SplitFrequencyAndModeTogether) {
    runTable(session, {{"\\set_split_freq_mode 145900000 FM 0", "RPRT 0\n",
                        "00 00 00 00 0E | 14 59 00 00 2E | 08 00 00 00 27"},
                       {"\\get_split_freq_mode", "145900000\nFM\n12000\n"},
                       {"K 145910000 USB 0", "RPRT 0\n", "14 59 10 00 2E | 01 00 00 00 27"},
                       {"k", "145910000\nUSB\n2200\n"},
                       {"\\set_split_mode LSB 0", "RPRT 0\n", "00 00 00 00 27"},
                       {"\\get_split_mode", "LSB\n2200\n"},
                       {"K 145910000 AM 0", "RPRT -1\n"},
                       {"K 500000000 USB 0", "RPRT -1\n"}});
}

TEST_F(ProtocolTest, RigInfoAndCaps) {
    runTable(session, {{"S 1 VFOB", "RPRT 0\n", "00 00 00 00 0E"},
                       {"F 435800000", "RPRT 0\n", "43 58 00 00 1E"},
                       {"X USB 0", "RPRT 0\n", "01 00 00 00 27"}});
    EXPECT_EQ(session.handleLine("\\get_rig_info").text,
              "VFO=VFOA Freq=435800000 Mode=None Width=0 RX=1 TX=0\n"
              "VFO=VFOB Freq=0 Mode=USB Width=2200 RX=0 TX=1\n"
              "Split=1\nSatMode=1\nRig=FT-736R\nApp=orbctl\n");
    const std::string caps = session.handleLine("\\dump_caps").text;
    for (const char* part :
         {"Caps dump for model: 1010\n", "Model name:\tFT-736R\n",
          "Mode list: CW USB LSB FM FMN CWN \n", "\t1240000000 Hz - 1299999990 Hz\n", "10.0 Hz:"}) {
        EXPECT_NE(caps.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(session.handleLine("1").text, caps);
}

// A frequency frame equal to the last of its kind within the repeat window is answered but
// not sent again; anything between (another frequency, CAT off and on, satellite mode) or
// the window's end sends it again.
TEST(SessionTest, ARepeatedFrequencyWithinASecondIsNotSentAgain) {
    SharedRig rig;
    rig.noteSent(catOnFrame());
    Session session(rig);
    struct Step {
        std::int64_t atMs;
        const char* line;
        const char* frames;
    };
    const Step steps[] = {
        {10'000, "F 145900000", "14 59 00 00 01"},
        {10'500, "F 145900000", ""},
        {10'999, "F 145900004", ""},  // the same tens of hertz
        {11'000, "F 145900000", ""},  // a second after the frame was sent
        {11'600, "F 145900000", "14 59 00 00 01"},
        {11'700, "F 145900010", "14 59 00 01 01"},
        {11'800, "F 145900000", "14 59 00 00 01"},
        {11'900, "S 1 VFOB", "00 00 00 00 0E"},
        {12'000, "I 435800000", "43 58 00 00 2E"},
        {12'100, "I 435800000", ""},
        {12'200, "F 145900000", "14 59 00 00 1E"},
        {12'300, "F 145900000", ""},
        {12'400, "S 1 VFOB", "00 00 00 00 0E"},
        {12'500, "I 435800000", "43 58 00 00 2E"},
        {12'600, "T 0", "00 00 00 00 88"},
        {12'700, "T 0", "00 00 00 00 88"},  // only frequencies are held back
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.line);
        Reply reply = session.handleLine(step.line, LineContext{step.atMs, FrameRoom::Open});
        EXPECT_EQ(reply.text, "RPRT 0\n");
        EXPECT_EQ(hex(reply.frames), step.frames);
    }
    // The screens' CAT off and on: the transceiver is told again.
    rig.noteSent(catOffFrame(), 12'700);
    rig.noteSent(catOnFrame(), 12'700);
    EXPECT_EQ(hex(session.handleLine("I 435800000", {12'800, FrameRoom::Open}).frames),
              "43 58 00 00 2E");
    // A screen's frame counts as the last of its kind.
    rig.noteSent(frameOf({0x43, 0x58, 0x10, 0x00, 0x2E}), 12'900);
    EXPECT_EQ(hex(session.handleLine("I 435800000", {13'000, FrameRoom::Open}).frames),
              "43 58 00 00 2E");
}

// A command that would send answers an error and changes nothing while the line cannot take
// its frames; reads and VFO selection are answered as ever.
TEST(SessionTest, CommandsThatSendAreRefusedWhileTheLineCannotTakeThem) {
    SharedRig rig;
    Session session(rig);
    const struct {
        FrameRoom room;
        const char* error;
    } rooms[] = {{FrameRoom::NoPort, "RPRT -6\n"}, {FrameRoom::QueueFull, "RPRT -14\n"}};
    for (const auto& room : rooms) {
        SCOPED_TRACE(room.error);
        const LineContext context{0, room.room};
        for (const char* line : {"F 145900000", "I 145900000", "M USB 0", "X USB 0", "S 1 VFOB",
                                 "T 1", "K 145900000 FM 0"}) {
            Reply reply = session.handleLine(line, context);
            EXPECT_EQ(reply.text, room.error) << line;
            EXPECT_TRUE(reply.frames.empty()) << line;
        }
        EXPECT_EQ(session.handleLine("+F 145900000", context).text,
                  std::string("set_freq: 145900000\n") + room.error);
        for (const auto& [line, answer] :
             std::vector<std::pair<std::string, std::string>>{{"f", "0\n"},
                                                              {"t", "0\n"},
                                                              {"V Main", "RPRT 0\n"},
                                                              {"\\chk_vfo", "0\n"},
                                                              {"\\dump_state", dumpStateText()}}) {
            EXPECT_EQ(session.handleLine(line, context).text, answer) << line;
        }
    }
    EXPECT_EQ(rig.state().rxHz, std::nullopt);
    EXPECT_FALSE(rig.state().catOn);
    EXPECT_EQ(hex(session.close()), "");
}

}  // namespace
}  // namespace orbctl::rigctl
