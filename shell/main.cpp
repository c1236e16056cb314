/*
 * Either answers straight from the parsed command line or runs the application on its files until
 * Run returns.
 */
#include <Application.h>

#include "CommandLine.h"
#include "HEApplication.h"

int main(int argc, char** argv) {
    CommandLine line = CommandLine::Parse(argc, argv);
    if (line.action != CommandLine::Action::Run) return line.Answer();

    BApplication::SetLaunchPaths(line.files);
    auto* application = new HEApplication();
    application->Run();
    delete application;
    return 0;
}
