#include "host/commands/Commands.h"

namespace travenor::host {

std::vector<ConsoleCommand> BindTo(Host& host, const std::vector<HostCommand>& commands) {
    std::vector<ConsoleCommand> bound;
    for (const HostCommand& command : commands)
        bound.push_back({command.name, command.usage, command.summary,
                         [&host, run = command.run](const Args& args) { return run(host, args); }});
    return bound;
}

void InstallCommands(Host& host) {
    for (auto group : {PluginCommands, MatchCommands, FrameCommands, LinkCommands, ScriptCommands})
        host.addCommands(group(host));
}

}  // namespace travenor::host
