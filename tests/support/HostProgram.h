// The host program run as a user runs it: arguments, standard input, a working folder; what it
// printed on each stream and how it exited.
#pragma once
#include <filesystem>
#include <string>
#include <utility>

namespace testing_support {

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

struct HostProgram {
    explicit HostProgram(std::string arguments, std::string input = {}, std::string feed = {},
                         std::filesystem::path workFolder = {})
        : arguments(std::move(arguments)), input(std::move(input)), feed(std::move(feed)),
          workFolder(std::move(workFolder)) {}

    std::string arguments;              // as a shell (on Windows: the program's command line) reads them
    std::string input;                  // written to its standard input
    std::string feed;                   // or: a POSIX shell command whose output is its standard input
                                        // (not on Windows: the run then fails and says so)
    std::filesystem::path workFolder;   // where it runs (and where its relative paths land)
    double interruptAfter = 0;          // seconds: then Ctrl-C (SIGINT), as a user presses it (not on Windows)

    ProgramRun run() const;
};

}  // namespace testing_support
