/*
 * Drives readSettings through an in-memory map instead of the process environment, so each test
 * sets exactly the variables it means to. The tests cover defaults, accepted values, refusals
 * thrown as SettingsError whose text names the variable, listener address parsing, orbit settings,
 * requireDataDrive after the working directory has been deleted, and the edition's data file
 * names.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shell/edition.h"

namespace orbctl {
namespace {

// Answers nullptr for a name not in the map, as an unset variable; the pointers handed out point
// into the map's strings, which live until readFrom returns.
Settings readFrom(const std::map<std::string, std::string>& environment) {
    return readSettings([&environment](const char* name) -> const char* {
        auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
    });
}

// An empty map must still yield a complete Settings: both COM devices, both drives on the current
// directory, no byte gap and no trace file.
TEST(SettingsTest, DefaultsWhenNothingIsSet) {
    Settings settings = readFrom({});
    EXPECT_EQ(settings.com1Device, "/dev/ttyS0");
    EXPECT_EQ(settings.com2Device, "/dev/ttyS1");
    EXPECT_EQ(settings.driveA, std::filesystem::current_path());
    EXPECT_EQ(settings.driveC, std::filesystem::current_path());
    EXPECT_EQ(settings.byteGapMs, 0);
    EXPECT_FALSE(settings.trace.has_value());
}

TEST(SettingsTest, ValuesAreTaken) {
    Settings settings = readFrom({{"ORBCTL_COM1", "/dev/pts/7"},
                                  {"ORBCTL_DRIVE_C", "/tmp"},
                                  {"ORBCTL_BYTE_GAP_MS", "3"},
                                  {"ORBCTL_TRACE", "/tmp/trace.log"}});
    EXPECT_EQ(settings.com1Device, "/dev/pts/7");
    EXPECT_EQ(settings.driveC, "/tmp");
    EXPECT_EQ(settings.byteGapMs, 3);
    EXPECT_EQ(settings.trace, std::filesystem::path("/tmp/trace.log"));
}

// Each case sets one variable on its own, so the name found in the error text can only come from
// that variable.
TEST(SettingsTest, InvalidValuesAreRefusedWithTheirName) {
    struct Case {
        const char* name;
        const char* value;
    };
    // Byte gap must be a whole number from 0 to 1000, so 1001, -1, 2.5 and unit suffixes fail. The
    // listener port must lie in 1..65535, and an IPv6 host needs brackets followed by ":port".
    const Case cases[] = {
        {"ORBCTL_BYTE_GAP_MS", "fast"},
        {"ORBCTL_BYTE_GAP_MS", "5ms"},
        {"ORBCTL_BYTE_GAP_MS", "-1"},
        {"ORBCTL_BYTE_GAP_MS", "2.5"},
        {"ORBCTL_BYTE_GAP_MS", "1001"},
        {"ORBCTL_DRIVE_A", "/no/such/directory"},
        {"ORBCTL_COM1", ""},
        {"ORBCTL_COM2", ""},
        {"ORBCTL_TRACE", ""},
        {"ORBCTL_RIGCTLD", ""},
        {"ORBCTL_RIGCTLD", "0"},
        {"ORBCTL_RIGCTLD", "65536"},
        {"ORBCTL_RIGCTLD", "port"},
        {"ORBCTL_RIGCTLD", "4532x"},
        {"ORBCTL_RIGCTLD", "-1"},
        {"ORBCTL_RIGCTLD", "localhost:"},
        {"ORBCTL_RIGCTLD", ":4532"},
        {"ORBCTL_RIGCTLD", "::1:4532"},
        {"ORBCTL_RIGCTLD", "[::1]"},
        {"ORBCTL_RIGCTLD_IDLE", "-1"},
        {"ORBCTL_RIGCTLD_IDLE", "5m"},
        {"ORBCTL_RIGCTLD_IDLE", "2.5"},
        {"ORBCTL_RIGCTLD_IDLE", "86401"},
        {"ORBCTL_RIGCTLD", "[::1]4532"},
        {"ORBCTL_RIGCTLD", "[]:4532"},
        {"ORBCTL_RIGCTLD", "[::1:4532"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        try {
            readFrom({{c.name, c.value}});
            ADD_FAILURE() << "accepted";
        } catch (const SettingsError& error) {
            EXPECT_NE(std::string(error.what()).find(c.name), std::string::npos);
        }
    }
}

// /dev/tty is the process's controlling terminal; the message has to quote the whole name=value
// pair, not just the variable.
TEST(SettingsTest, AComDeviceThatIsTheProgramsOwnTerminalIsRefused) {
    for (const char* name : {"ORBCTL_COM1", "ORBCTL_COM2"}) {
        SCOPED_TRACE(name);
        try {
            readFrom({{name, "/dev/tty"}});
            ADD_FAILURE() << "accepted";
        } catch (const SettingsError& error) {
            EXPECT_NE(std::string(error.what()).find(std::string(name) + "=/dev/tty"),
                      std::string::npos);
        }
    }
}

// Started from a directory that has since been deleted, the default drives have no
// directory: the edition's own drive is a settings error naming its variable.
TEST(SettingsTest, DeletedWorkingDirectoryNamesTheDriveSetting) {
    // The starting directory is kept so it can be restored; the temporary name carries the pid so
    // concurrent test runs use different directories.
    const std::filesystem::path home = std::filesystem::current_path();
    const std::filesystem::path gone =
        std::filesystem::temp_directory_path() / ("orbctl-gone-" + std::to_string(::getpid()));
    std::filesystem::create_directories(gone);
    // Entering the directory and then removing it leaves the process with a working directory that
    // no longer exists.
    std::filesystem::current_path(gone);
    std::filesystem::remove(gone);

    // Both reads must happen while the working directory is gone; it is restored right after,
    // before any check runs.
    Settings defaults = readFrom({});
    Settings driveCSet = readFrom({{"ORBCTL_DRIVE_C", "/tmp"}});
    std::filesystem::current_path(home);

    // Reading does not fail here; the default drives just come out empty, and the error is raised
    // later by requireDataDrive.
    EXPECT_TRUE(defaults.driveA.empty());
    EXPECT_TRUE(defaults.driveC.empty());
    struct Case {
        char drive;
        const char* variable;
    };
    for (Case c : {Case{'A', "ORBCTL_DRIVE_A"}, Case{'C', "ORBCTL_DRIVE_C"}}) {
        SCOPED_TRACE(c.variable);
        try {
            requireDataDrive(defaults, c.drive);
            ADD_FAILURE() << "accepted";
        } catch (const SettingsError& error) {
            // rfind with position 0 matches only at the start, so the message must begin with the
            // variable's name.
            EXPECT_EQ(std::string(error.what()).rfind(c.variable, 0), 0u) << error.what();
        }
    }
    // With only ORBCTL_DRIVE_C set, drive C has a directory and passes, while drive A still has
    // none and throws.
    EXPECT_NO_THROW(requireDataDrive(driveCSet, 'C'));
    EXPECT_THROW(requireDataDrive(driveCSet, 'A'), SettingsError);
}

TEST(SettingsTest, NetworkListenerAddress) {
    EXPECT_FALSE(readFrom({}).rigctld.has_value());
    struct Case {
        const char* value;
        ListenAddress address;
    };
    const Case cases[] = {
        {"4532", {"127.0.0.1", 4532}},     {"0.0.0.0:4533", {"0.0.0.0", 4533}},
        {"localhost:1", {"localhost", 1}}, {"[::1]:65535", {"::1", 65535}},
        {"[::]:4532", {"::", 4532}},       {"[fe80::1%lo]:4532", {"fe80::1%lo", 4532}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(readFrom({{"ORBCTL_RIGCTLD", c.value}}).rigctld, c.address);
    }
    // Only loopback addresses keep the port to this machine.
    for (const char* host : {"127.0.0.1", "127.1.2.3", "::1", "localhost"}) {
        EXPECT_TRUE(isLoopbackHost(host)) << host;
    }
    for (const char* host : {"0.0.0.0", "::", "192.168.1.2", "fe80::1%lo", "128.0.0.1"}) {
        EXPECT_FALSE(isLoopbackHost(host)) << host;
    }
}

// An empty idle value falls back to 300, unlike an empty ORBCTL_RIGCTLD, which is refused; 0 is
// accepted and 86400 is the highest, with 86401 refused.
TEST(SettingsTest, IdleLimitOfControlPortClients) {
    EXPECT_EQ(readFrom({}).rigctldIdleS, 300);
    EXPECT_EQ(readFrom({{"ORBCTL_RIGCTLD_IDLE", ""}}).rigctldIdleS, 300);
    EXPECT_EQ(readFrom({{"ORBCTL_RIGCTLD_IDLE", "0"}}).rigctldIdleS, 0);
    EXPECT_EQ(readFrom({{"ORBCTL_RIGCTLD_IDLE", "86400"}}).rigctldIdleS, 86400);
}

// The TLE list splits on ':' and drops empty entries, so "/a/amateur.txt::b.tle:" gives two paths.
// ORBCTL_QTH takes a grid locator or "lat,lon,height".
TEST(SettingsTest, OrbitSettings) {
    const Settings unset = readFrom({});
    EXPECT_FALSE(unset.station.has_value());
    EXPECT_TRUE(unset.tleFiles.empty());
    EXPECT_EQ(unset.minElevationDeg, 0.0);
    EXPECT_EQ(unset.dopplerRatePerS, 4.0);

    const Settings set = readFrom({{"ORBCTL_QTH", "JO62qm"},
                                   {"ORBCTL_TLE", "/a/amateur.txt::b.tle:"},
                                   {"ORBCTL_MIN_ELEVATION", "7.5"},
                                   {"ORBCTL_DOPPLER_RATE", "2.5"}});
    ASSERT_TRUE(set.station.has_value());
    EXPECT_EQ(set.qth, "JO62qm");
    // In JO62qm the letters O, 2 and m give 50 + 2 + 0.5 degrees of latitude, and taking the
    // middle of the subsquare adds about 0.02, giving 52.52.
    EXPECT_NEAR(set.station->latitudeDeg, 52.52, 0.01);
    EXPECT_EQ(set.tleFiles, (std::vector<std::filesystem::path>{"/a/amateur.txt", "b.tle"}));
    EXPECT_EQ(set.minElevationDeg, 7.5);
    EXPECT_EQ(set.dopplerRatePerS, 2.5);

    const Settings coordinates = readFrom({{"ORBCTL_QTH", "-33.87,151.21,50"}});
    ASSERT_TRUE(coordinates.station.has_value());
    EXPECT_EQ(coordinates.station->heightM, 50.0);
}

// Refused among others are a three-character locator, latitude 91, a height of 99999, a TLE list
// holding only separators, minimum elevations of 81 and -6, and Doppler rates of 0 and 21.
TEST(SettingsTest, InvalidOrbitSettingsAreRefusedWithTheirName) {
    const std::pair<const char*, const char*> cases[] = {
        {"ORBCTL_QTH", ""},
        {"ORBCTL_QTH", "JO6"},
        {"ORBCTL_QTH", "91,0"},
        {"ORBCTL_QTH", "52,13,99999"},
        {"ORBCTL_TLE", ""},
        {"ORBCTL_TLE", ":"},
        {"ORBCTL_MIN_ELEVATION", "x"},
        {"ORBCTL_MIN_ELEVATION", "81"},
        {"ORBCTL_MIN_ELEVATION", "-6"},
        {"ORBCTL_MIN_ELEVATION", "5deg"},
        {"ORBCTL_DOPPLER_RATE", "0"},
        {"ORBCTL_DOPPLER_RATE", "21"},
        {"ORBCTL_DOPPLER_RATE", "4/s"},
        {"ORBCTL_DOPPLER_RATE", "-1"},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(std::string(name) + "=" + value);
        try {
            readFrom({{name, value}});
            ADD_FAILURE() << "accepted";
        } catch (const SettingsError& error) {
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        }
    }
}

// The module name is padded with a space to eight characters; reading uses a lower-case
// drive-qualified name and writing an upper-case one.
TEST(EditionTest, NamesOfTheDataFile) {
    Edition a = editionFor('A');
    Edition c = editionFor('C');
    EXPECT_EQ(a.moduleName, "ORBCTLA ");
    EXPECT_EQ(c.moduleName, "ORBCTLC ");
    EXPECT_EQ(a.readingName(), "a:satdata.dat");
    EXPECT_EQ(a.writingName(), "A:SATDATA.DAT");
    EXPECT_EQ(c.readingName(), "c:satdata.dat");
    EXPECT_EQ(c.writingName(), "C:SATDATA.DAT");
}

}  // namespace
}  // namespace orbctl
