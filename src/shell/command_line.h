#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/passes_request.h"

namespace orbctl {

// What the program was asked to do on its command line.
struct CommandLine {
    enum class Action {
        RunScreens,  // no arguments: the program runs its screens
        Help,        // --help
        Version,     // --version
        Passes,      // --passes [HOURS] [--tsv] [NAME...]
        Invalid,     // an unknown option or a bad argument: error() says which
    };
    Action action = Action::RunScreens;
    // --passes: the hours to look ahead, tab-separated output, the satellites to list.
    PassesRequest passes;
    // Invalid: one line without the program name ("unknown option \"--x\"").
    std::string error;
};

// Reads the arguments after the program name. Pure: touches nothing.
CommandLine parseCommandLine(const std::vector<std::string_view>& arguments);

// Who is answering: the edition's program name ("orbctlc"), its version and data drive.
struct ProgramInfo {
    std::string name;
    std::string version;
    char dataDrive;
};

// The usage lines (synopsis and options), ending with a line end.
std::string usageText(const ProgramInfo& program);

// "orbctlc 1.0" and a line end.
std::string versionText(const ProgramInfo& program);

// The usage, every setting with its current value (looked up by name; the current
// directory stands in for an unset drive), the data file and the keys.
std::string helpText(const ProgramInfo& program,
                     const std::function<const char*(const char*)>& lookup,
                     const std::string& currentDirectory);

}  // namespace orbctl
