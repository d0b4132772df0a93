// The client side of the ball assignment exchange with any text from any sender: the first byte
// picks the sender (the match host's player, another player, or no one), the rest is the text.
// Whatever arrives, the pair is either untouched or the game's two balls, and a failure clears the
// pending mark.
#include <cstdint>
#include <string>

#include "netcode/NetcodeManager.h"
#include "plugin/Korvane.h"
#include "sim/Game.h"
#include "tests/support/DirectKorvane.h"
#include "tests/support/SimulatedMatch.h"

namespace {

struct Rig {
    testing_support::DirectKorvane korvane;
    std::shared_ptr<Korvane> plugin = korvane.plugin;

    Rig() {
        auto& game = travenor::sim::CurrentGame();
        testing_support::StartMatch(2, true, 24);
        game.matchHostPlayer = game.players[0]->address();
        game.server->balls[0]->location = {-300, 200, 93};
        game.server->balls[1]->location = {450, -700, 93};
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig rig;
    if (size == 0) return 0;
    auto& game = travenor::sim::CurrentGame();
    const std::uintptr_t senders[3] = {game.players[0]->address(), game.players[1]->address(), 0};
    const std::uintptr_t first = game.server->balls[0]->address(), second = game.server->balls[1]->address();
    Korvane& k = *rig.plugin;
    k.blueBall = 11, k.orangeBall = 22, k.ballRequestPending = true;

    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool fromHost = data[0] % 3 == 0;
    k.OnNetcodeMessage(text, PriWrapper(senders[data[0] % 3]));

    const bool untouched = k.blueBall == 11 && k.orangeBall == 22;
    const bool assigned = (k.blueBall == first && k.orangeBall == second) || (k.blueBall == second && k.orangeBall == first);
    if (!untouched && !assigned) __builtin_trap();
    if (!fromHost && (!untouched || !k.ballRequestPending)) __builtin_trap();  // others change nothing
    if (fromHost && k.ballRequestPending) __builtin_trap();                    // every answer is handled
    game.console.history.clear();
    return 0;
}
