// One console command of the host, declared once: its name, how it is used (which is also its help
// text), what it does in one line, and what runs it.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace travenor::host {

class HostConsole;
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
    std::function<Outcome(HostConsole& host, const Args& args)> run;
};

// The commands, grouped by what they act on; each group lives in the file of its name.
std::vector<ConsoleCommand> PluginCommands();           // plugins and the installer
std::vector<ConsoleCommand> MatchCommands();            // the match, its balls and its clock
std::vector<ConsoleCommand> FrameCommands();            // the camera and the frames drawn
std::vector<ConsoleCommand> LinkCommands();             // online play between host processes
std::vector<ConsoleCommand> ScriptCommands();           // scripts, variables and the console itself

}  // namespace travenor::host
