#include "validator/Sandbox.h"

#include <unistd.h>

#include <algorithm>

namespace travenor::validator {

Sandbox::Sandbox(const RunContext& context) {
    folder_ = std::filesystem::temp_directory_path() /
              ("travenor-validate-" + std::to_string(getpid()) + "-" + std::to_string(context.seed));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "plugins");
    for (const char* part : {"plugins", "packages"})
        if (std::filesystem::is_directory(context.hostFolder / part))
            std::filesystem::copy(context.hostFolder / part, folder_ / part,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
    host_ = std::make_unique<host::Host>(folder_);
    host::InstallCommands(*host_);
    game().console.sink = [this](const std::string& line) { lines.push_back(line); };
}

Sandbox::~Sandbox() {
    host_.reset();
    sim::ResetGame();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

bool Sandbox::load(const std::string& name) { return host_->loader.load(name); }
bool Sandbox::unload(const std::string& name) { return host_->loader.unload(name); }

bool Sandbox::hasCompanion() const { return std::filesystem::exists(libraryOf(kCompanionName)); }

bool Sandbox::saidSince(std::size_t from, const std::string& start) const {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].starts_with(start)) return true;
    return false;
}

std::vector<std::string> Sandbox::registered(const std::string& plugin, const std::string& what) const {
    std::vector<std::string> names;
    const std::string prefix = plugin + ": " + what + " ";
    for (auto& entry : game().registrations) {
        if (!entry.starts_with(prefix)) continue;
        std::string name = entry.substr(prefix.size());
        name = name.substr(0, name.find(' '));
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

std::string NewFault(const sim::Observations& before, const sim::Observations& now) {
    if (now.nonFiniteLines > before.nonFiniteLines) return "it drew a line with a non-finite coordinate";
    if (now.projectedBehind > before.projectedBehind) return "it handed ProjectF a point behind the camera";
    if (now.staleActorUses > before.staleActorUses) return "it used a handle naming a ball or actor that is gone";
    if (now.objectsLeftAlive > before.objectsLeftAlive)
        return "its deleteMe left the plugin object alive (leaked) at unload";
    return {};
}

}  // namespace travenor::validator
