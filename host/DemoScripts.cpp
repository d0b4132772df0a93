#include "host/DemoScripts.h"

namespace travenor::host {

const char* const kOfflineDemoScript = R"(
echo === Korvane demo: an offline team ball match ===
plugin load NetcodePlugin
plugin load Korvane
match start balls 1
tick 1
balls
echo --- the blue ball is shot at the blue net
ball 0 place 0 -3000 92.75
ball 0 launch 0 -3000 0
wait 1.2
echo --- the orange ball is shot at the orange net
ball 1 place 0 3000 92.75
ball 1 launch 0 2000 0
wait 1.6
balls
plugin settings Korvane
echo === demo over ===
)";

}  // namespace travenor::host
