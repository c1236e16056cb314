/*
 * Parse sorts the arguments into an action, a file list and perhaps the option it did not know,
 * and prints nothing. Answer then turns the action into output and an exit status: 0 for success,
 * 1 for a failed write, 2 for bad usage. Files collected before a deciding option stay in the
 * list, though the action is no longer Run.
 */
#include "CommandLine.h"

#include <cstdio>
#include <cstring>

namespace {

// Kept in step with the manual page's synopsis and options.
const char kUsage[] =
    "Usage: tarnwicket [OPTION]... [--] [FILE]...\n"
    "Open each FILE in a window of its own; without a FILE, open an empty window.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n"
    "  --             take every argument after it as a FILE, even if it starts with '-'\n";

const int kStatusBadUsage = 2;

// An empty argument fails the first test, so arg[1] is not read past its terminator, and it counts
// as a file name.
bool IsOption(const char* arg) { return arg[0] == '-' && arg[1] != '\0'; }

}  // namespace

CommandLine CommandLine::Parse(int argc, const char* const* argv) {
    CommandLine line;
    bool optionsEnded = false;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        // Once "--" has been seen, even "--help" is taken here: "-- --help" gives one file and
        // leaves the action at Run.
        if (optionsEnded || !IsOption(arg)) {
            line.files.push_back(arg);
        } else if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            line.action = Action::Help;
            return line;
        } else if (std::strcmp(arg, "--version") == 0) {
            line.action = Action::Version;
            return line;
        } else {
            line.action = Action::UnknownOption;
            line.unknownOption = arg;
            return line;
        }
    }
    return line;
}

int CommandLine::Answer() const {
    switch (action) {
    case Action::Run:
        return 0;
    case Action::Help:
        std::fputs(kUsage, stdout);
        break;
    case Action::Version:
        std::printf("tarnwicket %s\n", TW_VERSION);
        break;
    case Action::UnknownOption:
        std::fprintf(stderr, "tarnwicket: unknown option '%s'\nTry 'tarnwicket --help' for more information.\n",
                     unknownOption.c_str());
        return kStatusBadUsage;
    }
    // An answer that could not be written (a full disk, a closed pipe) is a failure.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
