// The one simulated game of the host process, and the one way host code writes a line on its
// console (a plugin's lines carry its tag; the host's go through here).
#pragma once
#include <string>

#include "sim/Game.h"

namespace travenor::host {

inline sim::Game& TheGame() { return sim::CurrentGame(); }

inline void Say(const std::string& line) { TheGame().console.log(line); }  // one host line on the console

}  // namespace travenor::host
