// The host's console commands, grouped by what they act on; each group lives in the file of its
// name and acts on the one Host it is bound to.
#pragma once
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/console/ConsoleCommand.h"
#include "travenor/ValueTypes.h"

namespace travenor::host {

// Every group below, into the host's command table. Whoever makes a Host calls it once.
void InstallCommands(Host& host);

std::vector<ConsoleCommand> PluginCommands(Host& host);  // plugins and the installer
std::vector<ConsoleCommand> MatchCommands(Host& host);   // the match, its balls and its clock
std::vector<ConsoleCommand> FrameCommands(Host& host);   // the camera and the frames drawn
std::vector<ConsoleCommand> LinkCommands(Host& host);    // online play between host processes
std::vector<ConsoleCommand> ScriptCommands(Host& host);  // scripts, variables and the console itself
// The live window's commands (screenshot, stats, window) until a window replaces them: without one,
// each says that it needs the window.
std::vector<ConsoleCommand> WindowOnlyCommands();

// A command as its group declares it: the handler takes the host it acts on.
struct HostCommand {
    std::string name;
    std::string usage;
    std::string summary;
    Outcome (*run)(Host& host, const Args& args);
};
[[nodiscard]] std::vector<ConsoleCommand> BindTo(Host& host, const std::vector<HostCommand>& commands);

// How a command that changed something says what it is now: "(1.0, 2.0, 3.0)", "(0, 16384, 0)".
[[nodiscard]] std::string Describe(const Vector& v);
[[nodiscard]] std::string Describe(const Rotator& r);

}  // namespace travenor::host
