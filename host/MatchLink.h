// Online play between host processes on this machine. One process holds the match ("link host");
// it simulates the balls and sends their states to the processes that joined ("link join"). Each
// joined game keeps ball objects of its own, with addresses of its own and listed in another order.
// Every game knows every player. The companions' texts travel over the same link: a text a player's
// companion sends reaches the others' NETCODE_Message_In as "[class][sender]text", the sender being
// that player's replication-info object in the receiving game.
#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
    bool isHost() const { return host_ && !server_; }
    bool isJoined() const { return server_ != nullptr; }

private:
    struct Player { int id; std::string name; };

    void service(int timeoutMs);                                       // handle what has arrived
    void handle(ENetPeer* from, const std::string& message);
    void send(ENetPeer* to, const std::string& message);
    void broadcast(const std::string& message, ENetPeer* except = nullptr);
    void relay(const std::string& text);                               // this game's companion sent a text
    void deliver(int senderId, const std::string& text);               // into NETCODE_Message_In here
    void afterTick();                                                  // match host: states out, pacing
    void applyBalls(const std::string& state);                         // joined: the match host's ball states
    sim::Player& addPlayer(int id, const std::string& name);
    std::string ballStates() const;

    std::unique_ptr<sim::Session> owner_;                              // what the link registers with the game
    ENetHost* host_ = nullptr;
    ENetPeer* server_ = nullptr;                                       // joined: the match host
    int ownId_ = 0;
    int nextId_ = 2;
    std::vector<Player> players_;
    std::map<ENetPeer*, int> peerIds_;
    std::map<std::uintptr_t, std::uintptr_t> localBalls_;              // joined: host ball id to own ball
    std::map<std::uintptr_t, int> hostIndex_;                          // joined: own ball to host list index
    bool ended_ = false;
    bool paced_ = false;
    std::chrono::steady_clock::time_point paceStart_;
    long paceTicks_ = 0;
};

}  // namespace travenor::host
