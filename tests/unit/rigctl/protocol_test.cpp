#include "rigctl/protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_serial.h"

namespace orbctl::rigctl {
namespace {

constexpr const char* kCatOn = "00 00 00 00 00";
constexpr const char* kCatOff = "80 80 80 80 80";

// Frames in hexadecimal, separated by " | ".
std::string hex(const std::vector<Frame>& frames) {
    std::string text;
    for (const Frame& frame : frames) {
        if (!text.empty()) text += " | ";
        text += testing::hexBytes(std::vector<std::uint8_t>(frame.begin(), frame.end()));
    }
    return text;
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

void runTable(Session& session, const std::vector<LineCase>& cases) {
    for (const LineCase& c : cases) {
        SCOPED_TRACE("line: " + c.line);
        Reply reply = session.handleLine(c.line);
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
                 {"f", "RPRT -11\n"},
                 {"+f", "get_freq:\nRPRT -11\n"},
                 {"i", "RPRT -11\n"},
                 {"m", "RPRT -11\n"},
                 {"x", "RPRT -11\n"},
                 {"s", "RPRT -11\n"},
                 {"t", "0\n"},
                 {"v", "VFOA\n"},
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
                 {"s", "0\nVFOA\n"},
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
                 // VFOs: accepted and answered, never sent.
                 {"V VFOB", "RPRT 0\n"},
                 {"v", "VFOB\n"},
                 {"V currVFO", "RPRT 0\n"},
                 {"+v", "get_vfo:\nVFO: VFOB\nRPRT 0\n"},
                 {"V Main", "RPRT 0\n"},
                 {"\\get_vfo", "Main\n"},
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
                 {"\\get_split_vfo", "0\nVFOB\n"},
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
    runTable(session, {{"V Sub", "RPRT 0\n"}});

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
        Reply reply = session.handleLine(c.line);
        EXPECT_EQ(reply.text, c.reply);
        EXPECT_TRUE(reply.frames.empty()) << hex(reply.frames);
        EXPECT_FALSE(reply.close);
    }
    EXPECT_EQ(session.handleLine("f").text, "145850000\n");
    EXPECT_EQ(session.handleLine("i").text, "145900000\n");
    EXPECT_EQ(session.handleLine("m").text, "USB\n2200\n");
    EXPECT_EQ(session.handleLine("s").text, "0\nVFOB\n");
    EXPECT_EQ(session.handleLine("t").text, "0\n");
    EXPECT_EQ(session.handleLine("v").text, "Sub\n");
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
                          // Nothing set yet.
                          {"c", "RPRT -11\n"},
                          {"u TONE", "RPRT -11\n"},
                          {"r", "RPRT -11\n"},
                          {"o", "RPRT -11\n"},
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

TEST_F(ProtocolTest, QuitClosesWithoutReply) {
    for (const char* line : {"q", "Q", "\\quit", "+q"}) {
        Reply reply = session.handleLine(line);
        EXPECT_EQ(reply.text, "");
        EXPECT_TRUE(reply.frames.empty());
        EXPECT_TRUE(reply.close);
    }
}

// The \dump_state answer as Hamlib's network client reads it (protocol version 0).
TEST_F(ProtocolTest, DumpState) {
    const std::string expected =
        "0\n1010\n2\n"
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
        "0\n0\n0\n0\n0\n0\n"
        // get and set functions: the tone unit's TONE and TSQL
        "0x30\n0x30\n0x0\n0x0\n0x0\n0x0\n";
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
                       {"s", "0\nVFOB\n"}});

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
    runTable(first, {{"\\dump_state", dumpStateText()}, {"f", "RPRT -11\n"}});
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
    runTable(session, {{"\\chk_vfo", "0\n"}, {"t", "0\n"}, {"V VFOB", "RPRT 0\n"}});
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

}  // namespace
}  // namespace orbctl::rigctl
