// What both roles of the link share: the network endpoint and its one way of sending, the match's
// players as the link knows them, and the way a text from another player reaches this game's
// companion plugin.
#pragma once
#include <enet/enet.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/console/GameConsole.h"
#include "host/link/LinkMessage.h"
#include "sim/Game.h"

namespace travenor::host::link {

inline constexpr std::uint32_t kHostId = 1;   // the match host's own player

[[nodiscard]] bool EnetReady();               // the network library started (once per process)
ENetAddress Loopback(std::uint16_t port);
// Every packet of the link goes this way: whole and in order, or the peer is gone (and the packet
// is released here, since the network library keeps only what it queued).
void SendReliable(ENetPeer* to, const std::string& packet);
// Connection slots of the endpoint that no connection holds, not even one on its way in or out.
[[nodiscard]] std::size_t FreeSlots(const ENetHost& host);
// False, after one line, when a companion's text is longer than the link carries.
[[nodiscard]] bool FitsLink(const std::string& text);

struct LinkEvent {
    enum class Kind { Connected, Received, Disconnected };
    Kind kind;
    ENetPeer* peer;
    std::string packet;                       // what was received
    Farewell farewell = Farewell::Unsaid;     // why the other side disconnected, if it said
};

class LinkConnection {
public:
    LinkConnection() = default;
    ~LinkConnection();                        // what is queued goes out, then the endpoint closes
    LinkConnection(const LinkConnection&) = delete;
    LinkConnection& operator=(const LinkConnection&) = delete;

    // An endpoint with the link's bounds; address null for one that only connects out.
    [[nodiscard]] bool open(const ENetAddress* address, std::size_t peers);
    bool isOpen() const { return endpoint_ != nullptr; }
    ENetHost* endpoint() const { return endpoint_; }
    void flush();
    // Hands each event to `handle`, waiting at most timeoutMs for the first and then taking only what
    // is already there, up to the bound on events per call; `handle` returns false to stop early.
    void service(int timeoutMs, const std::function<bool(const LinkEvent&)>& handle);
    // Called while a new connection request is on its way in and only the slots kept for answering
    // are free, so that one can be let go in time for the request to get a slot of its own.
    void whenCrowded(std::function<void()> makeRoom);
    void crowded();                           // the datagram hook's way in

    void addPlayer(const LinkPlayer& player);                 // into this game's player list
    void removePlayer(std::uint32_t id);                      // one line; gone from this game
    // An incoming text to this game's companion, the sender as that player's object here.
    void deliver(std::uint32_t senderId, const std::string& text);

    std::vector<LinkPlayer> players;
    std::uint32_t ownId = 0;

private:
    ENetHost* endpoint_ = nullptr;
    std::function<void()> makeRoom_;
    bool undelivered_ = false;                // texts are being dropped: said once, until one is taken
};

}  // namespace travenor::host::link
