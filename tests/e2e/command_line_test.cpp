// Options answer and exit before any screen or port is touched.
#include "e2e/program_fixture.h"

namespace orbctl::e2e {
namespace {

class CommandLineTest : public ProgramTest {
  protected:
    struct Run {
        int status;
        std::string terminal;  // what reached the terminal (standard output, unless redirected)
        std::string err;
    };

    // Runs the program with the arguments, standard error to a file; the trace setting shows
    // whether the port adapter was even built.
    Run run(std::vector<std::string> args, const char* program = ORBCTLC_PATH) {
        LaunchOptions o = options();
        o.program = program;
        o.args = std::move(args);
        o.stderrFile = drive.path() / "stderr.txt";
        o.env.emplace_back("ORBCTL_TRACE", (drive.path() / "trace.log").string());
        Session s(o);
        Run result{s.waitExit().value_or(-1), "", ""};
        result.terminal = s.output();
        result.err = drive.read("stderr.txt").value_or("");
        return result;
    }

    // Nothing was opened: no byte on the line, no trace file, no data file, no screen.
    void expectNothingTouched(const Run& r) {
        EXPECT_EQ(com1.count(), 0u);
        EXPECT_FALSE(drive.read("trace.log").has_value());
        EXPECT_FALSE(drive.read("SATDATA.DAT").has_value());
        EXPECT_EQ(r.terminal.find('\x1b'), std::string::npos) << "a screen was set up";
    }
};

TEST_F(CommandLineTest, HelpPrintsUsageSettingsAndKeysAndExitsZero) {
    Run r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const std::string& part :
         {std::string("usage: orbctlc"), "ORBCTL_COM1=" + com1.path(),
          "ORBCTL_DRIVE_C=" + drive.path().string(), std::string("ORBCTL_RIGCTLD not set: off"),
          std::string("Keys")}) {
        EXPECT_NE(r.terminal.find(part), std::string::npos) << part << "\n" << r.terminal;
    }
    expectNothingTouched(r);
}

TEST_F(CommandLineTest, VersionPrintsNameAndVersionAndExitsZero) {
    Run r = run({"--version"});
    EXPECT_EQ(r.status, 0);
    // The terminal turns the line end into CR LF.
    EXPECT_EQ(r.terminal, "orbctlc 1.0\r\n");
    expectNothingTouched(r);
}

TEST_F(CommandLineTest, UnknownOptionIsOneLineAndTheUsageOnStandardErrorWithStatusTwo) {
    Run r = run({"--frobnicate"});
    EXPECT_EQ(r.status, 2);
    ASSERT_EQ(r.err.rfind("orbctlc: unknown option \"--frobnicate\"\nusage: orbctlc\n", 0), 0u)
        << r.err;
    EXPECT_EQ(r.terminal, "");
    expectNothingTouched(r);
}

// Every program answers the short and the long forms of help and version alike.
TEST_F(CommandLineTest, EveryProgramTakesHelpAndVersionShortAndLong) {
    struct Program {
        const char* path;
        const char* name;
    };
    const Program programs[] = {
        {ORBCTLA_PATH, "orbctla"}, {ORBCTLC_PATH, "orbctlc"}, {CATMONITOR_PATH, "catmonitor"}};
    for (const Program& program : programs) {
        for (const char* option : {"-h", "--help"}) {
            SCOPED_TRACE(std::string(program.name) + " " + option);
            Run r = run({option}, program.path);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.terminal.rfind("usage: " + std::string(program.name), 0), 0u) << r.terminal;
            for (const char* named : {"-h, --help", "-V, --version"}) {
                EXPECT_NE(r.terminal.find(named), std::string::npos) << named;
            }
        }
        for (const char* option : {"-V", "--version"}) {
            SCOPED_TRACE(std::string(program.name) + " " + option);
            Run r = run({option}, program.path);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.terminal, std::string(program.name) + " 1.0\r\n");
        }
    }
    expectNothingTouched(run({"-V"}));
}

}  // namespace
}  // namespace orbctl::e2e
