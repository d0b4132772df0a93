// One console command of the host, declared once: its name, how it is used (which is also its help
// text), what it does in one line, and what runs it.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace travenor::host {

using Args = std::vector<std::string>;                  // the line's words; Args[0] is the command

enum class Outcome {
    Done,
    Failed,          // the handler said why in one line
    WrongArguments,  // the console answers with the command's usage
};

struct ConsoleCommand {
    std::string name;
    std::string usage;    // every form, separated by " | "
    std::string summary;
    std::function<Outcome(const Args& args)> run;
};

}  // namespace travenor::host
