#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "e2e/harness.h"

namespace orbctl::e2e {

// Frames as they appear in SerialLine::hex().
inline const std::string kCatOnHex = "00 00 00 00 00";
inline const std::string kCatOffHex = "80 80 80 80 80";

// Joins frames in hex form into one stream as SerialLine::hex() shows it.
inline std::string stream(std::initializer_list<std::string> frames) {
    std::string text;
    for (const std::string& frame : frames) {
        if (frame.empty()) continue;
        if (!text.empty()) text += ' ';
        text += frame;
    }
    return text;
}

// The line's bytes from index `from` on, in hex, once it holds as many as `expected` (in
// hex) has, or the deadline has passed: a program that has already exited may have written
// its last frames to the line before the line's reader has taken them in.
inline std::string hexOnceComplete(const SerialLine& line, const std::string& expected,
                                   std::size_t from = 0) {
    line.waitForCount(from + (expected.size() + 1) / 3);
    return line.hexFrom(from);
}

// A fresh data drive and COM1 line for each test, and orbctlc started on them.
class ProgramTest : public ::testing::Test {
  protected:
    LaunchOptions options() const {
        LaunchOptions o;
        o.program = ORBCTLC_PATH;
        o.com1 = com1.path();
        o.drive = drive.path();
        return o;
    }

    std::unique_ptr<Session> launch(const LaunchOptions& o) { return std::make_unique<Session>(o); }
    std::unique_ptr<Session> launch() { return launch(options()); }

    // Waits for the port prompt, chooses COM1 and waits for the main menu and the CAT on
    // of its first pass on the line (bytesBefore: what the line held before).
    void toMainMenu(Session& s, SerialLine& line, std::size_t bytesBefore = 0) {
        ASSERT_TRUE(s.waitForTextAt(13, 1, " WHICH COM: PORT ? ( 1 or 2 )")) << s.screenText();
        s.type("1");
        ASSERT_TRUE(s.waitForTextAt(18, 25, "{Q}  quit")) << s.screenText();
        ASSERT_TRUE(line.waitForCount(bytesBefore + 5)) << line.hex();
    }
    void toMainMenu(Session& s, std::size_t bytesBefore = 0) { toMainMenu(s, com1, bytesBefore); }

    // Q, then Enter on the closing screen; expects the normal end.
    void quit(Session& s) {
        s.type("Q");
        ASSERT_TRUE(s.waitForText("Press enter to exit ?")) << s.screenText();
        s.type("\r");
        ASSERT_EQ(s.waitExit(), 0);
    }

    TempDir drive;
    SerialLine com1;
};

}  // namespace orbctl::e2e
