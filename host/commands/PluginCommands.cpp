// Console commands that act on plugins: loading and unloading them, their settings pages, and the
// installer that fetches a package and loads what it brought.
#include "host/Host.h"
#include "host/commands/Commands.h"
#include "host/console/Arguments.h"
#include "sim/Game.h"

namespace travenor::host {
namespace {

// "plugin list" takes two words and every other form takes exactly three. The module name goes
// through ModuleNameOf first, so load, unload and settings all look up the same name.
Outcome Plugin(Host& host, const Args& args) {
    if (args.size() == 2 && args[1] == "list") {
        auto names = host.loader.loadedNames();
        if (names.empty()) Say("No plugins are loaded");
        for (auto& name : names) Say("  " + name);
        return Outcome::Done;
    }
    if (args.size() != 3) return Outcome::WrongArguments;
    const std::string name = ModuleNameOf(args[2]);
    if (args[1] == "load") return host.loader.load(name) ? Outcome::Done : Outcome::Failed;
    if (args[1] == "unload") return host.loader.unload(name) ? Outcome::Done : Outcome::Failed;
    if (args[1] != "settings") return Outcome::WrongArguments;
    auto plugin = host.loader.plugin(name);
    if (!plugin) return Refuse("plugin settings: " + name + " is not loaded");
    // A plugin has a settings page only if its object also derives from PluginSettingsWindow;
    // otherwise the cast gives null.
    auto* window = dynamic_cast<Travenor::Plugin::PluginSettingsWindow*>(plugin.get());
    if (!window) return Refuse("plugin settings: " + name + " has no settings page");
    Say("Settings page \"" + window->GetSettingsName() + "\":");
    Say(host.settings.draw(*window));
    return Outcome::Done;
}

Outcome Install(Host& host, const Args& args) {
    // Only 1 to 9 decimal digits are accepted, so the word cannot hold a path separator or a dot
    // and names one entry directly inside packages.
    if (args.size() != 2 || args[1].empty() || args[1].size() > 9 ||
        args[1].find_first_not_of("0123456789") != std::string::npos)
        return Outcome::WrongArguments;
    auto& game = TheGame();
    auto package = game.hostFolder / "packages" / args[1];
    std::error_code error;
    // The error_code overload keeps a filesystem error from throwing; an error or a non-directory
    // both count as no package.
    if (!std::filesystem::is_directory(package, error)) return Refuse("trv_install: no package " + args[1]);
    Say("trv_install: installing package " + args[1]);
    // An installer finishes later; the package's plugins load on the next tick.
    game.afterTicks(1, [&host, package] { host.loader.installPackage(package); });
    return Outcome::Done;
}

}  // namespace

std::vector<ConsoleCommand> PluginCommands(Host& host) {
    return BindTo(host, {
        {"plugin", "plugin load NAME | plugin unload NAME | plugin settings NAME | plugin list",
         "load, unload and list plugin modules, or print a plugin's settings page", Plugin},
        {"trv_install", "trv_install N", "install package N from the host's packages folder, then load it", Install},
    });
}

}  // namespace travenor::host
