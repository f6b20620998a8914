/*
 * Turns the arguments after the program name into one CommandLine and builds the usage, version
 * and help texts. parseCommandLine matches each argument by exact name against the option table
 * and hands the arguments after a matched option to that option's function, which fills the result
 * and returns how many it consumed. Help and version consume none; the other options consume all
 * that remain. Only one option is accepted, and the first problem ends the parse with an Invalid
 * result. helpText joins the usage, each environment setting with its current value, the data file
 * paragraph, the keys and the exit statuses.
 */
#include "shell/command_line.h"

#include <utility>
#include <variant>

namespace orbctl {
namespace {

// One option: its name and what it does to the result, given the arguments after it; gives
// how many of those it used.
struct OptionRule {
    // Compared with a whole argument, so "--pass" or "--help=x" matches no entry and is reported
    // as an unknown option.
    std::string_view name;
    // Receives only the arguments after the option; its return value is added to the parser's
    // index, so returning rest.size() ends the parse after this option.
    std::size_t (*apply)(CommandLine& result, const std::vector<std::string_view>& rest);
};

// Consumes nothing, so a following argument reaches the parser's checks: "-h --version" is refused
// as a second option, and "-h x" as an unexpected argument.
std::size_t takeHelp(CommandLine& result, const std::vector<std::string_view>&) {
    result.action = CommandLine::Action::Help;
    return 0;
}

std::size_t takeVersion(CommandLine& result, const std::vector<std::string_view>&) {
    result.action = CommandLine::Action::Version;
    return 0;
}

// --passes [HOURS] [--tsv] [NAME...]: every further argument belongs to it.
std::size_t takePasses(CommandLine& result, const std::vector<std::string_view>& rest) {
    // The views are copied into strings for the parser, whose result holds either a problem text
    // or the request.
    auto parsed = parsePassesArguments(std::vector<std::string>(rest.begin(), rest.end()));
    if (const std::string* problem = std::get_if<std::string>(&parsed)) {
        result.action = CommandLine::Action::Invalid;
        // The prefix makes the single error line name the option.
        result.error = "--passes: " + *problem;
    } else {
        result.action = CommandLine::Action::Passes;
        result.passes = std::get<PassesRequest>(std::move(parsed));
    }
    // Valid or not, every remaining argument is consumed, so parseCommandLine's loop ends after
    // this option.
    return rest.size();
}

// --satellites [PATTERN] [--tsv]
std::size_t takeSatellites(CommandLine& result, const std::vector<std::string_view>& rest) {
    result.action = CommandLine::Action::Satellites;
    // Only one PATTERN is allowed, while --tsv may stand before or after it and may repeat.
    bool havePattern = false;
    for (const std::string_view argument : rest) {
        if (argument == "--tsv") {
            result.tabSeparated = true;
        } else if (argument.starts_with("-") || havePattern) {
            result.action = CommandLine::Action::Invalid;
            result.error = "--satellites: unexpected argument \"" + std::string(argument) + "\"";
            return rest.size();
        } else {
            result.pattern = std::string(argument);
            havePattern = true;
        }
    }
    return rest.size();
}

// --update [--force]
std::size_t takeUpdate(CommandLine& result, const std::vector<std::string_view>& rest) {
    result.action = CommandLine::Action::Update;
    for (const std::string_view argument : rest) {
        // Only --force is accepted, any number of times: "--update --force --force" just sets
        // force, and "--update now" is refused.
        if (argument != "--force") {
            result.action = CommandLine::Action::Invalid;
            result.error = "--update: unexpected argument \"" + std::string(argument) + "\"";
            return rest.size();
        }
        result.force = true;
    }
    return rest.size();
}

// Searched in full for each argument; the names are distinct, so at most one entry matches and
// their order does not matter.
constexpr OptionRule kOptions[] = {
    {"--help", takeHelp},              // usage, settings, keys
    {"-h", takeHelp},                  // the short forms, as Hamlib's rigctl spells them
    {"--version", takeVersion},        // name and version
    {"-V", takeVersion},               // as -h
    {"--passes", takePasses},          // the pass list
    {"--satellites", takeSatellites},  // the element sets known
    {"--update", takeUpdate},          // fetch the element sources
};

// A setting as --help shows it: the variable, what it is now, and what it means.
struct SettingLine {
    const char* name;
    std::string value;
    std::string meaning;
};

// "=VALUE" for a variable that is set, " not set: " and what that means otherwise.
std::string currentValue(const char* value, const std::string& unset) {
    // The text is appended right after the variable's name, giving "  ORBCTL_COM1=..." or "
    // ORBCTL_COM1 not set: /dev/ttyS0".
    if (value == nullptr) return " not set: " + unset;
    return std::string("=") + value;
}

// Compares the letter with the edition's data drive. With dataDrive 'C', drive C gets the data
// file note, and drive A gets the note that this program does not use it.
std::string driveMeaning(char drive, const ProgramInfo& program) {
    const std::string letter(1, drive);
    std::string text = "directory that stands for drive " + letter + ":";
    if (program.dataDrive == drive) {
        text += ", where " + program.name + " keeps its data file SATDATA.DAT";
    } else {
        text += " (the other edition's data drive; " + program.name + " does not use it)";
    }
    return text;
}

// Wraps a text at blanks into lines of at most `width` characters, each indented.
std::string wrapped(const std::string& text, std::size_t indent, std::size_t width) {
    std::string out;
    std::string line;
    std::size_t start = 0;
    // Words are the pieces between single blanks. A word starts a new line only when the current
    // line is not empty and indent, line, one blank and word together would exceed width. With
    // indent 6 and width 79, a 70-character line takes a 2-character word (6+70+1+2 = 79) but not
    // a 3-character one (80). A word longer than the room still gets a line of its own and is
    // never split.
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            out += std::string(indent, ' ') + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        // Steps past the blank; after the last word start reaches or passes the size, so a
        // trailing blank adds no empty word.
        start = end + 1;
    }
    // The loop only flushes a line when the next word does not fit, so the last line is written
    // here; an empty text gives an empty result.
    if (!line.empty()) out += std::string(indent, ' ') + line + "\n";
    return out;
}

// Width of the wrapped setting meanings, indent included.
constexpr std::size_t kWidth = 79;

// Appended verbatim after the settings; wrapped() is not applied, so its line breaks stay as
// written.
const char kKeys[] =
    "Keys (letters work in upper and lower case):\n"
    "  port prompt         1 COM1, 2 COM2\n"
    "  main menu           M manual control, S satellite functions, Q quit (then\n"
    "                      Enter)\n"
    "  manual control      U USB, L LSB, A CW wide, N CW narrow, W FM wide,\n"
    "                      F FM narrow, D duplex on, G duplex off, X CAT off,\n"
    "                      O CAT on, E enter a frequency, Q back to the main menu\n"
    "  frequency entry     digits from the hundreds of megahertz down (1 4 5 8 5 0\n"
    "                      is 145.850 MHz), Backspace, Enter\n"
    "  satellite functions A or S start the automatic scan, B list and edit the\n"
    "                      schedule, P passes and sky view, X reset the data file to\n"
    "                      defaults, Q back\n"
    "  automatic scan      S stops it; P passes and sky view (the scan goes on);\n"
    "                      while a pass is tracked, Left/Right move the downlink by\n"
    "                      10 Hz (with Ctrl 100 Hz) and Up/Down by 1 kHz, K keeps\n"
    "                      that tuning as the satellite's offsets in SATPARAM.INI,\n"
    "                      Z sets its offsets to zero, A sends its arming tone again\n"
    "  passes and sky view Up/Down select a pass, Q back\n"
    "  schedule listing    E Enter edit an entry, D Enter delete an entry,\n"
    "                      Enter back\n"
    "  line input          Left, Right, Home, End, Ctrl+Left/Right, Insert, Delete,\n"
    "                      Backspace, Escape (erase), Ctrl+End (erase to end),\n"
    "                      Enter; Ctrl+C ends the program\n";

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string_view>& arguments) {
    CommandLine result;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        const OptionRule* rule = nullptr;
        for (const OptionRule& candidate : kOptions) {
            if (candidate.name == argument) rule = &candidate;
        }
        // Fails on an argument that is no option, or on any option once an earlier one has set the
        // action. The result is reset first, so nothing an earlier option filled stays beside the
        // error. A known option gets "one option at a time", another dash argument "unknown
        // option", and anything else "unexpected argument".
        if (rule == nullptr || result.action != CommandLine::Action::RunScreens) {
            result = CommandLine{};
            result.action = CommandLine::Action::Invalid;
            result.error = rule != nullptr ? "one option at a time: \"" + std::string(argument) +
                                                 "\" after another option"
                           : argument.starts_with("-")
                               ? "unknown option \"" + std::string(argument) + "\""
                               : "unexpected argument \"" + std::string(argument) + "\"";
            return result;
        }
        // Example: ["--passes", "48", "ISS"] at i = 0 gives rest ["48", "ISS"]. takePasses returns
        // 2, so i becomes 2, the loop's increment makes it 3, and the parse ends.
        const std::vector<std::string_view> rest(arguments.begin() + static_cast<long>(i) + 1,
                                                 arguments.end());
        i += rule->apply(result, rest);
        // An option's own error ends the parse at once, with the result as the option left it.
        if (result.action == CommandLine::Action::Invalid) return result;
    }
    // With no arguments, the default action RunScreens remains.
    return result;
}

// The program name is put into every synopsis line.
std::string usageText(const ProgramInfo& program) {
    const std::string& name = program.name;
    return "usage: " + name + "\n       " + name + " --help | --version\n       " + name +
           " --passes [HOURS] [--tsv] [NAME...]\n       " + name +
           " --satellites [PATTERN] [--tsv]\n       " + name +
           " --update [--force]\n"
           "Without arguments " +
           name +
           " runs its screens. An option does its one job and\n"
           "exits before any screen or port is touched:\n"
           "  -h, --help     this text: usage, settings with their current values, keys\n"
           "  -V, --version  the program's name and version\n"
           "  --passes       the satellite passes over the station in the next HOURS (1 to\n"
           "                 240, default 24), for the satellites NAME... (the schedule's\n"
           "                 when none is named); --tsv gives tab-separated columns\n"
           "  --satellites   the element sets known (name, number, epoch, age, orbit kind,\n"
           "                 file), those whose name or number matches PATTERN (* and ?)\n"
           "  --update       fetch the element sources (ORBCTL_ELEMENT_SOURCES) into the\n"
           "                 cache; a copy checked within 2 hours is not asked for again\n"
           "                 unless --force\n";
}

std::string versionText(const ProgramInfo& program) {
    return program.name + " " + program.version + "\n";
}

std::string helpText(const ProgramInfo& program,
                     const std::function<const char*(const char*)>& lookup,
                     const std::string& currentDirectory) {
    // The unset text of both drive variables, naming the directory in effect now.
    const std::string here = "the current directory, " + currentDirectory;
    // Each variable is looked up while the text is built; a null from lookup counts as unset and
    // shows its default or effect instead of a value.
    const SettingLine settings[] = {
        {"ORBCTL_COM1", currentValue(lookup("ORBCTL_COM1"), "/dev/ttyS0"),
         "device path of serial port COM1 (key 1 at the port prompt); a stable name such as "
         "/dev/serial/by-id/... is best"},
        {"ORBCTL_COM2", currentValue(lookup("ORBCTL_COM2"), "/dev/ttyS1"),
         "device path of serial port COM2 (key 2 at the port prompt)"},
        {"ORBCTL_DRIVE_A", currentValue(lookup("ORBCTL_DRIVE_A"), here),
         driveMeaning('A', program)},
        {"ORBCTL_DRIVE_C", currentValue(lookup("ORBCTL_DRIVE_C"), here),
         driveMeaning('C', program)},
        {"ORBCTL_BYTE_GAP_MS", currentValue(lookup("ORBCTL_BYTE_GAP_MS"), "0"),
         "pause after each byte sent to the transceiver, in milliseconds, for interfaces that "
         "drop bytes sent back to back"},
        {"ORBCTL_TRACE", currentValue(lookup("ORBCTL_TRACE"), "no trace"),
         "file to which every port event is appended with a timestamp: open (device path), "
         "close, each frame in hexadecimal (catmonitor --decode FILE reads it back)"},
        {"ORBCTL_QTH", currentValue(lookup("ORBCTL_QTH"), "no orbit features"),
         "the station: Maidenhead locator or LAT,LON[,HEIGHT_M]"},
        {"ORBCTL_TLE",
         currentValue(lookup("ORBCTL_TLE"),
                      "*.tle, nasabare.txt, amateur.txt on the drive; the cache"),
         "element files or directories (TLE, OMM CSV/JSON/XML, Gpredict .sat and "
         "satellites.dat), separated by \":\"; by default those on the data drive and the "
         "copies --update keeps in its cache"},
        {"ORBCTL_ELEMENT_SOURCES",
         currentValue(lookup("ORBCTL_ELEMENT_SOURCES"),
                      "CelesTrak amateur (OMM CSV), AMSAT nasabare"),
         "the http:// or https:// URLs --update fetches, separated by blanks; the copies are "
         "kept in the cache, $XDG_CACHE_HOME/orbctl (else ~/.cache/orbctl)"},
        {"ORBCTL_MIN_ELEVATION", currentValue(lookup("ORBCTL_MIN_ELEVATION"), "0"),
         "elevation in degrees at which a pass begins and ends"},
        {"ORBCTL_DOPPLER_RATE", currentValue(lookup("ORBCTL_DOPPLER_RATE"), "4"),
         "most frequency updates per second while tracking"},
        {"ORBCTL_RIGCTLD", currentValue(lookup("ORBCTL_RIGCTLD"), "off"),
         "[HOST:]PORT of the network control listener (HOST 127.0.0.1 when left out). The "
         "protocol has no authentication: bound to an address other than loopback, anyone who "
         "can reach the port can tune the transceiver"},
        {"ORBCTL_RIGCTLD_IDLE", currentValue(lookup("ORBCTL_RIGCTLD_IDLE"), "300"),
         "seconds after which a control port client that sends nothing is closed (0: never)"},
        {"ORBCTL_ROTCTLD", currentValue(lookup("ORBCTL_ROTCTLD"), "off"),
         "[HOST:]PORT of a Hamlib rotctld that points the antennas through tracked passes "
         "(HOST 127.0.0.1 when left out)"},
        {"ORBCTL_ROTATOR",
         currentValue(lookup("ORBCTL_ROTATOR"), "as the rotator reports, threshold=3,interval=1"),
         "the rotator's habits, items separated by commas: az=MIN:MAX and el=MIN:MAX (its "
         "reach in degrees, e.g. az=-180:180, az=0:450, el=0:180; by default as the rotator "
         "reports, else 0:360 and 0:90), park=AZ:EL (where it rests after a pass; by default "
         "its own park command), threshold=DEGREES (how far the aim moves before it is sent, "
         "3), interval=SECONDS (the least time between commands, 1), lead=SECONDS (the turn "
         "to the AOS point before AOS, 120)"},
    };

    std::string text = usageText(program);
    text +=
        "\nSettings (environment variables, read once at start; an invalid value is\n"
        "reported before the screen starts). Now:\n";
    // Name and value on one line, with the meaning wrapped beneath it at an indent of 6.
    for (const SettingLine& setting : settings) {
        text += "  " + std::string(setting.name) + setting.value + "\n";
        text += wrapped(setting.meaning, 6, kWidth);
    }
    // Names the edition's own drive; with dataDrive 'C' the text reads "drive C:
    // (ORBCTL_DRIVE_C)".
    const std::string drive(1, program.dataDrive);
    text += "\nData file: SATDATA.DAT on drive " + drive + ": (ORBCTL_DRIVE_" + drive +
            "), written with CR LF\nline ends; created with 24 default entries when missing. "
            "Per-satellite settings\n(tone, arming tone, offsets, Doppler links): SATPARAM.INI "
            "beside it.\n";
    text += "\n";
    text += kKeys;
    text +=
        "\nExit status: 0 after a normal quit or Ctrl+C, 1 after a fatal error, 2 for an\n"
        "invalid setting, no terminal or a bad command line. --passes: 0 when listed\n"
        "(even no pass), 1 when no satellite asked for has a TLE set or the data file\n"
        "cannot be read, 2 without ORBCTL_QTH or without any TLE set.\n";
    return text;
}

}  // namespace orbctl
