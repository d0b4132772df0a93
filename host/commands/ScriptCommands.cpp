// Console commands that act on the console itself: help, scripts, printing, stopping, and the
// console variables plugins register.
#include <algorithm>
#include <map>
#include <utility>

#include "host/Host.h"
#include "host/commands/Commands.h"
#include "host/console/Arguments.h"
#include "sim/Game.h"

namespace travenor::host {
namespace {

// Whose registration it is: a plugin's name, or "host".
std::string OwnerName(sim::Owner owner) {
    // Any owner without a Session is reported as "host".
    const auto* session = sim::Find<sim::Session>(owner);
    return session ? session->pluginName : "host";
}

// "  NAME        TEXT": the name padded so that short names line up.
std::string Row(const std::string& name, const std::string& text) {
    std::string row = "  " + name;
    // Pads to 14 columns but always leaves at least one space, e.g. "  go" becomes 14 characters,
    // while a 20-character "  name" becomes 21.
    row.resize(std::max<std::size_t>(row.size() + 1, 14), ' ');
    return row + text;
}

std::string Shown(const sim::CVar& cvar) { return cvar.name + " = \"" + cvar.value + "\""; }

// What the plugins registered, as rows under each owner's name: owners in load order, then any other.
std::vector<std::pair<std::string, std::vector<std::string>>> PluginRows(const Host& host) {
    // Grouped in a std::map keyed by owner name, so owners that are not loaded plugins come out in
    // alphabetical order after the loaded ones.
    std::map<std::string, std::vector<std::string>> rows;
    for (auto& [name, command] : TheGame().console.commands())
        rows[OwnerName(command.owner)].push_back(Row(name, command.description));
    for (const sim::CVar* cvar : TheGame().console.cvars())
        rows[OwnerName(cvar->owner)].push_back(Row(Shown(*cvar), cvar->description));
    std::vector<std::pair<std::string, std::vector<std::string>>> ordered;
    for (const std::string& plugin : host.loader.loadedNames()) {
        auto it = rows.find(plugin);
        if (it == rows.end()) continue;
        ordered.emplace_back(*it);
        // Erasing after copying keeps the final loop from adding this owner a second time.
        rows.erase(it);
    }
    for (auto& owner : rows) ordered.push_back(std::move(owner));
    return ordered;
}

Outcome HelpWith(const std::string& name, const Host& host) {
    // Host commands are searched first, then plugin commands, then variables, so a host command
    // hides a plugin command of the same name from help.
    if (const ConsoleCommand* command = host.commands().find(name)) {
        Say("usage: " + command->usage);
        Say("  " + command->summary);
        return Outcome::Done;
    }
    auto& console = TheGame().console;
    // Kept in one local so that find and end() refer to the same container.
    const auto pluginCommands = console.commands();
    if (auto it = pluginCommands.find(name); it != pluginCommands.end()) {
        Say(name + ": a command of " + OwnerName(it->second.owner));
        Say("  " + it->second.description);
        return Outcome::Done;
    }
    if (const sim::CVar* cvar = console.findCvar(name)) {
        Say(Shown(*cvar) + ": a variable of " + OwnerName(cvar->owner) + " (\"" + name + " VALUE\" sets it)");
        Say("  " + cvar->description);
        return Outcome::Done;
    }
    return Refuse("help: no command or variable " + name + " (type \"help\" for the list)");
}

Outcome Help(Host& host, const Args& args) {
    if (args.size() > 2) return Outcome::WrongArguments;
    if (args.size() == 2) return HelpWith(args[1], host);
    Say("Commands (\"help NAME\" shows how one is used):");
    // all() is sorted by name, so host commands print alphabetically, before the plugin groups.
    for (const ConsoleCommand* command : host.commands().all()) Say(Row(command->name, command->summary));
    for (auto& [owner, rows] : PluginRows(host)) {
        Say(owner + "'s commands and variables:");
        for (auto& row : rows) Say(row);
    }
    Say("Console variables: NAME [VALUE] shows or sets one; \"cvars\" lists them all.");
    return Outcome::Done;
}

Outcome Cvars(Host&, const Args& args) {
    if (args.size() != 1) return Outcome::WrongArguments;
    auto cvars = TheGame().console.cvars();
    // As with balls, an empty list prints a line and still succeeds.
    if (cvars.empty()) Say("No console variables are registered");
    for (const sim::CVar* cvar : cvars) Say("  " + Shown(*cvar) + " (" + OwnerName(cvar->owner) + ")");
    return Outcome::Done;
}

Outcome Exec(Host& host, const Args& args) {
    if (args.size() != 2) return Outcome::WrongArguments;
    // Done or Failed follows runScript's result.
    return host.runScript(args[1]) ? Outcome::Done : Outcome::Failed;
}

Outcome Echo(Host&, const Args& args) {
    // Takes any number of words; with none it prints an empty line.
    Say(JoinWords(args, 1));
    return Outcome::Done;
}

Outcome Quit(Host& host, const Args& args) {
    if (args.size() != 1) return Outcome::WrongArguments;
    // Only asks the host to stop and returns Done; it neither checks nor waits.
    host.requestQuit();
    return Outcome::Done;
}

}  // namespace

std::vector<ConsoleCommand> ScriptCommands(Host& host) {
    return BindTo(host, {
        {"help", "help [NAME]", "list the commands, or show how one is used", Help},
        {"cvars", "cvars", "list every console variable with its value and the plugin that owns it", Cvars},
        {"exec", "exec FILE", "run the console lines of a script", Exec},
        {"echo", "echo TEXT", "print TEXT", Echo},
        {"quit", "quit", "stop reading console lines", Quit},
    });
}

}  // namespace travenor::host
