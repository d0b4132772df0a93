// The module's face toward the host's loader: the descriptor and the factory functions.
#include "plugin/Korvane.h"
#include "plugin/ModuleState.h"
#include "travenor/PluginAbi.h"

using Travenor::Plugin::PluginDescriptor;

// Declared in this order so that unloading releases logCvarManager first, then the plugin.
std::shared_ptr<Korvane> pluginInstance;
std::shared_ptr<CVarManagerWrapper> logCvarManager;

extern "C" TRAVENOR_PLUGIN_API void* getPlugin() {
    if (!pluginInstance) pluginInstance = std::shared_ptr<Korvane>(new Korvane());
    return &pluginInstance;
}

extern "C" TRAVENOR_PLUGIN_API void deleteMe() {
    if (!pluginInstance) return;
    std::shared_ptr<Korvane> held;
    held.swap(pluginInstance);  // empty at once; the object goes with the last reference
}

extern "C" TRAVENOR_PLUGIN_API const PluginDescriptor exports = {
    95, 0, KORVANE_MAIN_SOURCE, kPluginClassName, "write a plugin description here", "1.0.0.75", 1, 0,
    &getPlugin, &deleteMe,
};
