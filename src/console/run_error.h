#pragma once

#include <cstdint>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orbctl {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
// Clang before 15 with libstdc++ (the fuzzing build) has no std::source_location: the same
// two facts from the compiler's builtins.
struct SourceLocation {
    static constexpr SourceLocation current(const char* callerFile = __builtin_FILE(),
                                            unsigned callerLine = __builtin_LINE()) noexcept {
        return SourceLocation{callerFile, callerLine};
    }
    constexpr const char* file_name() const noexcept { return file; }
    constexpr unsigned line() const noexcept { return lineNumber; }
    const char* file;
    unsigned lineNumber;
};
#endif

// The run-time error numbers the system raises; each has a fixed message.
enum class ErrorCode : int {
    IllegalFunctionCall = 5,
    Overflow = 6,
    TypeMismatch = 13,
    OutOfStringSpace = 14,
    DeviceTimeout = 24,
    DeviceFault = 25,
    BadFileNameOrNumber = 52,
    FileNotFound = 53,
    BadFileMode = 54,
    FileAlreadyOpen = 55,
    DeviceIoError = 57,
    DiskFull = 61,
    InputPastEndOfFile = 62,
    BadFileName = 64,
    TooManyFiles = 67,
    DeviceUnavailable = 68,
    PermissionDenied = 70,
    DiskNotReady = 71,
    DiskMediaError = 72,
    PathFileAccessError = 75,
    PathNotFound = 76,
};

// The message text of an error number; "Unprintable error" for numbers outside the table.
std::string_view errorMessage(int number);

// A failed console, number, file or serial operation. Carries the error number, the code
// position of the failing call (shown as XXXX:XXXX in the report) and, optionally, a detail
// line for standard error that names the device or file and the system's reason.
class RunError : public std::runtime_error {
  public:
    explicit RunError(ErrorCode code, std::string detail = {},
                      SourceLocation where = SourceLocation::current());

    int number() const { return number_; }
    std::uint16_t segment() const { return segment_; }
    std::uint16_t offset() const { return offset_; }
    const std::string& detail() const { return detail_; }

  private:
    int number_;
    std::uint16_t segment_;
    std::uint16_t offset_;
    std::string detail_;
};

// The report line of the fatal stop, without line ends: message, " in ", "module ", the
// 8-character module name, " at address ", and the location as XXXX:XXXX.
std::string reportLine(const RunError& error, std::string_view moduleName);

// Ctrl+C or Ctrl+Break while a line is read: the program ends with "*Break*".
struct OperatorBreak {};

// SIGTERM or SIGHUP arrived: the program ends at once (after CAT off and restoring the terminal).
struct TerminationRequest {
    int signal;
};

}  // namespace orbctl
