#include "tests/support/HostProgram.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/TemporaryFolder.h"

namespace testing_support {
namespace {

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace

ProgramRun HostProgram::run() const {
    TemporaryFolder streams("streams");
    std::ofstream(streams / "in", std::ios::binary) << input;
    std::string source = feed.empty() ? "cat " + Quoted(streams / "in") : feed;
    std::string command = "cd " + Quoted(workFolder.empty() ? streams.path() : workFolder) + " && { " + source +
                          "; } | timeout 120 " HOST_PROGRAM_PATH " " + arguments + " >" + Quoted(streams / "out") +
                          " 2>" + Quoted(streams / "err");
    ProgramRun run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadAll(streams / "out");
    run.err = ReadAll(streams / "err");
    return run;
}

}  // namespace testing_support
