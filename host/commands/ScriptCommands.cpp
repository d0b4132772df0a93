// Console commands that act on the console itself: help, scripts, printing, stopping, and the
// console variables plugins register.
#include "host/Host.h"
#include "host/commands/Commands.h"
#include "host/console/Arguments.h"
#include "sim/Game.h"

namespace travenor::host {
namespace {

Outcome Help(Host& host, const Args& args) {
    if (args.size() > 2) return Outcome::WrongArguments;
    if (args.size() == 2) {
        const ConsoleCommand* command = host.commands().find(args[1]);
        if (!command) return Refuse("help: no command " + args[1] + " (type \"help\" for the list)");
        Say("usage: " + command->usage);
        Say("  " + command->summary);
        return Outcome::Done;
    }
    Say("Commands (\"help NAME\" shows how one is used):");
    for (const ConsoleCommand* command : host.commands().all()) {
        std::string name = command->name;
        name.resize(std::max<std::size_t>(name.size(), 12), ' ');
        Say("  " + name + command->summary);
    }
    Say("Console variables: NAME [VALUE] shows or sets one; \"cvars\" lists them all.");
    return Outcome::Done;
}

Outcome Cvars(Host&, const Args& args) {
    if (args.size() != 1) return Outcome::WrongArguments;
    auto cvars = TheGame().console.cvars();
    if (cvars.empty()) Say("No console variables are registered");
    for (const sim::CVar* cvar : cvars) {
        const auto* owner = sim::Find<sim::Session>(cvar->owner);
        Say("  " + cvar->name + " = \"" + cvar->value + "\" (" + (owner ? owner->pluginName : "host") + ")");
    }
    return Outcome::Done;
}

Outcome Exec(Host& host, const Args& args) {
    if (args.size() != 2) return Outcome::WrongArguments;
    return host.runScript(args[1]) ? Outcome::Done : Outcome::Failed;
}

Outcome Echo(Host&, const Args& args) {
    Say(JoinWords(args, 1));
    return Outcome::Done;
}

Outcome Quit(Host& host, const Args& args) {
    if (args.size() != 1) return Outcome::WrongArguments;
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
