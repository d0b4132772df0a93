/*
 * Gives each test a host of its own: the constructor copies the host folder's plugins and packages
 * into a freshly numbered folder under the sandbox root, starts a host there and routes the game's
 * console into a bounded line buffer. The destructor undoes this in reverse: host, then game, then
 * folder. load and unload set a breadcrumb naming the step around each loader call and clear it
 * afterwards. saidSince reads the buffer by absolute line number, and registered matches console
 * entries to a plugin through the session that owns them.
 */
#include "validator/Sandbox.h"

#include <algorithm>

#include "validator/Breadcrumb.h"

namespace travenor::validator {

Sandbox::Sandbox(const RunContext& context) {
    static int made = 0;
    folder_ = context.sandboxRoot / ("sandbox-" + std::to_string(++made));
    // Numbers only grow within one process, so a folder already here was left by an earlier run
    // and is cleared first.
    std::filesystem::remove_all(folder_);
    // The plugins folder exists even when the host folder has none to copy.
    std::filesystem::create_directories(folder_ / "plugins");
    for (const char* part : {"plugins", "packages"})
        if (std::filesystem::is_directory(context.hostFolder / part))
            std::filesystem::copy(context.hostFolder / part, folder_ / part,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
    host_ = std::make_unique<host::Host>(folder_);
    host::InstallCommands(*host_);
    game().observed.watch = &ThePluginCalls();
    game().console.sink = [this](const std::string& line) {
        ++linesSoFar_;
        lines_.push_back(line);
        if (lines_.size() > kLinesKept) lines_.pop_front();
    };
}

Sandbox::~Sandbox() {
    // The host goes while the game it used still exists.
    host_.reset();
    sim::ResetGame();
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(folder_, ignored);
}

bool Sandbox::load(const std::string& name) {
    InsideHost("while the host loaded " + name + " (getPlugin, then onLoad)");
    const bool loaded = host_->loader.load(name);
    InsideHost({});
    return loaded;
}

bool Sandbox::loadBesideCompanion(const std::string& plugin) {
    // The companion's own load result is not returned; only the plugin's is.
    if (hasCompanion() && plugin != kCompanionName) load(kCompanionName);
    return load(plugin);
}

bool Sandbox::unload(const std::string& name) {
    InsideHost("while the host unloaded " + name + " (onUnload, then deleteMe)");
    const bool unloaded = host_->loader.unload(name);
    InsideHost({});
    return unloaded;
}

bool Sandbox::hasCompanion() const { return std::filesystem::exists(libraryOf(kCompanionName)); }

bool Sandbox::saidSince(std::size_t from, const std::string& start) const {
    const std::size_t firstKept = linesSoFar_ - lines_.size();
    for (std::size_t i = std::max(from, firstKept); i < linesSoFar_; ++i)
        if (lines_[i - firstKept].starts_with(start)) return true;
    return false;
}

std::vector<std::string> Sandbox::registered(const std::string& plugin, Registered kind) const {
    auto whose = [&plugin](sim::Owner owner) {
        const sim::Session* session = sim::Find<sim::Session>(owner);
        return session && session->pluginName == plugin;
    };
    std::vector<std::string> names;
    if (kind == Registered::Command) {
        for (auto& [name, command] : game().console.commands())
            if (whose(command.owner)) names.push_back(name);
        return names;
    }
    for (const sim::CVar* cvar : game().console.cvars()) {
        const bool listens = std::any_of(cvar->listeners.begin(), cvar->listeners.end(),
                                         [&](auto& listener) { return whose(listener->owner); });
        // Variable takes the variable's owner; Listener takes any of its listeners' owners.
        if (kind == Registered::Variable ? whose(cvar->owner) : listens) names.push_back(cvar->name);
    }
    return names;
}

std::string NewFault(const sim::Faults& before, const sim::Faults& now) {
    // Checked in this order, so when several counts grew only the first is reported.
    if (now.nonFiniteLines > before.nonFiniteLines) return "it drew a line with a non-finite coordinate";
    if (now.projectedBehind > before.projectedBehind) return "it handed ProjectF a point behind the camera";
    if (now.staleActorUses > before.staleActorUses) return "it used a handle naming a ball or actor that is gone";
    if (now.objectsLeftAlive > before.objectsLeftAlive)
        return "its deleteMe left the plugin object alive (leaked) at unload";
    return {};
}

}  // namespace travenor::validator
