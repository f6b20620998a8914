// The program shell on the real binary: port prompt, main menu, quit and the ways it ends.
#include <signal.h>

#include <regex>

#include "e2e/program_fixture.h"

namespace orbctl::e2e {
namespace {

TEST_F(ProgramTest, PortPromptIgnoresEveryKeyButOneAndTwo) {
    auto s = launch();
    ASSERT_TRUE(s->waitForTextAt(13, 1, " WHICH COM: PORT ? ( 1 or 2 )")) << s->screenText();
    EXPECT_EQ(s->row(10), "                         FT736R CONTROL PROGRAM");
    ASSERT_TRUE(s->waitForQuiet());
    const std::string before = s->screenText();

    // The blank after the Escape keeps it the Escape key however late the program reads
    // them (an Escape and a digit read together would be Alt and the digit).
    const std::string_view ignored[] = {"a",       "Z",       "3",           "0", keys::kEnter,
                                        keys::kUp, keys::kF1, keys::kEscape, " "};
    for (std::string_view key : ignored) {
        SCOPED_TRACE(testing::Message() << "key " << testing::PrintToString(std::string(key)));
        s->type(key);
        // Nothing may happen, so the best sign of that is a quiet terminal.
        ASSERT_TRUE(s->waitForQuiet());
        EXPECT_EQ(s->screenText(), before);
        EXPECT_EQ(com1.count(), 0u);
    }
    s->type("1");
    ASSERT_TRUE(s->waitForTextAt(18, 25, "{Q}  quit")) << s->screenText();
    ASSERT_TRUE(com1.waitForCount(5));
    EXPECT_EQ(com1.hex(), kCatOnHex);
}

TEST_F(ProgramTest, MainMenuShowsBlackOnCyanAndSendsExactlyOneCatOn) {
    auto s = launch();
    toMainMenu(*s);
    EXPECT_EQ(s->row(2), "                        FT736R CONTROL PROGRAM");
    EXPECT_EQ(s->row(8), "                        {M}  MANUAL CONTROL");
    EXPECT_EQ(s->row(12), "                        {S}  SATELLITE FUNCTIONS");
    EXPECT_EQ(s->row(18), "                        {Q}  quit");
    struct Where {
        int row, column;
    };
    for (Where w : {Where{1, 1}, Where{2, 25}, Where{8, 26}, Where{13, 40}, Where{25, 80}}) {
        SCOPED_TRACE(testing::Message() << "cell " << w.row << "," << w.column);
        EXPECT_EQ(s->fg(w.row, w.column), 0);
        EXPECT_EQ(s->bg(w.row, w.column), 3);
    }
    ASSERT_TRUE(s->waitForQuiet());
    EXPECT_EQ(com1.hex(), kCatOnHex);
}

TEST_F(ProgramTest, EveryUnrecognisedKeyInTheMainMenuSendsCatOnAgain) {
    auto s = launch();
    toMainMenu(*s);
    const std::string_view others[] = {"x", "3", keys::kEnter, keys::kDown, " "};
    std::size_t expected = 5;
    for (std::string_view key : others) {
        SCOPED_TRACE(testing::Message() << "key " << testing::PrintToString(std::string(key)));
        s->type(key);
        expected += 5;
        ASSERT_TRUE(com1.waitForCount(expected)) << com1.hex();
        ASSERT_TRUE(s->waitForTextAt(8, 25, "{M}  MANUAL CONTROL")) << s->screenText();
    }
    ASSERT_TRUE(s->waitForQuiet());
    EXPECT_EQ(com1.count(), expected);
    EXPECT_EQ(com1.hex(),
              stream({kCatOnHex, kCatOnHex, kCatOnHex, kCatOnHex, kCatOnHex, kCatOnHex}));
}

TEST_F(ProgramTest, QuitShowsClosingScreenAndSendsCatOffOnlyAfterEnter) {
    for (std::string_view quitKey : {"Q", "q"}) {
        SCOPED_TRACE(testing::Message() << "quit key " << quitKey);
        SerialLine line;
        LaunchOptions o = options();
        o.com1 = line.path();
        Session s(o);
        toMainMenu(s, line);
        s.type(quitKey);
        ASSERT_TRUE(s.waitForTextAt(24, 15, "    Press enter to exit ? ")) << s.screenText();
        EXPECT_EQ(s.at(12, 25, 21), "             rel 1.0 ");
        EXPECT_EQ(s.fg(24, 20), 0);
        EXPECT_EQ(s.bg(24, 20), 3);
        // The closing screen waits for its line: typed text is echoed, nothing is sent yet.
        s.type("bye");
        ASSERT_TRUE(s.waitForTextAt(24, 15, "    Press enter to exit ? bye"));
        EXPECT_EQ(line.hex(), kCatOnHex);
        s.type("\r");
        EXPECT_EQ(s.waitExit(), 0);
        const std::string catOnOff = stream({kCatOnHex, kCatOffHex});
        EXPECT_EQ(hexOnceComplete(line, catOnOff), catOnOff);
    }
}

const std::regex kReportLine(
    "Device unavailable in module ORBCTLC  at address [0-9A-F]{4}:[0-9A-F]{4}");

TEST_F(ProgramTest, MissingDeviceEndsWithTheReportLineAfterAKey) {
    LaunchOptions o = options();
    o.com1 = (drive.path() / "no-such-device").string();
    auto s = launch(o);
    ASSERT_TRUE(s->waitForTextAt(13, 1, " WHICH COM: PORT ? ( 1 or 2 )"));
    s->type("1");
    ASSERT_TRUE(s->waitForText("Hit any key to return to system")) << s->screenText();
    EXPECT_TRUE(std::regex_search(s->screenText(), kReportLine)) << s->screenText();
    // The cause stands on the bottom row while the program waits for the key.
    EXPECT_EQ(s->row(25).rfind(o.com1, 0), 0u) << s->screenText();
    std::size_t mark = s->outputSize();
    s->type("k");
    EXPECT_EQ(s->waitExit(), 1);
    // After the terminal is given back, the report is repeated on standard output (here
    // the terminal too), so it stays readable.
    EXPECT_TRUE(std::regex_search(s->output().substr(mark), kReportLine));
    EXPECT_TRUE(s->cursorVisible());
}

TEST_F(ProgramTest, MissingDeviceWithRedirectedOutputReportsToTheFileWithoutAKey) {
    struct Edition {
        const char* program;
        const char* report;
    };
    const Edition editions[] = {
        {ORBCTLC_PATH, "Device unavailable in module ORBCTLC  at address "},
        {ORBCTLA_PATH, "Device unavailable in module ORBCTLA  at address "},
    };
    for (const Edition& edition : editions) {
        SCOPED_TRACE(edition.program);
        LaunchOptions o = options();
        o.program = edition.program;
        o.com1 = (drive.path() / "no-such-device").string();
        o.stdoutFile = drive.path() / "stdout.txt";
        o.stderrFile = drive.path() / "stderr.txt";
        auto s = launch(o);
        ASSERT_TRUE(s->waitForTextAt(13, 1, " WHICH COM: PORT ? ( 1 or 2 )"));
        s->type("1");
        EXPECT_EQ(s->waitExit(), 1);
        std::string out = drive.read("stdout.txt").value_or("");
        EXPECT_NE(out.find(edition.report), std::string::npos) << out;
        // The line after the report names the device.
        std::string err = drive.read("stderr.txt").value_or("");
        EXPECT_NE(err.find(o.com1), std::string::npos) << err;
    }
}

TEST_F(ProgramTest, SecondInstanceOnTheSamePortIsRefusedWhileTheFirstKeepsWorking) {
    auto first = launch();
    toMainMenu(*first);

    LaunchOptions o = options();
    o.stdoutFile = drive.path() / "second.out";
    o.stderrFile = drive.path() / "second.err";
    auto second = launch(o);
    ASSERT_TRUE(second->waitForTextAt(13, 1, " WHICH COM: PORT ? ( 1 or 2 )"));
    second->type("1");
    EXPECT_EQ(second->waitExit(), 1);
    std::string out = drive.read("second.out").value_or("");
    EXPECT_TRUE(std::regex_search(out, kReportLine)) << out;

    first->type("x");
    ASSERT_TRUE(com1.waitForCount(10));
    quit(*first);
    // Not one byte of the second instance reached the line.
    const std::string all = stream({kCatOnHex, kCatOnHex, kCatOffHex});
    EXPECT_EQ(hexOnceComplete(com1, all), all);
}

TEST_F(ProgramTest, TerminationSignalSendsCatOffAndRestoresTheTerminal) {
    // Every signal whose default ends the process, and a fault signal sent by another
    // process, ends the same way.
    for (int signo :
         {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGSEGV}) {
        SCOPED_TRACE(testing::Message() << "signal " << signo);
        SerialLine line;
        LaunchOptions o = options();
        o.com1 = line.path();
        Session s(o);
        toMainMenu(s, line);
        std::size_t mark = s.outputSize();
        s.signal(signo);
        EXPECT_EQ(s.waitExit(), 128 + signo);
        const std::string catOnOff = stream({kCatOnHex, kCatOffHex});
        EXPECT_EQ(hexOnceComplete(line, catOnOff), catOnOff);
        std::string tail = s.output().substr(mark);
        EXPECT_TRUE(s.cursorVisible());
        if (s.output().find("\x1b[?1049h") != std::string::npos) {
            EXPECT_NE(tail.find("\x1b[?1049l"), std::string::npos) << "alternate screen left on";
        }
    }
}

}  // namespace
}  // namespace orbctl::e2e
