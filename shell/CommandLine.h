// The command line of the program: a few options that answer without a
// display, and file names, each opening a window. Options are recognised
// anywhere before "--"; the first option decides. A lone "-" is a file name.
#pragma once

#include <string>
#include <vector>

class CommandLine {
public:
    enum class Action { Run, Help, Version, UnknownOption };

    // argv[0] is the program and is skipped.
    static CommandLine Parse(int argc, const char* const* argv);

    // Prints the answer of Help, Version or UnknownOption and gives the
    // process's exit status. Run has no answer: the editor starts instead.
    int Answer() const;

    Action action = Action::Run;
    std::vector<std::string> files;
    std::string unknownOption;  // as typed, for UnknownOption
};
