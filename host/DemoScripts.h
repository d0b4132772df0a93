// The console scripts built into the host program.
#pragma once

namespace travenor::host {

// An offline team ball match: each team's ball is shot at its own net and sent back out. It is the
// example script itself, taken into the program when it is built.
extern const char* const kOfflineDemoScript;
extern const char* const kOfflineDemoName;              // the script's name in error lines

}  // namespace travenor::host
