/*
 * Builds the host's console command set: each group function returns HostCommand entries, BindTo
 * turns them into ConsoleCommands whose run calls the group's handler with the Host, and
 * InstallCommands adds every group to the host. The last group holds window-only names whose
 * handlers only refuse.
 */
#include "host/commands/Commands.h"

#include <cstdio>

#include "host/console/Arguments.h"

namespace travenor::host {

// Each lambda keeps a reference to host, so the bound commands must not outlive it.
std::vector<ConsoleCommand> BindTo(Host& host, const std::vector<HostCommand>& commands) {
    std::vector<ConsoleCommand> bound;
    for (const HostCommand& command : commands)
        bound.push_back({command.name, command.usage, command.summary,
                         [&host, run = command.run](const Args& args) { return run(host, args); }});
    return bound;
}

std::string Describe(const Vector& v) {
    char text[96];
    // One decimal each, e.g. (1.26, 0, -3) prints as (1.3, 0.0, -3.0).
    std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f)", v.x, v.y, v.z);
    return text;
}

std::string Describe(const Rotator& r) {
    return "(" + std::to_string(r.pitch) + ", " + std::to_string(r.yaw) + ", " + std::to_string(r.roll) + ")";
}

std::vector<ConsoleCommand> WindowOnlyCommands() {
    std::vector<ConsoleCommand> commands;
    // The name is copied on each pass, so each lambda captures its own string.
    for (std::string name : {"screenshot", "stats", "window"}) {
        commands.push_back({name, name + " (in the live window: travenor-host --window)",
                            "only in the live window (travenor-host --window)", [name](const Args&) {
                                return Refuse(name + ": only the live window has this command; run travenor-host --window");
                            }});
    }
    return commands;
}

void InstallCommands(Host& host) {
    for (auto group : {PluginCommands, MatchCommands, FrameCommands, LinkCommands, ScriptCommands})
        host.addCommands(group(host));
    host.addCommands(WindowOnlyCommands());
}

}  // namespace travenor::host
