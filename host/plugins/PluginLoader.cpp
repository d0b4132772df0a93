/*
 * Loads, unloads and installs plugin modules kept directly in the plugins folder under the host
 * folder, and rules on which files the host may write. load checks the name, opens the module,
 * reads its exported descriptor, creates the plugin, binds it to a session of its own and records
 * it before calling onLoad; release tears this down with the module closed last. installPackage
 * copies each .dll of a package folder through a partial file renamed into place, then loads what
 * it copied. loaded_ owns each loaded plugin in load order and is the state every query reads.
 */
#include "host/plugins/PluginLoader.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <filesystem>
#include <fstream>

#include "host/Limits.h"
#include "host/console/GameConsole.h"
#include "host/platform/NewFile.h"
#include "host/plugins/PathText.h"

namespace travenor::host {

using Travenor::Plugin::LoadedPlugin;
using Travenor::Plugin::PluginDescriptor;
using Travenor::Plugin::TravenorPlugin;

// Allows 1 to kPluginNameBytes letters, digits, '_', '-' and '.', not starting with a dot, so
// "../x" and "a/b" are refused and no name reaches outside the plugins folder.
bool IsPlainModuleName(const std::string& name) {
    if (name.empty() || name.size() > limits::kPluginNameBytes || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-' || c == '.';
    });
}

std::string ModuleNameOf(const std::string& typed) {
    constexpr std::string_view kSuffix = ".dll";
    // Only a longer name loses the suffix: "Korvane.dll" gives "Korvane", while ".dll" and
    // "Korvane.DLL" come back as typed, as the comparison is case-sensitive.
    const bool suffixed = typed.size() > kSuffix.size() && typed.ends_with(kSuffix);
    return suffixed ? typed.substr(0, typed.size() - kSuffix.size()) : typed;
}

namespace {

std::string Lowercase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// What to try instead of a module that is not there: the one that differs only in case, and the list.
std::string NoModuleHint(const std::string& name, const std::vector<std::string>& available) {
    if (available.empty()) return "; the plugins folder holds no modules";
    std::string hint;
    // A later case-insensitive match overwrites an earlier one; e.g. "korvane" with {"Korvane",
    // "Zed"} gives "; did you mean Korvane? (available: Korvane, Zed)".
    for (const std::string& other : available)
        if (Lowercase(other) == Lowercase(name)) hint = "; did you mean " + other + "?";
    std::string list;
    for (const std::string& other : available) list += (list.empty() ? "" : ", ") + other;
    return hint + " (available: " + list + ")";
}

namespace fs = std::filesystem;

bool Within(const fs::path& inner, const fs::path& folder) {
    // Compares whole path elements, so "plugins2/x" is not within "plugins", and a folder is
    // within itself; both paths must be in the same form, hence Resolved.
    return std::mismatch(folder.begin(), folder.end(), inner.begin(), inner.end()).first == folder.end();
}

fs::path Resolved(const fs::path& file) {
    std::error_code error;
    auto absolute = fs::absolute(file, error);
    auto resolved = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : resolved;
}

}  // namespace

PluginLoader::~PluginLoader() { unloadAll(); }

std::optional<std::string> PluginLoader::loadedAs(const fs::path& file) const {
    for (auto& l : loaded_) {
        std::error_code error;  // a file that is not there is no loaded module
        // equivalent compares file identity, not text, so a hard link, a symbolic link or another
        // spelling of a loaded module's path still matches.
        if (fs::equivalent(file, l->file, error)) return l->name;
    }
    return std::nullopt;
}

std::optional<std::string> PluginLoader::whyNotWritable(const fs::path& file, bool installing) const {
    if (auto owner = loadedAs(file)) return "it is the module of the loaded plugin " + *owner;
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(file, error))) {
        // Followed only to a file that exists in the very folder the path names.
        const auto target = fs::canonical(file, error);
        // canonical fails on a missing target, which is refused; e.g. "plugins/a.dll" linking to
        // "plugins/b.dll" passes, while one linking to "/tmp/a.dll" does not.
        if (error || target.parent_path() != Resolved(fs::absolute(file, error).parent_path()))
            return std::string("it is a symbolic link out of its folder");
        if (auto owner = loadedAs(target)) return "it is the module of the loaded plugin " + *owner;
    }
    // Both sides are resolved so links and ".." cannot bring a write into the plugins folder
    // unseen.
    if (!installing && Within(Resolved(file), Resolved(TheGame().hostFolder / "plugins")))
        return std::string("it lies in the plugins folder, which only the installer writes");
    return std::nullopt;
}

bool PluginLoader::load(const std::string& name) {
    if (!IsPlainModuleName(name)) {
        Say("plugin load: refused \"" + name + "\": a plugin is named by its plain module name, without a path");
        return false;
    }
    if (isLoaded(name)) {
        Say("plugin load: " + name + " is already loaded");
        return false;
    }
    // The path is built from the checked name, so only a file directly in the plugins folder can
    // load.
    auto path = TheGame().hostFolder / "plugins" / (name + ".dll");
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        Say("plugin load: no module " + PathText(path) + NoModuleHint(name, availableNames()));
        return false;
    }
    // The platform's loader would hand back the module already open: one object under two names.
    if (auto other = loadedAs(path)) {
        Say("plugin load: refused " + name + ": its module is the one loaded as " + *other);
        return false;
    }
    SharedLibrary module;
    if (std::string why; !module.open(path, why)) {
        Say("plugin load: cannot open " + PathText(path) + ": " + why);
        return false;
    }
    auto* descriptor = static_cast<const PluginDescriptor*>(module.symbol("exports"));
    // All three of createFunc, releaseFunc and pluginClass must be set; on this return the module,
    // still local, closes.
    if (!descriptor || !descriptor->createFunc || !descriptor->releaseFunc || !descriptor->pluginClass) {
        Say("plugin load: " + name + " exports no plugin descriptor");
        return false;
    }

    auto entry = std::make_unique<Loaded>();
    entry->name = name;
    entry->file = path;
    entry->module = std::move(module);
    entry->descriptor = descriptor;
    entry->session = std::make_unique<sim::Session>(name);
    // getPlugin hands out the module's own shared pointer; the plugin base lies at the object's start.
    entry->plugin = *static_cast<std::shared_ptr<TravenorPlugin>*>(descriptor->createFunc());
    if (!entry->plugin) {
        Say("plugin load: " + name + " created no plugin object");
        // Returning drops entry, which closes the module after releaseFunc has run.
        descriptor->releaseFunc();
        return false;
    }
    // Both wrappers carry the session's address, under which release later drops what events and
    // console hold for this plugin.
    entry->plugin->cvarManager = std::make_shared<CVarManagerWrapper>(entry->session->address());
    entry->plugin->gameWrapper = std::make_shared<GameWrapper>(entry->session->address());
    entry->record = std::make_shared<LoadedPlugin>(LoadedPlugin{descriptor, name});
    // added stays valid after the move because the Loaded lives on the heap; the entry is in
    // loaded_ before onLoad so that unload can find and release it if onLoad throws.
    Loaded& added = *entry;
    loaded_.push_back(std::move(entry));
    try {
        added.plugin->onLoad();
    } catch (const std::exception& e) {
        Say("plugin load: " + name + " failed in onLoad: " + e.what());
        unload(name);
        return false;
    }
    // The record reaches the game's list only once onLoad has succeeded.
    TheGame().pluginManager.loaded.push_back(added.record);
    Say("Loaded plugin " + name + " (" + descriptor->pluginClass + ")");
    return true;
}

bool PluginLoader::installPackage(const fs::path& package) {
    const auto plugins = TheGame().hostFolder / "plugins";
    std::error_code error;
    fs::create_directories(plugins, error);
    std::vector<std::string> toLoad;
    // Every module is copied before any is loaded; a failure marks the result false, but the rest
    // still go on.
    bool ok = true;
    for (auto& entry : fs::directory_iterator(package, error)) {
        if (entry.path().extension() != ".dll") continue;
        if (!installModule(entry, plugins)) {
            ok = false;
            continue;
        }
        toLoad.push_back(entry.path().stem().string());
    }
    if (error) {
        Say("trv_install: cannot read " + package.string() + ": " + error.message());
        ok = false;
    }
    for (auto& name : toLoad) ok = load(name) && ok;
    return ok;
}

bool PluginLoader::installModule(const fs::directory_entry& entry, const fs::path& plugins) {
    const std::string name = entry.path().stem().string();
    const std::string shown = PathText(entry.path());
    std::error_code error;
    if (!IsPlainModuleName(name)) {
        Say("trv_install: refused " + shown + ": not the name of a module");
        return false;
    }
    // A link would copy whatever it points at, anywhere on the machine, into the plugins folder.
    if (entry.is_symlink(error) || !entry.is_regular_file(error)) {
        Say("trv_install: refused " + shown + ": not a regular file");
        return false;
    }
    if (isLoaded(name)) {
        Say("trv_install: " + name + " is loaded; its library is left as it is");
        return false;
    }
    // Written beside the target and renamed into place, so no one ever opens half a library.
    const auto target = plugins / entry.path().filename();
    // e.g. "Korvane.dll" is written as "Korvane.dll.part" and renamed over "Korvane.dll".
    auto partial = target;
    partial += ".part";
    // With installing set the plugins folder is allowed, but a loaded module or a link out of its
    // folder is still refused.
    if (auto why = whyNotWritable(target, true)) {
        Say("trv_install: cannot install " + shown + ": " + PathText(target) + ": " + *why);
        return false;
    }
    // A file left there (by an earlier run, or planted) goes first; removing a link removes only the link.
    fs::remove(partial, error);
    std::ifstream from(entry.path(), std::ios::binary);
    std::string why;
    // WriteNewFile fails if anything already has the name, which is why the remove above must come
    // first.
    bool written = from && WriteNewFile(partial, from, why);
    if (!from) why = "cannot read it";
    if (written) {
        fs::rename(partial, target, error);
        written = !error;
        if (error) why = error.message();
    }
    if (!written) {
        fs::remove(partial, error);
        Say("trv_install: cannot install " + shown + ": " + why);
        return false;
    }
    return true;
}

void PluginLoader::release(Loaded& entry) {
    auto& game = TheGame();
    // onUnload runs while everything the plugin was given is still in place.
    entry.plugin->onUnload();
    game.events.dropOwner(entry.session->address());
    game.console.dropOwner(entry.session->address());
    std::erase(game.pluginManager.loaded, entry.record);
    entry.record.reset();
    // Watched until deleteMe returns, and let go before the module closes: the last release of a
    // control block calls into the module that made it.
    std::weak_ptr<TravenorPlugin> watch = entry.plugin;
    entry.plugin.reset();
    entry.descriptor->releaseFunc();
    if (!watch.expired()) {
        ++game.observed.objectsLeftAlive;
        Say("plugin unload: " + entry.name + " kept its plugin object alive after deleteMe");
    }
    // A weak pointer also holds the control block, so it too must go before the module closes.
    watch.reset();
    entry.session.reset();
    entry.module.close();
}

bool PluginLoader::unload(const std::string& name) {
    auto it = std::find_if(loaded_.begin(), loaded_.end(), [&](auto& l) { return l->name == name; });
    if (it == loaded_.end()) {
        Say("plugin unload: " + name + " is not loaded");
        return false;
    }
    // The entry leaves loaded_ before release, so anything asking during onUnload no longer finds
    // the plugin loaded.
    std::unique_ptr<Loaded> entry = std::move(*it);
    loaded_.erase(it);
    release(*entry);
    Say("Unloaded plugin " + name);
    return true;
}

// Unloading from the back sends plugins out newest first; each unload shrinks loaded_, which ends
// the loop.
void PluginLoader::unloadAll() {
    while (!loaded_.empty()) unload(loaded_.back()->name);
}

bool PluginLoader::isLoaded(const std::string& name) const { return plugin(name) != nullptr; }

std::vector<std::string> PluginLoader::loadedNames() const {
    std::vector<std::string> names;
    for (auto& l : loaded_) names.push_back(l->name);
    return names;
}

std::vector<std::string> PluginLoader::availableNames() const {
    std::vector<std::string> names;
    std::error_code error;
    // An error reading the folder or testing an entry ends the listing with what was found so far;
    // the names are sorted so hints come out in one order.
    for (std::filesystem::directory_iterator it(TheGame().hostFolder / "plugins", error), end; !error && it != end;
         it.increment(error)) {
        const auto& path = it->path();
        if (path.extension() == ".dll" && it->is_regular_file(error)) names.push_back(PathText(path.stem()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::shared_ptr<TravenorPlugin> PluginLoader::plugin(const std::string& name) const {
    for (auto& l : loaded_)
        if (l->name == name) return l->plugin;
    return nullptr;
}

}  // namespace travenor::host
