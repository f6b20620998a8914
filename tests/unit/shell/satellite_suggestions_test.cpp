/*
 * Checks closeSatelliteNames, which offers the names from a list of sets that come near a text:
 * names that begin with it, and names one letter off. setsNamed builds sets that carry only a
 * name.
 */
#include "shell/satellite_suggestions.h"

#include <gtest/gtest.h>

namespace orbctl {
namespace {

std::vector<orbit::TleSet> setsNamed(const std::vector<std::string>& names) {
    std::vector<orbit::TleSet> sets;
    for (const std::string& name : names) {
        orbit::TleSet set;
        set.name = name;
        sets.push_back(set);
    }
    return sets;
}

TEST(SatelliteSuggestions, NamesThatBeginWithTheTextOrAreALetterOff) {
    const std::vector<orbit::TleSet> sets =
        setsNamed({"XW-2F", "XW-2A", "CAS-3A (XW-2B)", "FOX-1B (AO-91)", "ISS (ZARYA)", "SO-50",
                   "RS-44", "FUNCUBE-1 (AO-73)", "NAYIF-1 (EO-88)", "XW-2A"});
    struct Case {
        std::string wanted;
        std::vector<std::string> close;
    };
    // Case and punctuation don't count, so "xw 2" and "ao91" find what "XW-2" and "AO-91" find. A
    // part in parentheses is offered alone, the twice-listed XW-2A appears once, and the results
    // come sorted.
    const Case cases[] = {
        {"XW-2", {"XW-2A", "XW-2B", "XW-2F"}},  // the part in parentheses, each once
        {"xw 2", {"XW-2A", "XW-2B", "XW-2F"}},
        {"ao91", {"AO-91"}},
        {"FOX", {"FOX-1B (AO-91)"}},
        {"FUNCUBE-2", {"FUNCUBE-1"}},  // one letter off
        {"EO-89", {}},                 // too short for a letter off
        {"SO-5", {"SO-50"}},
        {"ZZ-99", {}},
        {"", {}},
        {"--", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        EXPECT_EQ(closeSatelliteNames(sets, c.wanted), c.close);
    }
}

TEST(SatelliteSuggestions, AtMostTheLimit) {
    const std::vector<orbit::TleSet> sets =
        setsNamed({"XW-2A", "XW-2B", "XW-2C", "XW-2D", "XW-2E", "XW-2F"});
    // The third argument caps the count, keeping the first two in order.
    EXPECT_EQ(closeSatelliteNames(sets, "XW", 2), (std::vector<std::string>{"XW-2A", "XW-2B"}));
}

}  // namespace
}  // namespace orbctl
