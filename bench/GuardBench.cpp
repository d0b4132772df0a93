// The vehicle-input hook runs for every car on every physics step: its cost with a valid pair.
#include <benchmark/benchmark.h>

#include "plugin/Korvane.h"
#include "sim/Game.h"
#include "tests/support/DirectKorvane.h"
#include "tests/support/SimulatedMatch.h"

namespace {

struct OfflineMatch {
    struct FreshGame {
        FreshGame() { travenor::sim::ResetGame(); }
    } fresh;
    testing_support::DirectKorvane korvane;
    std::shared_ptr<Korvane> plugin = korvane.plugin;

    OfflineMatch() {
        testing_support::StartMatch(2);
        plugin->SpawnBalls(true);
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
    game.events.hook(match.korvane.session->address(), travenor::sim::kVehicleInputFunction, true,
                     [plugin](std::string) { plugin->GuardOwnNets(); });
    for (auto _ : state) game.events.callFunction(travenor::sim::kVehicleInputFunction, nullptr);
}
BENCHMARK(VehicleInputHookThroughHost);

}  // namespace
