// The ways out of the real binary that a user meets first: Ctrl+C anywhere, terminals that
// cannot show the screen, settings that would hang or harm, and slow keyboards.
#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <thread>

#include "e2e/program_fixture.h"

namespace orbctl::e2e {
namespace {

// Ctrl+C at each kind of key wait: "*Break*", the key prompt, then exit status 0 with the
// terminal restored and CAT off sent last where the port is open.
TEST_F(ProgramTest, CtrlCAtAnyKeyWaitEndsTheProgramWithCatOff) {
    struct Case {
        const char* where;
        // Brings the program from the port prompt to the key wait.
        std::function<void(Session&, SerialLine&)> reach;
        bool portOpen;
    };
    const Case cases[] = {
        {"port prompt",
         [](Session& s, SerialLine&) {
             ASSERT_TRUE(s.waitForTextAt(13, 1, " WHICH COM: PORT ? ( 1 or 2 )"));
         },
         false},
        {"main menu", [this](Session& s, SerialLine& line) { toMainMenu(s, line); }, true},
        {"manual panel",
         [this](Session& s, SerialLine& line) {
             toMainMenu(s, line);
             s.type("M");
             ASSERT_TRUE(s.waitForTextAt(22, 10, "{Q} TOP MENU")) << s.screenText();
         },
         true},
        {"automatic scan",
         [this](Session& s, SerialLine& line) {
             toMainMenu(s, line);
             s.type("S");
             ASSERT_TRUE(s.waitForTextAt(22, 10, "{Q} Top Menu")) << s.screenText();
             s.type("A");
             ASSERT_TRUE(s.waitForTextAt(24, 23, "SCAN ON AT FILE ")) << s.screenText();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        TempDir dir;
        SerialLine line;
        LaunchOptions o = options();
        o.com1 = line.path();
        o.drive = dir.path();
        Session s(o);
        c.reach(s, line);
        if (HasFatalFailure()) return;
        const std::size_t mark = line.count();
        s.type("\x03");
        ASSERT_TRUE(s.waitForText("*Break*")) << s.screenText();
        ASSERT_TRUE(s.waitForText("Hit any key to return to system")) << s.screenText();
        if (c.portOpen) {
            ASSERT_TRUE(line.waitForCount(mark + 5)) << line.hex();
            const std::string hex = line.hex();
            EXPECT_EQ(hex.substr(hex.size() - kCatOffHex.size()), kCatOffHex);
        }
        s.type("k");
        EXPECT_EQ(s.waitExit(), 0);
        // The last word on the cursor is "show" (read from the raw output: libvterm lets the
        // cursor save that curses makes around a scroll bring back a hidden cursor on
        // leaving the alternate screen, which xterm does not).
        const std::string out = s.output();
        const auto shown = out.rfind("\x1b[?25h");
        ASSERT_NE(shown, std::string::npos);
        const auto hidden = out.rfind("\x1b[?25l");
        EXPECT_TRUE(hidden == std::string::npos || hidden < shown);
        if (!c.portOpen) {
            EXPECT_EQ(line.count(), 0u);
        }
    }
}

// A program run through /bin/sh, for starts the launcher cannot make directly.
std::filesystem::path shellScript(const TempDir& dir, const std::string& body) {
    const std::filesystem::path script = dir.path() / "start.sh";
    dir.write("start.sh", "#!/bin/sh\n" + body + "\n");
    ::chmod(script.c_str(), 0755);
    return script;
}

TEST_F(ProgramTest, TerminalsThatCannotShowTheScreenEndWithStatusTwo) {
    for (const char* term : {"dumb", "no-such-terminal"}) {
        SCOPED_TRACE(term);
        TempDir dir;
        LaunchOptions o = options();
        o.program = shellScript(dir, std::string("TERM=") + term + " exec '" + ORBCTLC_PATH + "'");
        o.stderrFile = dir.path() / "stderr.txt";
        Session s(o);
        EXPECT_EQ(s.waitExit(), 2);
        const std::string err = dir.read("stderr.txt").value_or("");
        EXPECT_NE(err.find(std::string("TERM=") + term), std::string::npos) << err;
        EXPECT_EQ(com1.count(), 0u);
        EXPECT_EQ(s.screenText().find("WHICH COM"), std::string::npos);
    }
}

TEST_F(ProgramTest, SettingsThatWouldHangOrHarmAreRefusedAtStart) {
    TempDir dir;
    const std::filesystem::path fifo = dir.path() / "trace.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> env;
        const char* message;
    };
    const Case cases[] = {
        {"FIFO as the trace", {{"ORBCTL_TRACE", fifo.string()}}, "ORBCTL_TRACE="},
        {"the program's own terminal as COM1",
         {{"ORBCTL_COM1", "/proc/self/fd/0"}},
         "ORBCTL_COM1=/proc/self/fd/0"},
        {"the program's own terminal as COM2",
         {{"ORBCTL_COM2", "/dev/tty"}},
         "ORBCTL_COM2=/dev/tty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchOptions o = options();
        if (c.env.front().first == "ORBCTL_COM1") o.com1.clear();
        o.env = c.env;
        o.stderrFile = dir.path() / "stderr.txt";
        Session s(o);
        EXPECT_EQ(s.waitExit(), 2);
        const std::string err = dir.read("stderr.txt").value_or("");
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

// Each edition looks only at its own data drive's setting: the other edition's may name a
// folder that does not exist.
TEST_F(ProgramTest, TheOtherEditionsDriveSettingDoesNotStopTheStart) {
    struct Case {
        const char* program;
        const char* ownDrive;
        const char* otherDrive;
    };
    const Case cases[] = {{ORBCTLC_PATH, "ORBCTL_DRIVE_C", "ORBCTL_DRIVE_A"},
                          {ORBCTLA_PATH, "ORBCTL_DRIVE_A", "ORBCTL_DRIVE_C"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        LaunchOptions o = options();
        o.program = c.program;
        o.drive.clear();
        o.env = {{c.ownDrive, drive.path().string()},
                 {c.otherDrive, (drive.path() / "no-such-folder").string()}};
        Session s(o);
        ASSERT_TRUE(s.waitForTextAt(13, 1, " WHICH COM: PORT ? ( 1 or 2 )")) << s.screenText();
        s.signal(SIGTERM);
        EXPECT_EQ(s.waitExit(), 128 + SIGTERM);
    }
}

TEST_F(ProgramTest, DeletedWorkingDirectoryIsASettingsErrorNamingTheDrive) {
    TempDir dir;
    LaunchOptions o;
    o.program = shellScript(dir, "cd '" + dir.path().string() +
                                     "' && mkdir gone && cd gone && rmdir ../gone && exec '" +
                                     std::string(ORBCTLC_PATH) + "'");
    o.com1 = com1.path();
    o.stderrFile = dir.path() / "stderr.txt";
    // No drive setting: the drives would be the working directory, which is gone.
    Session s(o);
    EXPECT_EQ(s.waitExit(), 2);
    const std::string err = dir.read("stderr.txt").value_or("");
    EXPECT_NE(err.find("ORBCTL_DRIVE_C"), std::string::npos) << err;
}

// A file-size limit is a full disk to the program (not a SIGXFSZ death): the fatal report,
// CAT off, and no temporary file left beside the data file.
TEST_F(ProgramTest, FileSizeLimitIsDiskFull) {
    TempDir dir;
    LaunchOptions o = options();
    o.program = shellScript(dir, "ulimit -f 0 && exec '" + std::string(ORBCTLC_PATH) + "'");
    auto s = launch(o);
    toMainMenu(*s);
    s->type("S");
    ASSERT_TRUE(s->waitForText("Hit any key to return to system")) << s->screenText();
    EXPECT_NE(s->screenText().find("Disk full in module ORBCTLC "), std::string::npos)
        << s->screenText();
    s->type("k");
    EXPECT_EQ(s->waitExit(), 1);
    EXPECT_TRUE(com1.waitForTail(kCatOffHex)) << com1.hex();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(drive.path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_TRUE(names.empty()) << testing::PrintToString(names);
}

// A cursor key whose bytes a slow link spreads out is still the cursor key, not an Escape
// that erases the reply. The escape wait is set long here, so that a busy machine that lets
// the test write its bytes late cannot stretch the gaps beyond it; the default wait and its
// start at the last byte are the key decoder's own tests.
TEST_F(ProgramTest, CursorKeySplitFortyMillisecondsApartIsOneKey) {
    LaunchOptions o = options();
    o.env.push_back({"ESCDELAY", "2000"});
    auto s = launch(o);
    toMainMenu(*s);
    s->type("Q");
    ASSERT_TRUE(s->waitForTextAt(24, 15, "    Press enter to exit ? ")) << s->screenText();
    s->type("ab");
    ASSERT_TRUE(s->waitForTextAt(24, 15, "    Press enter to exit ? ab"));
    for (std::string_view part : {"\x1b", "[", "D"}) {
        s->type(part);
        std::this_thread::sleep_for(40ms);  // the gap between the bytes is the test itself
    }
    s->type("X");
    EXPECT_TRUE(s->waitForTextAt(24, 15, "    Press enter to exit ? aX ")) << s->row(24);
    s->type("\r");
    EXPECT_EQ(s->waitExit(), 0);
}

}  // namespace
}  // namespace orbctl::e2e
