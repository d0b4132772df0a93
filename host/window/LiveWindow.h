// travenor-host --window: the match played in real time in a window, with the host's panels.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "host/Host.h"

namespace travenor::host {

inline constexpr int kWindowWidth = 1280, kWindowHeight = 720;

// Plays builtInScript and then each script file live, then keeps the window open until it is closed
// or the console says "quit". Returns the program's exit status: non-zero when no window can be
// opened (one line on standard error says why) or a script cannot be read.
int RunLiveWindow(Host& host, const std::string& builtInScript, const std::vector<std::string>& scriptFiles);

}  // namespace travenor::host
