// The satellite schedule on the real binary: the data file as the menu, the listing, the
// editor and the reset leave it on disk.
#include <sys/stat.h>

#include <chrono>

#include "e2e/program_fixture.h"

namespace orbctl::e2e {
namespace {

const std::string kDefaultLine = "\"NOSAT\",\"OFF\",\"FM\",145.5,\"FM\",434.1,\"9999\"\r\n";

std::string defaultsWith(int entry, const std::string& line) {
    std::string file;
    for (int k = 1; k <= 24; ++k) file += k == entry ? line : kDefaultLine;
    return file;
}

class ScheduleTest : public ProgramTest {
  protected:
    // From the main menu, S: waits for the satellite menu.
    void openMenu(Session& s) {
        s.type("S");
        ASSERT_TRUE(s.waitForTextAt(22, 10, "{Q} Top Menu")) << s.screenText();
    }

    // B: waits for the listing's prompt on row 22.
    void openListing(Session& s) {
        s.type("B");
        ASSERT_TRUE(s.waitForTextAt(22, 1, "ENTER E - Edit  D-Delete Q - QUIT? "))
            << s.screenText();
    }

    std::string dataFile() const { return drive.read("SATDATA.DAT").value_or("<missing>"); }

    // From the satellite menu: edits entry n with one line, confirms, and waits for the menu.
    void editEntry(Session& s, int n, const std::string& line) {
        openListing(s);
        s.type("E\r");
        ASSERT_TRUE(s.waitForTextAt(1, 1, "ENTER RECORD NO OR NULL TO EXIT")) << s.screenText();
        s.type(std::to_string(n) + "\r");
        ASSERT_TRUE(s.waitForTextAt(20, 1, "ENTER PARAMETERS AS ONE LINE (UPERCASE)"))
            << s.screenText();
        s.type(line + "\r");
        ASSERT_TRUE(s.waitForTextAt(23, 1, " PRESS ENTER TO INPUT OR R TO REDO OR X TO EXIT? "))
            << s.screenText();
        s.type("\r");
        ASSERT_TRUE(s.waitForTextAt(22, 10, "{Q} Top Menu")) << s.screenText();
    }
};

TEST_F(ScheduleTest, EditDeleteAndResetReachTheDataFile) {
    ASSERT_FALSE(drive.read("SATDATA.DAT"));
    auto s = launch();
    toMainMenu(*s);

    // A missing data file is created with the defaults, and the menu comes up.
    openMenu(*s);
    EXPECT_EQ(s->at(9, 10, 43), "{A} RUN PROGRAM AGAINST SATELLITE FILE DATA");
    EXPECT_EQ(s->fg(9, 10), 1);
    EXPECT_EQ(s->bg(9, 10), 7);
    EXPECT_EQ(dataFile(), defaultsWith(0, ""));

    openListing(*s);
    // Numbers and times from columns 1 and 30, names from columns 17 and 46.
    EXPECT_EQ(s->row(6), " 1 TIME 9999    NOSAT         2 TIME 9999    NOSAT");
    EXPECT_EQ(s->row(17), " 23 TIME 9999   NOSAT         24 TIME 9999   NOSAT");

    // Edit entry 3 from one line; Enter at the confirmation stores it and saves the table.
    s->type("E\r");
    ASSERT_TRUE(s->waitForTextAt(1, 1, "ENTER RECORD NO OR NULL TO EXIT")) << s->screenText();
    s->type("3\r");
    ASSERT_TRUE(s->waitForTextAt(20, 1, "ENTER PARAMETERS AS ONE LINE (UPERCASE)"))
        << s->screenText();
    EXPECT_EQ(s->row(6), " NOSAT      OFF       FM       145.5      FM       434.1     9999");
    s->type("AO-7,ON,USB,145.9,LSB,432.15,1430\r");
    ASSERT_TRUE(s->waitForTextAt(23, 1, " PRESS ENTER TO INPUT OR R TO REDO OR X TO EXIT? "))
        << s->screenText();
    EXPECT_EQ(s->row(22), "DATA ENTERED AS FOLLOWS:AO-7,ON,USB, 145.9 ,LSB, 432.15 ,1430");
    s->type("\r");
    ASSERT_TRUE(s->waitForTextAt(22, 10, "{Q} Top Menu")) << s->screenText();
    const std::string edited = "\"AO-7\",\"ON\",\"USB\",145.9,\"LSB\",432.15,\"1430\"\r\n";
    EXPECT_EQ(dataFile(), defaultsWith(3, edited));

    // Delete entry 3 under the listing.
    openListing(*s);
    EXPECT_EQ(s->row(7), " 3 TIME 1430    AO-7          4 TIME 9999    NOSAT");
    s->type("D\r");
    ASSERT_TRUE(s->waitForText("ENTER RECORD NO TO DELETE OR NULL TO EXIT? ")) << s->screenText();
    s->type("3\r");
    ASSERT_TRUE(s->waitForText("ENTER TO EXIT WITHOUT CHANGING or D TO DELETE? "))
        << s->screenText();
    s->type("D\r");
    ASSERT_TRUE(s->waitForTextAt(22, 10, "{Q} Top Menu")) << s->screenText();
    EXPECT_EQ(dataFile(), defaultsWith(3, "\"NOSAT\",\"\",\"\",0,\"\",0,\"    \"\r\n"));
    openListing(*s);
    EXPECT_EQ(s->row(7), " 3 TIME         NOSAT         4 TIME 9999    NOSAT");
    s->type("\r");
    ASSERT_TRUE(s->waitForTextAt(22, 10, "{Q} Top Menu")) << s->screenText();

    // The reset with "d" writes the defaults again.
    s->type("X");
    ASSERT_TRUE(s->waitForTextAt(1, 1, "ENTER 'D' TO DELETE FILE OR ANY OTHER KEY TO EXIT? "))
        << s->screenText();
    EXPECT_EQ(s->fg(1, 1), 2);
    EXPECT_EQ(s->bg(1, 1), 0);
    s->type("d\r");
    ASSERT_TRUE(s->waitForTextAt(22, 10, "{Q} Top Menu")) << s->screenText();
    EXPECT_EQ(dataFile(), defaultsWith(0, ""));

    // Q leaves with CAT off; the main menu sends CAT on again.
    std::size_t mark = com1.count();
    s->type("Q");
    ASSERT_TRUE(com1.waitForCount(mark + 10));
    ASSERT_TRUE(s->waitForTextAt(8, 25, "{M}  MANUAL CONTROL")) << s->screenText();
    quit(*s);
    // The schedule work itself sends nothing.
    const std::string all = stream({kCatOnHex, kCatOffHex, kCatOnHex, kCatOffHex});
    EXPECT_EQ(hexOnceComplete(com1, all), all);
}

// A file written by a Unix editor (LF line ends, a byte order mark, quoted and unquoted
// items) goes through the editor without damage: listed as it reads, saved with CR LF.
TEST_F(ScheduleTest, AnLfDataFileSurvivesTheEditor) {
    std::string lf = "\xEF\xBB\xBF\"AO-91\",\"OFF\",\"FM\",435.25,\"FM\",145.96,\"1430\"\n";
    for (int k = 2; k <= 24; ++k) lf += "NOSAT,OFF,FM,145.5,FM,434.1,9999\n";
    drive.write("satdata.dat", lf);
    auto s = launch();
    toMainMenu(*s);
    openMenu(*s);
    openListing(*s);
    EXPECT_EQ(s->row(6), " 1 TIME 1430    AO-91         2 TIME 9999    NOSAT");
    s->type("\r");
    ASSERT_TRUE(s->waitForTextAt(22, 10, "{Q} Top Menu")) << s->screenText();
    editEntry(*s, 2, "AO-7,ON,USB,145.9,LSB,432.15,1500");
    const std::string expected =
        "\"AO-91\",\"OFF\",\"FM\",435.25,\"FM\",145.96,\"1430\"\r\n"
        "\"AO-7\",\"ON\",\"USB\",145.9,\"LSB\",432.15,\"1500\"\r\n" +
        defaultsWith(0, "").substr(2 * kDefaultLine.size());
    EXPECT_EQ(drive.read("satdata.dat").value_or("<missing>"), expected);
    openListing(*s);
    EXPECT_EQ(s->row(6), " 1 TIME 1430    AO-91         2 TIME 1500    AO-7");
    s->type("\r");
    ASSERT_TRUE(s->waitForTextAt(22, 10, "{Q} Top Menu")) << s->screenText();
    s->type("Q");
    ASSERT_TRUE(s->waitForTextAt(8, 25, "{M}  MANUAL CONTROL")) << s->screenText();
    quit(*s);
}

// Two programs on two ports share one data drive: each saves a different entry, and
// neither save discards the other's.
TEST_F(ScheduleTest, TwoProgramsOnTwoPortsSavingDifferentEntriesKeepBoth) {
    SerialLine otherLine;
    auto first = launch();
    LaunchOptions o = options();
    o.com1 = otherLine.path();
    auto second = launch(o);
    toMainMenu(*first);
    toMainMenu(*second, otherLine);
    // Both load the defaults.
    openMenu(*first);
    openMenu(*second);

    const std::string firstLine = "\"AO-7\",\"ON\",\"USB\",145.9,\"LSB\",432.15,\"1430\"\r\n";
    const std::string secondLine = "\"FO-29\",\"ON\",\"LSB\",145.95,\"USB\",435.85,\"0815\"\r\n";
    editEntry(*first, 1, "AO-7,ON,USB,145.9,LSB,432.15,1430");
    EXPECT_EQ(dataFile(), defaultsWith(1, firstLine));
    editEntry(*second, 2, "FO-29,ON,LSB,145.95,USB,435.85,0815");
    const std::string both =
        firstLine + secondLine + defaultsWith(0, "").substr(2 * kDefaultLine.size());
    EXPECT_EQ(dataFile(), both);

    // The second program now lists the first one's entry; the first one's next save (a
    // delete of entry 3) keeps the second's.
    openListing(*second);
    EXPECT_EQ(second->row(6), " 1 TIME 1430    AO-7          2 TIME 0815    FO-29");
    second->type("\r");
    ASSERT_TRUE(second->waitForTextAt(22, 10, "{Q} Top Menu")) << second->screenText();
    openListing(*first);
    first->type("D\r");
    ASSERT_TRUE(first->waitForText("ENTER RECORD NO TO DELETE OR NULL TO EXIT? "))
        << first->screenText();
    first->type("3\r");
    ASSERT_TRUE(first->waitForText("ENTER TO EXIT WITHOUT CHANGING or D TO DELETE? "))
        << first->screenText();
    first->type("D\r");
    ASSERT_TRUE(first->waitForTextAt(22, 10, "{Q} Top Menu")) << first->screenText();
    std::string expected = firstLine + secondLine + "\"NOSAT\",\"\",\"\",0,\"\",0,\"    \"\r\n" +
                           defaultsWith(0, "").substr(3 * kDefaultLine.size());
    EXPECT_EQ(dataFile(), expected);

    for (Session* s : {first.get(), second.get()}) {
        s->type("Q");
        ASSERT_TRUE(s->waitForTextAt(8, 25, "{M}  MANUAL CONTROL")) << s->screenText();
        quit(*s);
    }
}

// A FIFO under the data file's name: the satellite functions end the program at once with
// the file error and CAT off, where the open used to wait for a writer for ever.
TEST_F(ScheduleTest, AFifoDataFileEndsTheProgramWithTheFileError) {
    ASSERT_EQ(::mkfifo((drive.path() / "SATDATA.DAT").c_str(), 0666), 0);
    LaunchOptions o = options();
    o.stdoutFile = drive.path() / "stdout.txt";
    auto s = launch(o);
    toMainMenu(*s);
    const auto start = Clock::now();
    s->type("S");
    EXPECT_EQ(s->waitExit(), 1);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    RecordProperty("exit_ms", static_cast<int>(took.count()));
    EXPECT_NE(drive.read("stdout.txt")
                  .value_or("")
                  .find("Path/File access error in module ORBCTLC  at address "),
              std::string::npos);
    const std::string catOnOff = stream({kCatOnHex, kCatOffHex});
    EXPECT_EQ(hexOnceComplete(com1, catOnOff), catOnOff);
    struct stat st {};
    ASSERT_EQ(::stat((drive.path() / "SATDATA.DAT").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(ScheduleTest, DamagedDataFileEndsTheProgramAndIsLeftAlone) {
    std::string shortFile;
    for (int k = 1; k <= 23; ++k) shortFile += kDefaultLine;
    drive.write("satdata.dat", shortFile);
    LaunchOptions o = options();
    o.stdoutFile = drive.path() / "stdout.txt";
    auto s = launch(o);
    toMainMenu(*s);
    s->type("s");
    EXPECT_EQ(s->waitExit(), 1);
    EXPECT_NE(drive.read("stdout.txt")
                  .value_or("")
                  .find("Input past end of file in module ORBCTLC  at address "),
              std::string::npos);
    EXPECT_EQ(drive.read("satdata.dat"), shortFile);
    // The port was open, so CAT off went out before the end.
    const std::string catOnOff = stream({kCatOnHex, kCatOffHex});
    EXPECT_EQ(hexOnceComplete(com1, catOnOff), catOnOff);
}

}  // namespace
}  // namespace orbctl::e2e
