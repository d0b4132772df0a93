// The plugin base's members, compiled into every module that holds a plugin object. The host's
// loader looks none of them up; they are exported because the host's modules have always carried
// them, and the order in which they release their pointers is part of that contract.
#include "travenor/PluginAbi.h"

namespace Travenor::Plugin {

TravenorPlugin::TravenorPlugin() = default;

// Members go in reverse declaration order: gameWrapper first, then cvarManager.
TravenorPlugin::~TravenorPlugin() = default;

TravenorPlugin::TravenorPlugin(const TravenorPlugin& other) = default;

TravenorPlugin::TravenorPlugin(TravenorPlugin&& other) noexcept = default;

// Member by member in declaration order; each shared pointer takes its new owner before it lets
// the old one go.
TravenorPlugin& TravenorPlugin::operator=(const TravenorPlugin& other) = default;

TravenorPlugin& TravenorPlugin::operator=(TravenorPlugin&& other) noexcept = default;

void TravenorPlugin::onLoad() {}

void TravenorPlugin::onUnload() {}

}  // namespace Travenor::Plugin
