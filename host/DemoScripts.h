// The console scripts built into the host program.
#pragma once

namespace travenor::host {

// An offline team ball match: each team's ball is shot at its own net and sent back out.
extern const char* const kOfflineDemoScript;

}  // namespace travenor::host
