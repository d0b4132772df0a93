// The host program run as a user runs it: arguments, standard input, a working folder; what it
// printed on each stream and how it exited.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

struct HostProgram {
    explicit HostProgram(std::string arguments, std::string input = {}, std::filesystem::path workFolder = {})
        : arguments(std::move(arguments)), input(std::move(input)), workFolder(std::move(workFolder)) {}

    std::string arguments;              // as a shell (on Windows: the program's command line) reads them
    std::string input;                  // written to its standard input
    std::filesystem::path workFolder;   // where it runs (and where its relative paths land)
    double interruptAfter = 0;          // seconds: then Ctrl-C (SIGINT), as a user presses it (not on Windows)
    std::filesystem::path program;      // another program of the build instead of the host, such as the validator
    std::vector<std::string> environment;  // NAME=value, added to the test's own environment
    int timeLimitSeconds = 120;         // then it is ended, and its exit code is -1

    ProgramRun run() const;
};

// The host program left running while the test types on its standard input and reads what it prints
// (both streams, line by line), or as a second player's game beside the test's own. It is ended after
// a minute whatever it does, and when this object goes.
class RunningHost {
public:
    explicit RunningHost(const std::vector<std::string>& arguments);
    ~RunningHost();
    RunningHost(const RunningHost&) = delete;
    RunningHost& operator=(const RunningHost&) = delete;

    [[nodiscard]] bool started() const;
    // Writes on its standard input; the program reads the end of it once closeInput() is called.
    [[nodiscard]] bool type(const std::string& text);
    void closeInput();
    // The next line without its line end; nothing once the program has closed its streams.
    [[nodiscard]] std::optional<std::string> readLine();
    // Reads to the end and waits for the program: its exit code, or -1 when it was ended.
    [[nodiscard]] int finish(std::string& rest);
    // Stops every thread of the program where it stands, and lets them go on.
    [[nodiscard]] bool pause();
    [[nodiscard]] bool resume();

private:
    struct Process;
    std::unique_ptr<Process> process_;
    std::string buffered_;
    bool ended_ = false;
};

}  // namespace testing_support
