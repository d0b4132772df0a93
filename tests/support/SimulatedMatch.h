// A new match in the current simulated game, as the tests, benchmarks and fuzzers start one.
#pragma once
#include "sim/Game.h"

namespace testing_support {

inline travenor::sim::Server& StartMatch(int balls, bool online = false, int playlist = 0) {
    travenor::sim::MatchOptions options;
    options.balls = balls;
    options.online = online;
    options.playlistId = playlist;
    return travenor::sim::CurrentGame().startMatch(options);
}

}  // namespace testing_support
