// The exports every deliberately broken plugin shares. Include once, after naming the plugin's class
// `BrokenPlugin` and its class-name text kBrokenClass; define KEEP_OWN_DELETE_ME to write deleteMe
// yourself, and PLUGIN_PURPOSE for a plugin that is not broken but is there for another reason.
#pragma once
#include <memory>

#include "travenor/Sdk.h"

namespace {
std::shared_ptr<BrokenPlugin> instance;
}

extern "C" TRAVENOR_PLUGIN_API void* getPlugin() {
    if (!instance) instance = std::make_shared<BrokenPlugin>();
    return &instance;
}

#ifndef KEEP_OWN_DELETE_ME
extern "C" TRAVENOR_PLUGIN_API void deleteMe() { instance.reset(); }
#else
extern "C" TRAVENOR_PLUGIN_API void deleteMe();
#endif

#ifndef PLUGIN_PURPOSE
#define PLUGIN_PURPOSE "a plugin broken on purpose for the validator's own tests"
#endif

extern "C" TRAVENOR_PLUGIN_API const Travenor::Plugin::PluginDescriptor exports = {
    95, 0, __FILE__, kBrokenClass, PLUGIN_PURPOSE, "0.0.1", 1, 0,
    &getPlugin, &deleteMe,
};
