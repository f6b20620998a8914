// The console's one wait: the moments a screen asks for, and the services served meanwhile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/wait_service.h"
#include "support/test_rig.h"

namespace orbctl {
namespace {

using testing::TestRig;

// A service that watches the read end of a pipe, and may also ask to run at a moment.
class PipeService : public WaitService {
  public:
    PipeService() { EXPECT_EQ(pipe2(fds_, O_NONBLOCK | O_CLOEXEC), 0); }
    ~PipeService() override {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    PipeService(const PipeService&) = delete;
    PipeService& operator=(const PipeService&) = delete;

    void signal() { EXPECT_EQ(::write(fds_[1], "x", 1), 1); }

    void addWatches(std::vector<DescriptorWatch>& watches) override {
        watches.push_back({fds_[0], true, false, false});
    }
    std::optional<std::int64_t> serviceDueMs() override { return dueMs; }
    void service() override {
        char byte;
        while (::read(fds_[0], &byte, 1) == 1) {
        }
        if (onService) onService();
    }

    std::optional<std::int64_t> dueMs;
    std::function<void()> onService;

  private:
    int fds_[2] = {-1, -1};
};

// Whichever screen waits (a polling screen, a menu, a line input), a ready descriptor is
// served inside its wait, and the wait goes on to its key.
TEST(ConsoleWaitTest, ADescriptorIsServedInEveryKindOfWait) {
    struct Case {
        const char* name;
        const char* keys;  // what the service's work leads the operator to type
        std::function<std::string(TestRig&)> wait;
        std::string result;
    };
    const Case cases[] = {
        {"pollKey", "k",
         [](TestRig& rig) {
             rig.console.wakeAt(rig.clock.monotonicMs() + 500);
             return rig.console.pollKey();
         },
         "k"},
        {"waitKey", "k", [](TestRig& rig) { return rig.console.waitKey(); }, "k"},
        {"inputFields", "ab\r",
         [](TestRig& rig) {
             std::string answer;
             rig.console.inputFields("", {&answer});
             return answer;
         },
         "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRig rig;
        PipeService service;
        int served = 0;
        service.onService = [&] {
            ++served;
            rig.terminal.type(c.keys);
        };
        rig.console.addWaitService(service);
        service.signal();
        EXPECT_EQ(c.wait(rig), c.result);
        EXPECT_EQ(served, 1);
        rig.console.removeWaitService(service);
    }
}

// A service's moment wakes whatever wait is running, without ending it: the screen's own
// wait still ends at its key, or at the moment the screen asked for.
TEST(ConsoleWaitTest, AServiceMomentWakesTheWaitWithoutEndingIt) {
    TestRig rig;
    rig.terminal.timePasses = true;
    const std::int64_t startMs = rig.clock.monotonicMs();
    PipeService service;
    std::vector<std::int64_t> servedAt;
    service.dueMs = startMs + 250;
    service.onService = [&] {
        servedAt.push_back(rig.clock.monotonicMs() - startMs);
        *service.dueMs += 1000;
    };
    rig.console.addWaitService(service);

    rig.terminal.pressAt(startMs + 2600, charKey('k'));
    EXPECT_EQ(rig.console.waitKey(), "k");
    EXPECT_EQ(rig.clock.monotonicMs() - startMs, 2600);
    EXPECT_EQ(servedAt, (std::vector<std::int64_t>{250, 1250, 2250}));

    rig.console.wakeAt(rig.clock.monotonicMs() + 100);
    EXPECT_EQ(rig.console.pollKey(), "");
    EXPECT_EQ(rig.clock.monotonicMs() - startMs, 2700);
    EXPECT_EQ(servedAt.size(), 3u);

    rig.console.removeWaitService(service);
    rig.terminal.pressAt(startMs + 5000, charKey('z'));
    EXPECT_EQ(rig.console.waitKey(), "z");
    EXPECT_EQ(servedAt.size(), 3u) << "a removed service is no longer served";
}

// pollKey sleeps until the earliest moment asked since the last pollKey, and not at all
// when none was asked; a key ends the sleep at once.
TEST(ConsoleWaitTest, PollKeySleepsUntilTheEarliestMomentAsked) {
    TestRig rig;
    rig.terminal.timePasses = true;
    const std::int64_t startMs = rig.clock.monotonicMs();
    for (std::int64_t ms : {300, 100, 200}) rig.console.wakeAt(startMs + ms);
    EXPECT_EQ(rig.console.pollKey(), "");
    EXPECT_EQ(rig.clock.monotonicMs(), startMs + 100);

    EXPECT_EQ(rig.console.pollKey(), "");
    EXPECT_EQ(rig.clock.monotonicMs(), startMs + 100) << "nothing asked: no sleep";

    rig.terminal.pressAt(startMs + 400, charKey('u'));
    rig.console.wakeAt(startMs + 1100);
    EXPECT_EQ(rig.console.pollKey(), "u");
    EXPECT_EQ(rig.clock.monotonicMs(), startMs + 400);

    std::vector<int> timeouts;
    for (const auto& wait : rig.terminal.waits) timeouts.push_back(wait.timeoutMs);
    EXPECT_EQ(timeouts, (std::vector<int>{100, 0, 1000}));
}

}  // namespace
}  // namespace orbctl
