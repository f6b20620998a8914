/*
 * Maps error numbers to fixed messages by a linear table search and builds RunError from them. Its
 * what() is the message, its segment is a hash of the raising source file's base name, and its
 * offset is the raising line. reportLine formats these into the fatal stop's text.
 */
#include "console/run_error.h"

#include <cstdio>
#include <string_view>

namespace orbctl {
namespace {

struct MessageEntry {
    int number;
    std::string_view text;
};

constexpr MessageEntry kMessages[] = {
    {5, "Illegal function call"},    {6, "Overflow"},
    {13, "Type mismatch"},           {14, "Out of string space"},
    {24, "Device timeout"},          {25, "Device fault"},
    {52, "Bad file name or number"}, {53, "File not found"},
    {54, "Bad file mode"},           {55, "File already open"},
    {57, "Device I/O error"},        {61, "Disk full"},
    {62, "Input past end of file"},  {64, "Bad file name"},
    {67, "Too many files"},          {68, "Device unavailable"},
    {70, "Permission denied"},       {71, "Disk not ready"},
    {72, "Disk-media error"},        {75, "Path/File access error"},
    {76, "Path not found"},
};

// A stable 16-bit tag of the source file, so each file gets its own "segment".
std::uint16_t fileTag(std::string_view file) {
    // Only the base name counts, so the tag does not depend on the directory the build used.
    auto slash = file.find_last_of('/');
    if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
    // These are the 32-bit FNV-1a offset basis and prime.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : file) hash = (hash ^ c) * 16777619u;
    // Folds the high half into the low 16 bits, so every byte of the hash affects the tag.
    return static_cast<std::uint16_t>(hash ^ (hash >> 16));
}

}  // namespace

std::string_view errorMessage(int number) {
    for (const auto& entry : kMessages) {
        if (entry.number == number) return entry.text;
    }
    // Reached for any number missing from the table, such as 7.
    return "Unprintable error";
}

RunError::RunError(ErrorCode code, std::string detail, SourceLocation where)
    : std::runtime_error(std::string(errorMessage(static_cast<int>(code)))),
      number_(static_cast<int>(code)),
      segment_(fileTag(where.file_name())),
      offset_(static_cast<std::uint16_t>(where.line())),
      detail_(std::move(detail)) {}

std::string reportLine(const RunError& error, std::string_view moduleName) {
    char location[16];
    // Each part is four upper-case hex digits, so segment 0x1A2 and offset 42 print as
    // "01A2:002A".
    std::snprintf(location, sizeof location, "%04X:%04X", error.segment(), error.offset());
    std::string line(errorMessage(error.number()));
    line += " in ";
    line += "module ";
    line += moduleName;
    line += " at address ";
    line += location;
    return line;
}

}  // namespace orbctl
