// Module-wide state of the plugin library.
#pragma once
#include <memory>

#include "travenor/CVarWrapper.h"

// The plugin class name: the descriptor's pluginClass and the settings page's name.
inline constexpr char kPluginClassName[] = "Korvane";

// The console manager of the last onLoad; every formatted log line of the plugin goes through it.
extern std::shared_ptr<CVarManagerWrapper> logCvarManager;
