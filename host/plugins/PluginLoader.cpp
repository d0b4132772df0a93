#include "host/plugins/PluginLoader.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <filesystem>

#include "host/Limits.h"
#include "host/console/GameConsole.h"
#include "host/plugins/PathText.h"

namespace travenor::host {

using Travenor::Plugin::LoadedPlugin;
using Travenor::Plugin::PluginDescriptor;
using Travenor::Plugin::TravenorPlugin;

bool IsPlainModuleName(const std::string& name) {
    if (name.empty() || name.size() > limits::kPluginNameBytes || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-' || c == '.';
    });
}

std::string ModuleNameOf(const std::string& typed) {
    constexpr std::string_view kSuffix = ".dll";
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
    for (const std::string& other : available)
        if (Lowercase(other) == Lowercase(name)) hint = "; did you mean " + other + "?";
    std::string list;
    for (const std::string& other : available) list += (list.empty() ? "" : ", ") + other;
    return hint + " (available: " + list + ")";
}

}  // namespace

PluginLoader::~PluginLoader() { unloadAll(); }

bool PluginLoader::load(const std::string& name) {
    if (!IsPlainModuleName(name)) {
        Say("plugin load: refused \"" + name + "\": a plugin is named by its plain module name, without a path");
        return false;
    }
    if (isLoaded(name)) {
        Say("plugin load: " + name + " is already loaded");
        return false;
    }
    auto path = TheGame().hostFolder / "plugins" / (name + ".dll");
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        Say("plugin load: no module " + PathText(path) + NoModuleHint(name, availableNames()));
        return false;
    }
    SharedLibrary module;
    if (std::string why; !module.open(path, why)) {
        Say("plugin load: cannot open " + PathText(path) + ": " + why);
        return false;
    }
    auto* descriptor = static_cast<const PluginDescriptor*>(module.symbol("exports"));
    if (!descriptor || !descriptor->createFunc || !descriptor->releaseFunc || !descriptor->pluginClass) {
        Say("plugin load: " + name + " exports no plugin descriptor");
        return false;
    }

    auto entry = std::make_unique<Loaded>();
    entry->name = name;
    entry->module = std::move(module);
    entry->descriptor = descriptor;
    entry->session = std::make_unique<sim::Session>(name);
    // getPlugin hands out the module's own shared pointer; the plugin base lies at the object's start.
    entry->plugin = *static_cast<std::shared_ptr<TravenorPlugin>*>(descriptor->createFunc());
    if (!entry->plugin) {
        Say("plugin load: " + name + " created no plugin object");
        descriptor->releaseFunc();
        return false;
    }
    entry->plugin->cvarManager = std::make_shared<CVarManagerWrapper>(entry->session->address());
    entry->plugin->gameWrapper = std::make_shared<GameWrapper>(entry->session->address());
    entry->record = std::make_shared<LoadedPlugin>(LoadedPlugin{descriptor, name});
    Loaded& added = *entry;
    loaded_.push_back(std::move(entry));
    try {
        added.plugin->onLoad();
    } catch (const std::exception& e) {
        Say("plugin load: " + name + " failed in onLoad: " + e.what());
        unload(name);
        return false;
    }
    TheGame().pluginManager.loaded.push_back(added.record);
    Say("Loaded plugin " + name + " (" + descriptor->pluginClass + ")");
    return true;
}

bool PluginLoader::installPackage(const std::filesystem::path& package) {
    const auto plugins = TheGame().hostFolder / "plugins";
    std::error_code error;
    std::filesystem::create_directories(plugins, error);
    std::vector<std::string> toLoad;
    bool ok = true;
    for (auto& entry : std::filesystem::directory_iterator(package, error)) {
        if (entry.path().extension() != ".dll") continue;
        const std::string name = entry.path().stem().string();
        if (isLoaded(name)) {
            Say("trv_install: " + name + " is loaded; its library is left as it is");
            continue;
        }
        // Written beside the target and renamed into place, so no one ever opens half a library.
        const auto target = plugins / entry.path().filename();
        auto partial = target;
        partial += ".part";
        std::error_code copyError;
        std::filesystem::copy_file(entry.path(), partial, std::filesystem::copy_options::overwrite_existing, copyError);
        if (!copyError) std::filesystem::rename(partial, target, copyError);
        if (copyError) {
            std::filesystem::remove(partial, error);
            Say("trv_install: cannot install " + entry.path().string() + ": " + copyError.message());
            ok = false;
            continue;
        }
        toLoad.push_back(name);
    }
    if (error) {
        Say("trv_install: cannot read " + package.string() + ": " + error.message());
        ok = false;
    }
    for (auto& name : toLoad) ok = load(name) && ok;
    return ok;
}

void PluginLoader::release(Loaded& entry) {
    auto& game = TheGame();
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
    std::unique_ptr<Loaded> entry = std::move(*it);
    loaded_.erase(it);
    release(*entry);
    Say("Unloaded plugin " + name);
    return true;
}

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
