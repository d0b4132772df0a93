/*
 * Holds the built-in offline demo as console lines: the companion and Korvane are loaded, a match
 * starts, frames are captured while each ball is shot at its own net, then the balls and Korvane's
 * settings are shown.
 */
#include "host/DemoScripts.h"

namespace travenor::host {

// The raw string opens with a newline, so the script's first line is empty.
const char* const kOfflineDemoScript = R"(
echo === Korvane demo: an offline team ball match ===
plugin load NetcodePlugin
plugin load Korvane
match start balls 1
tick 1
balls
canvas 1280 720
frames 12 demo-frames
echo --- the blue ball is shot at the blue net
camera 0 -1500 700 -2000 -16384 0 90
ball 0 place 0 -3000 92.75
ball 0 launch 0 -3000 0
ball 1 place 600 -2600 92.75
wait 1.2
echo --- the orange ball is shot at the orange net
camera 0 1500 700 -2000 16384 0 90
ball 1 place 0 3000 92.75
ball 1 launch 0 2000 0
ball 0 place -600 2600 92.75
ball 0 launch 0 0 0
wait 1.6
frames off
balls
plugin settings Korvane
echo === demo over ===
)";

}  // namespace travenor::host
