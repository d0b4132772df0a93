// The one simulated game of this process, shared by the host program and every plugin module.
// Host code and tests drive it through this interface; plugins only see it through the wrappers.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/Canvas.h"
#include "sim/Console.h"
#include "sim/Events.h"
#include "sim/Observations.h"
#include "sim/Subscription.h"
#include "sim/World.h"
#include "travenor/PluginAbi.h"

namespace travenor::sim {

inline constexpr const char* kVehicleInputFunction = "Function TAGame.Car_TA.SetVehicleInput";
inline constexpr const char* kMatchInitFunction = "Function TAGame.MatchType_TA.Init";

// One loaded plugin's identity towards the game; the wrappers a plugin is handed carry its address.
struct TRAVENOR_API Session : Object {
    static constexpr Kind kKind = Kind::Session;
    explicit Session(std::string pluginName) : Object(kKind), pluginName(std::move(pluginName)) {}
    std::string pluginName;
};

struct TRAVENOR_API PluginManager : Object {
    static constexpr Kind kKind = Kind::PluginManager;
    PluginManager() : Object(kKind) {}
    PluginManagerWrapper::LoadedPlugins loaded;
    bool reachable = true;                             // false: plugins asking for it get a null wrapper

    // The address plugins are handed: 0 while it is unreachable (the object stays registered).
    std::uintptr_t address() const { return reachable ? Object::address() : 0; }
};

struct MatchOptions {
    bool online = false;               // this game is a client of an online match
    int playlistId = 0;                // 0: the match has no playlist
    int balls = 1;                     // balls at kick-off; the game expects that many
    int carsPerTeam = 1;
};

class TRAVENOR_API Game {
public:
    static constexpr double kStepSeconds = 1.0 / 120.0;

    Game();
    ~Game();

    Console console;
    Events events;
    PluginManager pluginManager;
    std::filesystem::path hostFolder = ".";

    bool online = false;                                  // a client of an online match
    std::unique_ptr<Server> server;                       // the current game state; null outside a match
    std::vector<std::unique_ptr<Car>> cars;
    std::vector<std::unique_ptr<Player>> players;
    std::uintptr_t matchHostPlayer = 0;                   // the match host's player, online only
    std::unique_ptr<Camera> camera = std::make_unique<Camera>();
    Vector2 canvasSize{1920, 1080};
    bool simulateBalls = true;                            // false where balls follow another process

    double clock = 0;                                     // host clock, seconds
    long ticks = 0;

    Server& startMatch(const MatchOptions& options);      // new game state, cars and players; runs match init
    void endMatch();                                      // no game state any more
    Ball& addBall(Vector location);                       // one more ball in the current game state
    Player& addPlayer(const std::string& name, int id);   // another player of the match
    bool removePlayer(int id);                            // a player left: gone from the list, its object with it

    void tick();                                          // one physics step at 120 a second
    static constexpr long kMostAdvanceSteps = 120L * 3600 * 24;  // a day of game time in one call
    void advance(double seconds);                         // ticks until that much host time has passed
    void afterTicks(int ticks, std::function<void()> task);  // run a host task that many ticks from now

    std::unique_ptr<Canvas> drawFrame();                  // one frame through every drawable
    // tick() draws a frame on every tick a subscriber wants one (each `every` ticks, at least 1)
    // and hands it to those that do.
    [[nodiscard]] Subscription subscribeFrames(int every, std::function<void(Canvas&)> receive);
    std::size_t frameSubscribers() const { return frames_.size(); }

    Hooks<void()> afterTick;                              // host work at the end of every tick
    Hooks<void(std::uintptr_t session, const std::string& text)> relay;  // where a companion's outgoing texts go

    Observations observed;                                // what the host saw plugins do
    void noteRegistration(std::uintptr_t session, const std::string& what);  // as "PLUGIN: WHAT ARGUMENTS"

private:
    struct Task { long tick; std::function<void()> run; };
    std::vector<Task> tasks_;
    Hooks<void(Canvas&), int> frames_;                    // tagged with the ticks between frames
};

TRAVENOR_API Game& CurrentGame();   // the game behind every wrapper
TRAVENOR_API void ResetGame();      // a fresh game; every earlier object is gone

}  // namespace travenor::sim
