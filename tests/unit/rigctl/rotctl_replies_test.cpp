/*
 * Checks the rotator side of the rotctl protocol. It tests the command text written for each
 * request and a ReplyReader that takes reply lines one at a time. For each kind of request, it
 * checks when a reply counts as complete, the result code it yields, and the position or reach it
 * parses.
 */
#include "rigctl/rotctl_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orbctl::rotctl {
namespace {

// Feeds lines to a reader; the number of lines taken when it was complete (0: never).
std::size_t feed(ReplyReader& reader, const std::vector<std::string>& lines) {
    // The count returned is 1-based, so 0 can only mean the reader never reported a complete
    // reply.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (reader.take(lines[i])) return i + 1;
    }
    return 0;
}

TEST(RotctlRepliesTest, CommandLines) {
    // Angles are written with two decimals, rounded, so 123.456 becomes 123.46, and every command
    // ends in a newline.
    EXPECT_EQ(commandLine(Request::Point, {123.456, 7.0}), "P 123.46 7.00\n");
    EXPECT_EQ(commandLine(Request::Point, {-12.5, 170.25}), "P -12.50 170.25\n");
    EXPECT_EQ(commandLine(Request::Park), "K\n");
    EXPECT_EQ(commandLine(Request::Position), "p\n");
    EXPECT_EQ(commandLine(Request::State), "\\dump_state\n");
}

TEST(RotctlRepliesTest, RepliesAreReadLineByLine) {
    struct Case {
        const char* name;
        Request request;
        std::vector<std::string> lines;
        std::size_t complete;
        int code;
    };
    // An "RPRT n" line ends any reply with code n, and a trailing CR is accepted. A position needs
    // two numeric lines. A state dump with key=value lines ends at "done" (nine lines here), while
    // the protocol 0 form ends after six plain lines with no terminator.
    const Case cases[] = {
        {"point taken", Request::Point, {"RPRT 0"}, 1, 0},
        {"point refused", Request::Point, {"RPRT -1"}, 1, -1},
        {"park with CR LF", Request::Park, {"RPRT 0\r"}, 1, 0},
        {"garbage for a point", Request::Point, {"hello"}, 1, ReplyReader::kUnreadable},
        {"position", Request::Position, {"10.00", "15.83"}, 2, 0},
        {"position refused", Request::Position, {"RPRT -5"}, 1, -5},
        {"position unreadable", Request::Position, {"10.00", "up"}, 2, ReplyReader::kUnreadable},
        {"state",
         Request::State,
         {"1", "1", "min_az=-180.000000", "max_az=450.000000", "min_el=0.000000",
          "max_el=90.000000", "south_zero=0", "rot_type=AzEl", "done"},
         9,
         0},
        {"state of protocol 0",
         Request::State,
         {"0", "1", "-180.0", "180.0", "0.0", "180.0"},
         6,
         0},
        {"state refused", Request::State, {"RPRT -11"}, 1, -11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh reader per case keeps one case's lines from counting toward the next.
        ReplyReader reader(c.request);
        EXPECT_EQ(feed(reader, c.lines), c.complete);
        EXPECT_EQ(reader.code(), c.code);
    }
}

TEST(RotctlRepliesTest, ValuesOfPositionAndState) {
    ReplyReader position(Request::Position);
    feed(position, {"10.00", "-2.5"});
    EXPECT_EQ(position.position(), (RotatorAngles{10.0, -2.5}));

    ReplyReader state(Request::State);
    feed(state, {"1", "1", "min_az=-180.000000", "max_az=450.000000", "min_el=0.000000",
                 "max_el=180.000000", "done"});
    EXPECT_EQ(state.reach().minAzimuthDeg, -180.0);
    EXPECT_EQ(state.reach().maxAzimuthDeg, 450.0);
    EXPECT_EQ(state.reach().minElevationDeg, 0.0);
    EXPECT_EQ(state.reach().maxElevationDeg, 180.0);

    ReplyReader old(Request::State);
    // In the protocol 0 dump, the four values after the two leading lines are read in order as
    // minimum and maximum azimuth, then minimum and maximum elevation.
    feed(old, {"0", "1", "-180.0", "180.0", "0.0", "90.0"});
    EXPECT_EQ(old.reach().minAzimuthDeg, -180.0);
    EXPECT_EQ(old.reach().maxElevationDeg, 90.0);

    // A dump that never ends is cut off.
    ReplyReader endless(Request::State);
    // None of the 500 lines is "done", so a nonzero count shows the reader gives up within them
    // instead of waiting forever.
    EXPECT_GT(feed(endless, std::vector<std::string>(500, "x=1")), 0u);
}

}  // namespace
}  // namespace orbctl::rotctl
