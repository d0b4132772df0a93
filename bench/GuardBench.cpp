// The vehicle-input hook runs for every car on every physics step: its cost with a valid pair.
#include <benchmark/benchmark.h>

#include "plugin/Korvane.h"
#include "plugin/ModuleState.h"
#include "sim/Game.h"

namespace {

struct OfflineMatch {
    std::unique_ptr<travenor::sim::Session> session;
    std::shared_ptr<Korvane> plugin = std::make_shared<Korvane>();

    OfflineMatch() {
        travenor::sim::ResetGame();
        session = std::make_unique<travenor::sim::Session>("Korvane");
        plugin->cvarManager = std::make_shared<CVarManagerWrapper>(session->address());
        plugin->gameWrapper = std::make_shared<GameWrapper>(session->address());
        logCvarManager = plugin->cvarManager;
        travenor::sim::MatchOptions options;
        options.balls = 2;
        travenor::sim::CurrentGame().startMatch(options);
        plugin->SpawnBalls(true);
    }
    ~OfflineMatch() {
        travenor::sim::CurrentGame().events.dropOwner(session->address());
        logCvarManager.reset();
    }
};

void GuardOwnNetsWithValidPair(benchmark::State& state) {
    OfflineMatch match;
    for (auto _ : state) match.plugin->GuardOwnNets();
    state.SetLabel("ns per hook run");
}
BENCHMARK(GuardOwnNetsWithValidPair);

// The same run reached through the host's hook dispatch, as the game calls it.
void VehicleInputHookThroughHost(benchmark::State& state) {
    OfflineMatch match;
    Korvane* plugin = match.plugin.get();
    auto& game = travenor::sim::CurrentGame();
    game.events.hook(match.session->address(), travenor::sim::kVehicleInputFunction, true,
                     [plugin](std::string) { plugin->GuardOwnNets(); });
    for (auto _ : state) game.events.callFunction(travenor::sim::kVehicleInputFunction, nullptr);
}
BENCHMARK(VehicleInputHookThroughHost);

}  // namespace
