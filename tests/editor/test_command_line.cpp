// The command line: which arguments are options, which are files, and what
// the first option decides. (What each answer prints and the exit statuses
// are checked on the real program by e2e_editor_command_line.sh.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLine.h"

namespace {

using Action = CommandLine::Action;
using Args = std::vector<std::string>;

struct Case {
    Args args;  // after the program's name
    Action action;
    Args files;
    std::string unknown;
};

CommandLine ParseArgs(const Args& args) {
    std::vector<const char*> argv{"tarnwicket"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    return CommandLine::Parse(static_cast<int>(argv.size() - 1), argv.data());
}

TEST(CommandLine, OptionsFilesAndTheEndOfOptions) {
    const Case cases[] = {
        {{}, Action::Run, {}, ""},
        {{"a.bin", "dir/b c.bin"}, Action::Run, {"a.bin", "dir/b c.bin"}, ""},
        {{"--help"}, Action::Help, {}, ""},
        {{"-h"}, Action::Help, {}, ""},
        {{"--version"}, Action::Version, {}, ""},
        // An option after files still counts; the first option decides.
        {{"a.bin", "--version", "--help"}, Action::Version, {"a.bin"}, ""},
        {{"--help", "--bogus"}, Action::Help, {}, ""},
        // "--" ends the options: what follows is a file whatever it looks like.
        {{"--", "--help", "-h", "--"}, Action::Run, {"--help", "-h", "--"}, ""},
        {{"a.bin", "--", "-x"}, Action::Run, {"a.bin", "-x"}, ""},
        // A lone "-" is a file's name, not an option.
        {{"-"}, Action::Run, {"-"}, ""},
        {{"--bogus", "a.bin"}, Action::UnknownOption, {}, "--bogus"},
        {{"-x"}, Action::UnknownOption, {}, "-x"},
        // No abbreviations, no bundling, no "=value".
        {{"--hel"}, Action::UnknownOption, {}, "--hel"},
        {{"-hv"}, Action::UnknownOption, {}, "-hv"},
        {{"--help=1"}, Action::UnknownOption, {}, "--help=1"},
        {{"---"}, Action::UnknownOption, {}, "---"},
    };
    for (const Case& c : cases) {
        std::string row;
        for (const std::string& a : c.args)
            row += "[" + a + "]";
        CommandLine line = ParseArgs(c.args);
        EXPECT_EQ(line.action, c.action) << row;
        if (c.action == Action::Run) {
            EXPECT_EQ(line.files, c.files) << row;
        }
        EXPECT_EQ(line.unknownOption, c.unknown) << row;
    }
}

}  // namespace
