// The one place where Korvane calls this host's own extensions of the SDK (GameWrapper's match
// players, marked as such in travenor/GameWrapper.h). The real host's SDK need not have them: built
// against it, only these functions change, to whatever that SDK offers for the same questions.
#pragma once
#include <cstdint>

#include "travenor/GameWrapper.h"
#include "travenor/PriWrapper.h"

// Is the address the replication-info object of one of the current match's players?
[[nodiscard]] inline bool IsMatchPlayer(const GameWrapper& game, std::uint64_t address) {
    if (address == 0) return false;
    for (const PriWrapper& player : game.GetMatchPlayers())
        if (player.memory_address == address) return true;
    return false;
}

// Is the player the match host's? False when either is unknown.
[[nodiscard]] inline bool IsMatchHostPlayer(const GameWrapper& game, const PriWrapper& player) {
    const PriWrapper matchHost = game.GetMatchHostPlayer();
    return !player.IsNull() && !matchHost.IsNull() && player.memory_address == matchHost.memory_address;
}
