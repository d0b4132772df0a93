// The match host's role of the link: it takes joins, passes every text on, sends the balls' states
// after each tick, and ends the match for everyone.
#include <algorithm>
#include <map>
#include <optional>

#include "host/Limits.h"
#include "host/console/GameClock.h"
#include "host/link/LinkConnection.h"
#include "host/link/MatchLink.h"
#include "sim/Game.h"

namespace travenor::host {
namespace {

using namespace limits;
using namespace link;
using Clock = std::chrono::steady_clock;

std::string Where(const ENetPeer* peer) {
    char ip[64] = "?";
    enet_address_get_host_ip(&peer->address, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(peer->address.port);
}

bool Handshaking(const ENetPeer& peer) {
    return peer.state == ENET_PEER_STATE_CONNECTING || peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT ||
           peer.state == ENET_PEER_STATE_CONNECTION_PENDING || peer.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
}

double SecondsSince(Clock::time_point then) { return std::chrono::duration<double>(Clock::now() - then).count(); }

int PlaylistOf(const sim::Game& game) { return game.server && game.server->playlist ? game.server->playlist->id : 0; }

class EnetMatchHost final : public MatchHost {
public:
    EnetMatchHost() : owner_(std::make_unique<sim::Session>("host link")) {}
    ~EnetMatchHost() override;

    [[nodiscard]] bool open(std::uint16_t port, const std::string& playerName);

    std::uint16_t port() const override { return port_; }
    void service(int timeoutMs) override;
    int joinedPlayers() const override;
    bool waitForPlayers(int count, double timeoutSeconds) override;
    void addBot(const std::string& name) override;
    bool say(const std::string& playerName, const std::string& text) override;
    void close() override;
    void setPace(bool realTime) override;

private:
    // What the match host keeps about one connection: bounded, whatever the peer sends.
    struct Peer {
        std::uint32_t playerId = 0;                                    // 0 until it said HELLO
        double textTokens = 0;
        Clock::time_point refilled;
        bool throttled = false;                                        // texts dropped, line said
        bool saidBye = false;
    };
    // A connection slot not held by a player: a handshake, a connection yet to say HELLO, or one on
    // its way out. Known by its connection's id, since the network library reuses slots.
    struct Stranger {
        enet_uint32 connectId = 0;
        Clock::time_point since;                                       // first seen
    };

    void connected(ENetPeer* peer);
    void handle(ENetPeer* from, const std::string& packet);
    void welcome(ENetPeer* from, Peer& peer, const std::string& name);
    void relayFrom(ENetPeer* from, Peer& peer, const std::string& text);
    bool takeTextToken(Peer& peer);
    void drop(ENetPeer* peer, const std::string& why);                 // one line, then the peer is gone
    void forget(ENetPeer* peer);                                       // its player leaves every game
    void noteStrangers();
    void reapStalled();                                                // half-open and silent connections
    bool makeRoom();                                                   // all slots taken, a newcomer asks
    std::size_t takenSlots() const;
    void sayCrowded();
    void send(ENetPeer* to, const ToClient& message);
    void broadcast(const ToClient& message, ENetPeer* except = nullptr);
    void relay(const std::string& text);                               // this game's companion sent a text
    void afterTick();                                                  // states out, then pacing
    void keepPace();
    BallStates ballStates() const;

    std::unique_ptr<sim::Session> owner_;                              // what the link registers with the game
    LinkConnection link_;
    std::uint16_t port_ = 0;
    std::uint32_t nextId_ = 2;
    std::map<ENetPeer*, Peer> peers_;                                  // every connection
    std::map<ENetPeer*, Stranger> strangers_;                          // the other slots taken
    bool crowded_ = false;                                             // giving places away, line said
    bool closing_ = false;

    // Pacing: ticks follow the wall clock.
    std::optional<GameClock> pace_;                      // while paced

    // Last, so that they go first: nothing reaches a link that is being taken apart.
    sim::Subscription relayed_;                          // this game's companion's outgoing texts
    sim::Subscription ticked_;                           // after every tick: states out, pacing
};

EnetMatchHost::~EnetMatchHost() {
    auto& game = TheGame();
    game.events.dropOwner(owner_->address());
    for (auto& [peer, state] : peers_) enet_peer_disconnect_now(peer, 0);
}

bool EnetMatchHost::open(std::uint16_t port, const std::string& playerName) {
    if (!EnetReady()) return Say("link: the network library did not start"), false;
    const ENetAddress address = Loopback(port);
    if (!link_.open(&address, kMaxLinkPeers + kLinkAnswerSlots)) return Say("link host: cannot listen on 127.0.0.1:" + std::to_string(port)), false;
    ENetAddress bound{};
    enet_socket_get_address(link_.endpoint()->socket, &bound);
    port_ = bound.port;
    link_.whenCrowded([this] { makeRoom(); });

    auto& game = TheGame();
    link_.ownId = kHostId;
    link_.players = {{kHostId, LinkName(playerName)}};
    game.players.clear();
    link_.addPlayer(link_.players[0]);
    relayed_ = game.relay.subscribe([this](std::uintptr_t, const std::string& text) { relay(text); });
    ticked_ = game.afterTick.subscribe([this] { afterTick(); });
    game.events.hook(owner_->address(), sim::kMatchInitFunction, false,
                     [this](std::string) { broadcast(MatchStarted{PlaylistOf(TheGame())}); });
    Say("Match hosted on 127.0.0.1:" + std::to_string(port_));
    return true;
}

int EnetMatchHost::joinedPlayers() const {
    return static_cast<int>(std::count_if(peers_.begin(), peers_.end(), [](auto& p) { return p.second.playerId != 0; }));
}

bool EnetMatchHost::waitForPlayers(int count, double timeoutSeconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (joinedPlayers() < count && Clock::now() < deadline) service(20);
    if (joinedPlayers() < count) return Say("link wait: not enough players joined in time"), false;
    return true;
}

void EnetMatchHost::addBot(const std::string& name) {
    if (static_cast<int>(link_.players.size()) >= kMaxLinkPlayers) return Say("link bot: the match is full");
    LinkPlayer bot{nextId_++, LinkName(name)};
    link_.players.push_back(bot);
    link_.addPlayer(bot);
    broadcast(PlayerJoined{bot});
    Say("link bot: " + bot.name + " joined the match");
}

bool EnetMatchHost::say(const std::string& playerName, const std::string& text) {
    auto& players = link_.players;
    auto it = std::find_if(players.begin(), players.end(), [&](auto& p) { return p.name == playerName; });
    if (it == players.end()) return Say("link say: no player " + playerName), false;
    if (text.size() > kMaxLinkTextBytes) return Say("link say: the text is longer than the link carries"), false;
    broadcast(Text{it->id, text});
    link_.flush();
    return true;
}

void EnetMatchHost::close() {
    // Every client hears the end, however far behind it is, before the match host lets go: each
    // confirms with BYE or leaves, and only a client that does neither in time is given up on.
    closing_ = true;
    broadcast(MatchEnded{});
    link_.flush();
    auto waiting = [this] {
        return std::count_if(peers_.begin(), peers_.end(),
                             [](auto& p) { return p.second.playerId != 0 && !p.second.saidBye; });
    };
    const auto deadline = Clock::now() + std::chrono::duration<double>(kLinkEndSeconds);
    while (waiting() > 0 && Clock::now() < deadline) service(20);
    if (const auto silent = waiting(); silent > 0)
        Say("link close: " + std::to_string(silent) + " player(s) did not confirm the end in time");
    for (auto& [peer, state] : peers_) enet_peer_disconnect_later(peer, 0);
    const auto gone = Clock::now() + std::chrono::duration<double>(kLinkGoodbyeSeconds);
    while (!peers_.empty() && Clock::now() < gone) service(20);
    Say("Match closed");
}

void EnetMatchHost::send(ENetPeer* to, const ToClient& message) {
    SendReliable(to, Write(message));
    link_.flush();
}

void EnetMatchHost::broadcast(const ToClient& message, ENetPeer* except) {
    const std::string packet = Write(message);
    for (auto& [peer, state] : peers_)
        if (peer != except && state.playerId != 0) SendReliable(peer, packet);
}

void EnetMatchHost::service(int timeoutMs) {
    if (!link_.isOpen()) return;
    reapStalled();
    link_.service(timeoutMs, [this](const LinkEvent& event) {
        switch (event.kind) {
            case LinkEvent::Kind::Connected: connected(event.peer); break;
            case LinkEvent::Kind::Received: handle(event.peer, event.packet); break;
            case LinkEvent::Kind::Disconnected: forget(event.peer); break;
        }
        return true;
    });
}

void EnetMatchHost::connected(ENetPeer* peer) {
    // A newcomer that got in through a slot kept for answering, with no place to be made for it,
    // is told that the match host is busy, so that it can ask again.
    if (takenSlots() > kMaxLinkPeers && !makeRoom()) {
        sayCrowded();
        strangers_.erase(peer);
        enet_peer_disconnect_now(peer, static_cast<enet_uint32>(Farewell::Busy));
        return;
    }
    // A player that vanishes is noticed in seconds, not the library's half minute.
    enet_peer_timeout(peer, kLinkTimeoutRetries, static_cast<enet_uint32>(kLinkSilenceSeconds * 1000),
                      static_cast<enet_uint32>(kLinkSilenceSeconds * 2000));
    peers_[peer] = Peer{0, kLinkTextBurst, Clock::now()};
}

void EnetMatchHost::noteStrangers() {
    ENetHost* endpoint = link_.endpoint();
    const auto now = Clock::now();
    for (std::size_t i = 0; i < endpoint->peerCount; ++i) {
        ENetPeer* peer = &endpoint->peers[i];
        const auto known = peers_.find(peer);
        if (peer->state == ENET_PEER_STATE_DISCONNECTED || (known != peers_.end() && known->second.playerId != 0)) {
            strangers_.erase(peer);
            continue;
        }
        auto [seen, fresh] = strangers_.try_emplace(peer, Stranger{peer->connectID, now});
        if (!fresh && seen->second.connectId != peer->connectID) seen->second = {peer->connectID, now};
    }
}

void EnetMatchHost::reapStalled() {
    // A connection slot held by a handshake that never finishes is a slot no one else can join
    // through: each gets a short time, and a shorter one when the slots run low.
    noteStrangers();
    const bool low = takenSlots() * 4 >= kMaxLinkPeers * 3;
    if (!low) crowded_ = false;
    const double allowed = low ? kLinkBusyHandshakeSeconds : kLinkHandshakeSeconds;
    std::vector<ENetPeer*> silent;
    for (auto stranger = strangers_.begin(); stranger != strangers_.end();) {
        ENetPeer* peer = stranger->first;
        const double age = SecondsSince(stranger->second.since);
        if (Handshaking(*peer) && age > allowed) {
            enet_peer_reset(peer);
            stranger = strangers_.erase(stranger);
            continue;
        }
        if (peers_.count(peer) && age > kLinkHelloSeconds) silent.push_back(peer);
        ++stranger;
    }
    for (ENetPeer* peer : silent) drop(peer, "it never said who it is");
}

void EnetMatchHost::sayCrowded() {
    // Once per spell: a flood of connections must not become a flood of lines.
    if (!crowded_) Say("link: every connection slot is taken; connections that have not said HELLO make room, oldest first");
    crowded_ = true;
}

std::size_t EnetMatchHost::takenSlots() const {
    return link_.endpoint()->peerCount - FreeSlots(*link_.endpoint());
}

bool EnetMatchHost::makeRoom() {
    // The newcomer gets the place of a connection that has not said HELLO, the oldest first; one
    // just made keeps its place for a moment, the time an honest game takes to say who it is, so
    // that a flood of requests cannot push every newcomer out before its HELLO. The one let go is
    // not told: a process that reopens whatever is closed on it learns of it only by its own
    // timeout, and cannot churn the slots as fast as it likes.
    noteStrangers();
    ENetPeer* oldest = nullptr;
    Clock::time_point since{};
    for (auto& [peer, stranger] : strangers_)
        if (SecondsSince(stranger.since) >= kLinkStrangerGraceSeconds && (!oldest || stranger.since < since))
            oldest = peer, since = stranger.since;
    if (!oldest) return false;
    sayCrowded();
    strangers_.erase(oldest);
    forget(oldest);
    enet_peer_reset(oldest);
    return true;
}

void EnetMatchHost::drop(ENetPeer* peer, const std::string& why) {
    Say("link: dropped the peer at " + Where(peer) + ": " + why);
    forget(peer);
    enet_peer_disconnect_now(peer, 0);
}

void EnetMatchHost::forget(ENetPeer* peer) {
    auto known = peers_.find(peer);
    if (known == peers_.end()) return;
    const std::uint32_t id = known->second.playerId;
    peers_.erase(known);
    if (id == 0) return;
    link_.removePlayer(id);
    broadcast(PlayerLeft{id});  // while closing too: the others still list the player until they leave
}

void EnetMatchHost::handle(ENetPeer* from, const std::string& packet) {
    auto known = peers_.find(from);
    if (known == peers_.end()) return;  // dropped already; what it still had on the way is void
    Peer& peer = known->second;
    auto parsed = ParseToHost(packet);
    if (!parsed.ok()) return drop(from, parsed.error());
    const ToHost& message = parsed.message();
    if (auto* hello = std::get_if<Hello>(&message)) {
        if (peer.playerId != 0) return drop(from, "HELLO a second time");
        welcome(from, peer, hello->name);
    } else if (auto* text = std::get_if<Text>(&message)) {
        if (peer.playerId == 0) return drop(from, "TEXT before HELLO");
        if (!closing_) relayFrom(from, peer, text->text);
    } else if (std::holds_alternative<Bye>(message)) {
        peer.saidBye = true;
    }
}

void EnetMatchHost::welcome(ENetPeer* from, Peer& peer, const std::string& name) {
    if (closing_ || static_cast<int>(link_.players.size()) >= kMaxLinkPlayers) {
        Say("link: refused " + name + ": the match is full");
        send(from, MatchFull{});
        peers_.erase(from);
        enet_peer_disconnect_later(from, 0);
        return;
    }
    LinkPlayer joined{nextId_++, name};
    peer.playerId = joined.id;
    link_.players.push_back(joined);
    link_.addPlayer(joined);
    send(from, Welcome{joined.id, link_.players});
    broadcast(PlayerJoined{joined}, from);
    if (TheGame().server) send(from, MatchStarted{PlaylistOf(TheGame())});
    Say("Player " + joined.name + " joined as player " + std::to_string(joined.id));
}

bool EnetMatchHost::takeTextToken(Peer& peer) {
    const auto now = Clock::now();
    peer.textTokens = std::min(kLinkTextBurst, peer.textTokens + SecondsSince(peer.refilled) * kLinkTextsPerSecond);
    peer.refilled = now;
    // A burst of dropped texts ends once the peer has slowed down long enough to have its whole
    // allowance back; until then it is not told about again.
    if (peer.textTokens >= kLinkTextBurst) peer.throttled = false;
    if (peer.textTokens < 1) return false;
    peer.textTokens -= 1;
    return true;
}

void EnetMatchHost::relayFrom(ENetPeer* from, Peer& peer, const std::string& text) {
    if (!takeTextToken(peer)) {
        if (!peer.throttled) Say("link: player " + std::to_string(peer.playerId) + " sends texts too fast; dropping them");
        peer.throttled = true;
        return;
    }
    broadcast(Text{peer.playerId, text}, from);
    link_.deliver(peer.playerId, text);
}

void EnetMatchHost::relay(const std::string& text) {
    if (!FitsLink(text)) return;
    broadcast(Text{link_.ownId, text});
    link_.flush();
}

BallStates EnetMatchHost::ballStates() const {
    BallStates states;
    for (auto& ball : TheGame().server->balls) {
        if (!ball) continue;
        if (static_cast<int>(states.balls.size()) == kMaxLinkBalls) break;  // the rest stay the match host's own
        LinkBall state{ball->address(), ball->location, ball->velocity, ball->rotation, ball->radius};
        // A ball the link cannot carry (not finite, far off) is not shown to the clients, rather than
        // have every client refuse the whole state.
        if (Carriable(state)) states.balls.push_back(state);
    }
    return states;
}

void EnetMatchHost::afterTick() {
    service(0);
    if (TheGame().server && !closing_ && joinedPlayers() > 0) {
        broadcast(ballStates());
        link_.flush();
    }
    keepPace();
}

void EnetMatchHost::setPace(bool realTime) {
    pace_.reset();
    if (realTime) pace_.emplace(TheGame().ticks);
}

void EnetMatchHost::keepPace() {
    if (pace_) pace_->sleepUntilDue(TheGame().ticks);
}

}  // namespace

std::unique_ptr<MatchHost> HostMatch(std::uint16_t port, const std::string& playerName) {
    auto made = std::make_unique<EnetMatchHost>();
    if (!made->open(port, playerName)) return nullptr;
    return made;
}

}  // namespace travenor::host
