#pragma once

#include <string>
#include <variant>
#include <vector>

namespace orbctl {

// What `--passes [HOURS] [--tsv] [NAME...]` asks for.
struct PassesRequest {
    static constexpr int kDefaultHours = 24;
    static constexpr int kMaxHours = 240;
    int hours = kDefaultHours;  // 1 to kMaxHours
    bool tsv = false;
    std::vector<std::string> names;  // empty: the schedule's satellites

    bool operator==(const PassesRequest&) const = default;
};

// Reads the arguments after --passes: the request, or one line saying what is wrong. The
// first argument that is not an option is HOURS whenever it reads as a number ("12", "0.5",
// "1e9", "inf"), and then it must be a whole number of hours in range; every later argument
// is a satellite name, so catalogue numbers follow HOURS ("24 25544"). Pure.
std::variant<PassesRequest, std::string> parsePassesArguments(
    const std::vector<std::string>& arguments);

}  // namespace orbctl
