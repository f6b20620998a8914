/*
 * Tests readSettings, which reads the serial settings through a lookup from variable name to
 * value, or null when the variable is unset. read() feeds it a map instead of the process
 * environment. The tests check the defaults, that given values are taken, and that each bad value
 * raises SettingsError naming its variable.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace orbctl {
namespace {

Settings read(const std::map<std::string, std::string>& environment) {
    // Returning nullptr marks a name as unset; the c_str pointers stay valid because the map
    // outlives the call.
    return readSettings([&](const char* name) -> const char* {
        auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
    });
}

TEST(SerialSettings, DefaultsAndValidValues) {
    Settings defaults = read({});
    EXPECT_EQ(defaults.com1Device, "/dev/ttyS0");
    EXPECT_EQ(defaults.com2Device, "/dev/ttyS1");
    EXPECT_EQ(defaults.byteGapMs, 0);
    EXPECT_FALSE(defaults.trace.has_value());

    Settings given = read({{"ORBCTL_COM1", "/dev/pts/7"},
                           {"ORBCTL_BYTE_GAP_MS", "15"},
                           {"ORBCTL_TRACE", "/tmp/port.log"}});
    EXPECT_EQ(given.com1Device, "/dev/pts/7");
    EXPECT_EQ(given.byteGapMs, 15);
    EXPECT_EQ(given.trace, std::filesystem::path("/tmp/port.log"));
}

TEST(SerialSettings, InvalidValuesAreErrorsNamingTheVariable) {
    struct Case {
        const char* name;
        const char* value;
    };
    // The byte gap takes whole numbers, with -1 and 1001 rejected and 15 accepted. An empty value
    // for the trace or a port device is an error, not the same as unset.
    const Case cases[] = {
        {"ORBCTL_BYTE_GAP_MS", "-1"},  {"ORBCTL_BYTE_GAP_MS", "1001"},
        {"ORBCTL_BYTE_GAP_MS", "5ms"}, {"ORBCTL_BYTE_GAP_MS", "abc"},
        {"ORBCTL_BYTE_GAP_MS", "2.5"}, {"ORBCTL_TRACE", ""},
        {"ORBCTL_COM1", ""},           {"ORBCTL_COM2", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        try {
            read({{c.name, c.value}});
            ADD_FAILURE() << "accepted";
        } catch (const SettingsError& error) {
            EXPECT_NE(std::string(error.what()).find(c.name), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace orbctl
