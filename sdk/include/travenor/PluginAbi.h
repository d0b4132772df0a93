// The plugin ABI of the Travenor host, in one place.
//
// A plugin module is a shared library named NAME.dll in the host's "plugins" folder. It exports,
// under undecorated names:
//   exports    the PluginDescriptor record below;
//   getPlugin  returns the address of the module's own std::shared_ptr holding its plugin object,
//              whose TravenorPlugin part lies at the start of the object;
//   deleteMe   empties that shared pointer.
// The host's loader reads exports, calls getPlugin, copies the shared pointer, fills cvarManager
// and gameWrapper and calls onLoad. To unload it calls onUnload, drops every registration the
// plugin made, releases its copy, calls deleteMe and closes the module.
// All of it happens on the host's game thread, one call at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "travenor/CVarWrapper.h"
#include "travenor/Export.h"
#include "travenor/GameWrapper.h"

namespace Travenor::Plugin {

using CreateFunction = void* (*)();    // getPlugin: address of the module's shared pointer
using ReleaseFunction = void (*)();    // deleteMe

// 64 bytes, little-endian, addresses 8 bytes wide. Other plugins' descriptors share the layout,
// so pluginClass sits at offset 16 in every descriptor of this host.
struct PluginDescriptor {
    std::int32_t hostApiVersion;       // host interface version the plugin is built for
    std::uint32_t reserved0;           // zero
    const char* sourceFile;            // main source file as recorded at build time
    const char* pluginClass;           // plugin class name
    const char* displayText;           // description shown by the host
    const char* versionText;           // plugin version
    std::int32_t pluginKind;           // kind of plugin, as the host counts them
    std::uint32_t reserved1;           // zero
    CreateFunction createFunc;         // getPlugin
    ReleaseFunction releaseFunc;       // deleteMe
};
static_assert(sizeof(void*) == 8, "the descriptor layout assumes 8-byte addresses");
static_assert(sizeof(PluginDescriptor) == 64);
static_assert(offsetof(PluginDescriptor, hostApiVersion) == 0);
static_assert(offsetof(PluginDescriptor, reserved0) == 4);
static_assert(offsetof(PluginDescriptor, sourceFile) == 8);
static_assert(offsetof(PluginDescriptor, pluginClass) == 16);
static_assert(offsetof(PluginDescriptor, displayText) == 24);
static_assert(offsetof(PluginDescriptor, versionText) == 32);
static_assert(offsetof(PluginDescriptor, pluginKind) == 40);
static_assert(offsetof(PluginDescriptor, reserved1) == 44);
static_assert(offsetof(PluginDescriptor, createFunc) == 48);
static_assert(offsetof(PluginDescriptor, releaseFunc) == 56);

// One entry of the host's loaded-plugin list.
struct LoadedPlugin {
    const PluginDescriptor* descriptor;  // first member: the plugin's exported descriptor
    std::string name;                    // module name it was loaded under
};

// The host's plugin base. Every plugin module compiles its members in and exports them under the
// platform's decorated names (sdk/plugin-base/TravenorPlugin.cpp), so none of them is inline here.
// No virtual destructor: the host never deletes through it.
class TRAVENOR_PLUGIN_API TravenorPlugin {
public:
    TravenorPlugin();                                   // both pointers empty
    ~TravenorPlugin();                                  // releases gameWrapper, then cvarManager
    TravenorPlugin(const TravenorPlugin& other);        // shares both pointers
    TravenorPlugin(TravenorPlugin&& other) noexcept;    // takes both; the source's become empty
    TravenorPlugin& operator=(const TravenorPlugin& other);      // cvarManager, then gameWrapper
    TravenorPlugin& operator=(TravenorPlugin&& other) noexcept;  // cvarManager, then gameWrapper

    virtual void onLoad();               // after the host filled both pointers
    virtual void onUnload();             // before the host releases the plugin

    std::shared_ptr<CVarManagerWrapper> cvarManager;   // filled by the host before onLoad
    std::shared_ptr<GameWrapper> gameWrapper;          // filled by the host before onLoad
};

// A plugin's page in the host's settings.
class TRAVENOR_INTERFACE PluginSettingsWindow {
public:
    virtual ~PluginSettingsWindow() = default;
    virtual void DrawSettings() = 0;                     // add the page's items to the window the host began
    virtual std::string GetSettingsName() = 0;           // the page's name
    virtual void SetGuiContext(std::uintptr_t ctx) = 0;  // the host's Dear ImGui context
};

}  // namespace Travenor::Plugin
