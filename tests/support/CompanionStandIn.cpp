/*
 * Stands in for the companion plugin: the constructor opens a session under the companion's name,
 * registers the chosen console variables through it and lists its own descriptor in the current
 * game's plugins. The destructor undoes both in the game current at that time.
 */
#include "tests/support/CompanionStandIn.h"

#include "companion/CompanionVariables.h"

namespace testing_support {

CompanionStandIn::CompanionStandIn() : CompanionStandIn(Variables{true, true, true}, nullptr) {}

CompanionStandIn::CompanionStandIn(Variables variables, std::function<void(const std::string&)> sent)
    : session(std::make_unique<travenor::sim::Session>(companion::kPluginName)) {
    CVarManagerWrapper console(session->address());
    if (variables.logLevel) console.registerCvar(companion::kLogLevel, "0");
    if (variables.messageIn) console.registerCvar(companion::kMessageIn, "");
    if (variables.messageOut) {
        CVarWrapper out = console.registerCvar(companion::kMessageOut, "");
        // The lambda holds its own copy of `sent` and passes on each new string value.
        if (sent) out.addOnValueChanged([sent](std::string, CVarWrapper cvar) { sent(cvar.getStringValue()); });
    }
    descriptor_.pluginClass = companion::kPluginName;
    // The entry keeps a raw pointer to `descriptor_`, so the destructor must remove it before the
    // member dies.
    travenor::sim::CurrentGame().pluginManager.loaded.push_back(std::make_shared<Travenor::Plugin::LoadedPlugin>(
        Travenor::Plugin::LoadedPlugin{&descriptor_, companion::kPluginName}));
}

CompanionStandIn::~CompanionStandIn() {
    auto& loaded = travenor::sim::CurrentGame().pluginManager.loaded;
    std::erase_if(loaded, [this](auto& entry) { return entry->descriptor == &descriptor_; });
    // The variables were registered under this session's address, so the same address is used to
    // drop them.
    travenor::sim::CurrentGame().console.dropOwner(session->address());
}

}  // namespace testing_support
