// A stand-in extension of this host, NOT part of the real host's SDK (and so not in "travenor/Sdk.h"):
// how a companion plugin and the host pass texts between the players' games of an online match,
// both ways. The real host offers its companion plugins a transport of its own; ours is this.
// A plugin written for the real host never includes this header.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "travenor/Export.h"
#include "travenor/PriWrapper.h"

class TRAVENOR_API PlayerRelayWrapper {
public:
    // A text another player sent: that player's replication-info object in this game (null when the
    // sender is not a player here) and the text exactly as it was sent. Untrusted either way.
    using Receiver = std::function<void(PriWrapper sender, const std::string& text)>;

    explicit PlayerRelayWrapper(std::uintptr_t session = 0) noexcept : session(session) {}

    std::uintptr_t session;                        // the plugin session that sends and receives

    // Hands the text to the host's link; false when the game is not linked or the session is gone.
    bool send(const std::string& text) const;
    // From now on, every text the link brings into this game goes to the receiver, until the
    // session unloads. False when the session is gone or the receiver is empty.
    bool onReceive(Receiver receiver) const;
};
