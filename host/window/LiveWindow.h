// travenor-host --window: the match played in real time in a window, with the host's panels.
#pragma once
#include <string>
#include <vector>

#include "host/DemoScripts.h"
#include "host/Host.h"

namespace travenor::host {

inline constexpr int kWindowWidth = 1280, kWindowHeight = 720;

// Plays the scripts live in the order given, then keeps the window open
// until it is closed or the console says "quit". Returns the program's exit status: non-zero when a
// script file cannot be run (refused before the window opens), no window can be opened (one line on
// standard error says why) or a line of the scripts failed.
int RunLiveWindow(Host& host, const std::vector<StartupScript>& scripts);

}  // namespace travenor::host
