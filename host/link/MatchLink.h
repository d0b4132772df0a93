// Online play between host processes on this machine. One process holds the match (the match host,
// "link host"); it simulates the balls and sends their states to the processes that joined ("link
// join"), its clients. Each client keeps ball objects of its own, with addresses of its own and
// listed in another order. Every game knows every player, and forgets one who leaves. The
// companions' texts travel over the same link: a text a player's companion sends reaches the other
// games' companions, with the sender as that player's replication-info object in the receiving game.
//
// Nothing a peer sends is trusted: every packet is read by host/link/LinkMessage, and a peer whose
// packet does not read is dropped with one console line. What a peer can cost is bounded by the
// online link's section of host/Limits.h.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace travenor::host {

class MatchHost;
class MatchClient;

// The link in whichever role this game took; the Host keeps it while the game is linked.
class MatchLink {
public:
    virtual ~MatchLink() = default;
    virtual MatchHost* asMatchHost() { return nullptr; }
    virtual MatchClient* asClient() { return nullptr; }
};

class MatchHost : public MatchLink {
public:
    MatchHost* asMatchHost() override { return this; }

    virtual std::uint16_t port() const = 0;                                       // where it listens
    virtual void service(int timeoutMs) = 0;         // handle what has arrived, waiting at most that long
    virtual int joinedPlayers() const = 0;                                        // players behind a connection
    [[nodiscard]] virtual bool waitForPlayers(int count, double timeoutSeconds) = 0;  // until that many joined
    virtual void addBot(const std::string& name) = 0;                             // a player without a process
    [[nodiscard]] virtual bool say(const std::string& playerName, const std::string& text) = 0;  // as that player sends it
    virtual void close() = 0;                                                     // end the match for everyone
    virtual void setPace(bool realTime) = 0;                                      // ticks follow the wall clock
};

class MatchClient : public MatchLink {
public:
    MatchClient* asClient() override { return this; }

    [[nodiscard]] virtual bool follow(double timeoutSeconds) = 0;  // play along until the match host ends
    virtual int hostIndexOf(std::uintptr_t ball) const = 0;        // the match host's list index, or -1
};

// Each opens the link in its role (port 0: any free port, which the match host says), or writes why
// not and gives null.
[[nodiscard]] std::unique_ptr<MatchHost> HostMatch(std::uint16_t port, const std::string& playerName);
[[nodiscard]] std::unique_ptr<MatchClient> JoinMatch(std::uint16_t port, const std::string& playerName,
                                                     double timeoutSeconds);

}  // namespace travenor::host
