// A stand-in extension of this host, NOT part of the real host's SDK (and so not in "travenor/Sdk.h"):
// how a companion plugin hands a text to the host, which sends it to the other players' games of an
// online match. The real host offers its companion plugins a transport of its own; ours is this.
// A plugin written for the real host never includes this header.
#pragma once
#include <cstdint>
#include <string>

#include "travenor/Export.h"

class TRAVENOR_API PlayerRelayWrapper {
public:
    explicit PlayerRelayWrapper(std::uintptr_t session = 0) noexcept : session(session) {}

    std::uintptr_t session;                        // the plugin session that sends

    // Hands the text to the host's link; false when the game is not linked or the session is gone.
    bool send(const std::string& text) const;
};
