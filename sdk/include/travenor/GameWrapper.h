// The game as a plugin sees it: hooks, drawing, timers and the current match.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "travenor/ActorWrapper.h"
#include "travenor/CanvasWrapper.h"
#include "travenor/Export.h"
#include "travenor/PriWrapper.h"
#include "travenor/ServerWrapper.h"

namespace Travenor::Plugin { struct LoadedPlugin; }

class TRAVENOR_API PluginManagerWrapper {
public:
    using LoadedPlugins = std::vector<std::shared_ptr<Travenor::Plugin::LoadedPlugin>>;

    explicit PluginManagerWrapper(std::uintptr_t address = 0) noexcept : memory_address(address) {}

    std::uintptr_t memory_address;

    bool IsNull() const;                           // true unless the host's plugin manager is reachable
    LoadedPlugins* GetLoadedPlugins() const;       // the host's own list, in load order; null when null
};

class TRAVENOR_API GameWrapper {
public:
    using FunctionHook = std::function<void(std::string functionName)>;
    using Drawable = std::function<void(CanvasWrapper canvas)>;
    using Timeout = std::function<void(GameWrapper* game)>;

    explicit GameWrapper(std::uintptr_t session = 0) noexcept : memory_address(session) {}

    std::uintptr_t memory_address;                 // the plugin session this wrapper registers for

    void HookEvent(std::string functionName, FunctionHook hook);      // run hook when the function is called
    void HookEventPost(std::string functionName, FunctionHook hook);  // run hook after the function ran
    void RegisterDrawable(Drawable drawable);      // run once for every drawn frame
    void SetTimeout(Timeout callback, float delaySeconds);  // run once, that long from now on the host clock
    ServerWrapper GetCurrentGameState() const;     // the current match; null outside a match
    bool IsInOnlineGame() const;                   // true on a client of an online match
    CameraWrapper GetCamera() const;               // the view camera; null when there is none
    PluginManagerWrapper GetPluginManager() const; // the host's plugin manager
    std::filesystem::path GetTravenorPath() const; // the host folder

    // ---- Stand-in extensions of this host, NOT part of the real host's SDK (like PlayerRelayWrapper.h):
    // a plugin cannot count on the real SDK naming the match's players or the match host's player.
    // A plugin that asks through these should do so from one file of its own, so that building it
    // against the real SDK changes that file alone.
    std::vector<PriWrapper> GetMatchPlayers() const;  // replication-info objects of the match's players
    PriWrapper GetMatchHostPlayer() const;         // the match host's player; null offline or unknown
};
