#include "platform/poll_wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "platform/key_sequences.h"

namespace orbctl {
namespace {

TEST(PollWait, TheNearestMomentGivesTheTimeout) {
    using Moments = std::vector<std::optional<std::int64_t>>;
    EXPECT_EQ(msUntilNearest(Moments{}, 1000), -1);
    EXPECT_EQ(msUntilNearest(Moments{std::nullopt, std::nullopt}, 1000), -1);
    EXPECT_EQ(msUntilNearest(Moments{1500, std::nullopt}, 1000), 500);
    EXPECT_EQ(msUntilNearest(Moments{1500, 1020}, 1000), 20);
    EXPECT_EQ(msUntilNearest(Moments{900, 1020}, 1000), 0);  // one has passed
}

// A source among others: the one that is ready wakes the wait, the others stay unready.
TEST(PollWait, WakesForTheReadyDescriptorOnly) {
    int quiet[2];
    int loud[2];
    ASSERT_EQ(pipe2(quiet, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(loud, O_CLOEXEC), 0);
    PollWait wait;
    const std::size_t a = wait.add(quiet[0], true, false);
    const std::size_t b = wait.add(loud[0], true, false);
    EXPECT_EQ(wait.wait(0), 0);  // nothing yet: only looks
    ASSERT_EQ(write(loud[1], "x", 1), 1);
    EXPECT_EQ(wait.wait(-1), 1);
    EXPECT_FALSE(wait.ready(a));
    EXPECT_TRUE(wait.ready(b));
    EXPECT_FALSE(wait.hungUp(b));
    close(loud[1]);
    char byte;
    ASSERT_EQ(read(loud[0], &byte, 1), 1);
    EXPECT_EQ(wait.wait(-1), 1);
    EXPECT_TRUE(wait.hungUp(b));
    for (int fd : {quiet[0], quiet[1], loud[0]}) close(fd);
}

TEST(KeySequences, TheDescriptionFirstThenTheCommonForms) {
    const auto description = [](const char* name) -> const char* {
        const std::string wanted = name;
        if (wanted == "kcub1") return "\033[D";  // the same as the common form
        if (wanted == "kcuu1") return "\033Xu";  // a sequence of this terminal's own
        if (wanted == "kbs") return "\010";      // not asked for
        if (wanted == "kdch1") return "\177";    // a single byte: a key of its own already
        return nullptr;
    };
    const KeySequences sequences = keySequences(description);
    EXPECT_EQ(sequences.at("\033Xu"), extendedKey(scan::kUp));
    EXPECT_EQ(sequences.at("\033[D"), extendedKey(scan::kLeft));
    EXPECT_EQ(sequences.at("\033OA"), extendedKey(scan::kUp));  // the common forms stay
    EXPECT_EQ(sequences.count("\177"), 0u);
    EXPECT_EQ(keySequences([](const char*) -> const char* { return nullptr; }).at("\033[1;5D"),
              extendedKey(scan::kCtrlLeft));
}

}  // namespace
}  // namespace orbctl
