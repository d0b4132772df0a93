// The console scripts built into the host program.
#pragma once
#include <filesystem>

#include "host/Host.h"

namespace travenor::host {

// An offline team ball match: each team's ball is shot at its own net and sent back out. It is the
// example script itself, taken into the program when it is built.
extern const char* const kOfflineDemoScript;
extern const char* const kOfflineDemoName;              // the script's name in error lines

// A script the command line names: the built-in demo (--demo) or a file (--script). They run in the
// order given.
struct StartupScript {
    bool demo = false;
    std::filesystem::path file;
};

inline bool RunStartupScript(Host& host, const StartupScript& script) {
    return script.demo ? host.runText(kOfflineDemoScript, kOfflineDemoName) : host.runScript(script.file);
}

}  // namespace travenor::host
