// Online play between host processes on this machine. One process holds the match ("link host");
// it simulates the balls and sends their states to the processes that joined ("link join"). Each
// joined game keeps ball objects of its own, with addresses of its own and listed in another order.
// Every game knows every player, and forgets one who leaves. The companions' texts travel over the
// same link: a text a player's companion sends reaches the others' NETCODE_Message_In as
// "[class][sender]text", the sender being that player's replication-info object in the receiving game.
//
// Nothing a peer sends is trusted: every packet is read by host/link/LinkMessage, and a peer whose
// packet does not read is dropped with one console line. What a peer can cost is bounded by the
// online link's section of host/Limits.h.
#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/link/LinkMessage.h"
#include "sim/Game.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace travenor::host {

class MatchLink {
public:
    MatchLink();
    ~MatchLink();
    MatchLink(const MatchLink&) = delete;
    MatchLink& operator=(const MatchLink&) = delete;

    bool hostMatch(std::uint16_t port, const std::string& playerName);  // 0: any free port; says which
    bool join(std::uint16_t port, const std::string& playerName, double timeoutSeconds);
    bool waitForPlayers(int count, double timeoutSeconds);            // match host: until that many joined
    void addBot(const std::string& name);                              // match host: a player without a process
    bool say(const std::string& playerName, const std::string& text);  // match host: a text as that player sends it
    bool follow(double timeoutSeconds);                                // joined: play along until the match host ends
    void close();                                                      // match host: end the match for everyone

    void setPace(bool realTime);                                       // match host: ticks follow the wall clock
    int hostIndexOf(std::uintptr_t ball) const;                        // joined: the match host's list index, or -1
    bool isHost() const { return role_ == Role::Host; }
    bool isJoined() const { return role_ == Role::Joined; }

    std::uint16_t port() const { return port_; }                       // match host: where it listens
    void service(int timeoutMs);                                       // handle what has arrived, waiting at most that long
    int joinedPlayers() const;                                         // match host: players behind a connection

private:
    using Clock = std::chrono::steady_clock;
    enum class Role { None, Host, Joined };

    // What the match host keeps about one connection: bounded, whatever the peer sends.
    struct Peer {
        std::uint32_t playerId = 0;                                    // 0 until it said HELLO
        Clock::time_point connected;
        double textTokens = 0;
        Clock::time_point refilled;
        bool throttled = false;
        bool saidBye = false;
    };

    bool openHost(const void* address, std::size_t peers);
    void handleAsHost(ENetPeer* from, const std::string& packet);
    void handleAsJoined(const std::string& packet);
    void welcome(ENetPeer* from, Peer& peer, const std::string& name);
    void relayFrom(ENetPeer* from, Peer& peer, const std::string& text);
    bool takeTextToken(Peer& peer);
    void drop(ENetPeer* peer, const std::string& why);                 // one line, then the peer is gone
    void forget(ENetPeer* peer);                                       // its player leaves every game
    void reapStalled();                                                // half-open and silent connections
    void leaveMatch(const std::string& line);                          // joined: the link to the match host is over
    void send(ENetPeer* to, const link::ToClient& message);
    void broadcast(const link::ToClient& message, ENetPeer* except = nullptr);
    void relay(const std::string& text);                               // this game's companion sent a text
    void deliver(std::uint32_t senderId, const std::string& text);     // into NETCODE_Message_In here
    void afterTick();                                                  // match host: states out, pacing
    void applyBalls(const link::BallStates& states);                   // joined: the match host's ball states
    void addPlayer(const link::LinkPlayer& player);
    void removePlayer(std::uint32_t id);
    link::BallStates ballStates() const;

    std::unique_ptr<sim::Session> owner_;                              // what the link registers with the game
    Role role_ = Role::None;
    ENetHost* host_ = nullptr;
    ENetPeer* server_ = nullptr;                                       // joined: the match host, while linked
    std::uint16_t port_ = 0;
    std::uint32_t ownId_ = 0;
    std::uint32_t nextId_ = 2;
    std::vector<link::LinkPlayer> players_;
    std::map<ENetPeer*, Peer> peers_;                                  // match host: every connection
    std::map<ENetPeer*, std::pair<std::uint32_t, Clock::time_point>> handshakes_;  // match host: unfinished ones
    std::map<std::uintptr_t, std::uintptr_t> localBalls_;              // joined: host ball id to own ball
    std::map<std::uintptr_t, int> hostIndex_;                          // joined: own ball to host list index
    bool ended_ = false;                                               // joined: the match host said END
    bool dropped_ = false;                                             // joined: the link is gone without END
    bool closing_ = false;
    bool paced_ = false;
    Clock::time_point paceStart_;
    long paceTicks_ = 0;
    sim::Subscription relayed_;                                        // this game's companion's texts
    sim::Subscription ticked_;                                         // match host: afterTick
};

}  // namespace travenor::host
