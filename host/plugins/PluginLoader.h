// Loads plugin modules from the host folder's "plugins" folder, as the host's loader does.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/platform/SharedLibrary.h"
#include "sim/Game.h"
#include "travenor/PluginAbi.h"

namespace travenor::host {

class PluginLoader {
public:
    ~PluginLoader();                                     // unloads every plugin, newest first

    bool load(const std::string& name);                  // "plugin load NAME"; false with a console line on failure
    bool unload(const std::string& name);                // "plugin unload NAME"
    void unloadAll();
    // The installer: copies each module of a package folder into the plugins folder, then loads it.
    // The library of a plugin that is loaded is never written over: its mapped image would change
    // under it. False when something could not be installed.
    bool installPackage(const std::filesystem::path& package);
    bool isLoaded(const std::string& name) const;
    // The loaded plugin whose module `file` is, however the path reaches it (links, other names).
    std::optional<std::string> loadedAs(const std::filesystem::path& file) const;
    // The one answer to "may the host write this file", for every command that writes one and for
    // the installer: why not, or nothing when it may. Never a loaded plugin's module, never into
    // the plugins folder except by the installer, and never through a symbolic link that leads out
    // of the folder the path names.
    [[nodiscard]] std::optional<std::string> whyNotWritable(const std::filesystem::path& file,
                                                            bool installing = false) const;
    std::vector<std::string> availableNames() const;     // the modules in the plugins folder, by name
    std::vector<std::string> loadedNames() const;        // in load order
    std::shared_ptr<Travenor::Plugin::TravenorPlugin> plugin(const std::string& name) const;  // null if not loaded

private:
    struct Loaded {
        std::string name;
        std::filesystem::path file;                      // where it was loaded from
        SharedLibrary module;
        const Travenor::Plugin::PluginDescriptor* descriptor = nullptr;
        std::unique_ptr<sim::Session> session;
        std::shared_ptr<Travenor::Plugin::TravenorPlugin> plugin;
        std::shared_ptr<Travenor::Plugin::LoadedPlugin> record;
    };
    void release(Loaded& loaded);
    bool installModule(const std::filesystem::directory_entry& entry, const std::filesystem::path& plugins);
    std::vector<std::unique_ptr<Loaded>> loaded_;
};

bool IsPlainModuleName(const std::string& name);         // no path, no parent, nothing but a file stem
// The module name a user meant: "Korvane.dll" names Korvane, as the file is called.
[[nodiscard]] std::string ModuleNameOf(const std::string& typed);

}  // namespace travenor::host
