// The status line along the top of the live window: game time, physics steps and frames a second,
// the state of the match, and the keys that open the key list and the panels.
#pragma once
#include <string>

#include "sim/Game.h"

namespace travenor::host {

struct StatusFigures {
    double stepsPerSecond = 0, framesPerSecond = 0, timeScale = 1;
    bool paused = false;
    std::string camera;
};

std::string MatchState(const sim::Game& game);
void DrawStatusLine(const sim::Game& game, const StatusFigures& figures);

}  // namespace travenor::host
