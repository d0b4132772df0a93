/*
 * Runs the online link over ENet on the loopback address, in one of two roles. As match host,
 * hostMatch listens, and each connection is kept in peers_ until its HELLO makes it a player.
 * service is the one pump: it reads events and hands packets to handleAsHost. afterTick calls
 * service each simulation tick, then broadcasts ball states and can sleep to keep wall-clock pace.
 * As a joined game, join connects, sends HELLO and pumps until a Welcome sets ownId_;
 * handleAsJoined then mirrors players, match starts, ball states and the end into the local game.
 * Companion texts leave through relay and arrive through deliver; close ends the match before the
 * destructor lets go of the peers.
 */
#include "host/link/MatchLink.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "host/Limits.h"

namespace travenor::host {
namespace {

using namespace limits;
using link::LinkPlayer;

// The match host's own player id; an ownId_ of 0 means this game has not yet been given one.
constexpr std::uint32_t kHostId = 1;

sim::Game& TheGame() { return sim::CurrentGame(); }
void Say(const std::string& line) { TheGame().console.log(line); }

// Starts ENet once per process through a function-local static and caches the result, so a failed
// start is not retried. enet_deinitialize is registered with atexit only when the start succeeded.
bool EnetReady() {
    static const bool ready = [] {
        if (enet_initialize() != 0) return false;
        std::atexit(enet_deinitialize);
        return true;
    }();
    return ready;
}

// Formats a peer as ip:port for console lines.
std::string Where(const ENetPeer* peer) {
    char ip[64] = "?";
    enet_address_get_host_ip(&peer->address, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(peer->address.port);
}

// The states between the start of a connection and its completion; reapStalled uses them to find
// slots held by handshakes that never finish.
bool Handshaking(const ENetPeer& peer) {
    return peer.state == ENET_PEER_STATE_CONNECTING || peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT ||
           peer.state == ENET_PEER_STATE_CONNECTION_PENDING || peer.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
}

double SecondsSince(std::chrono::steady_clock::time_point then) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - then).count();
}

ENetAddress Loopback(std::uint16_t port) {
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    return address;
}

}  // namespace

// owner_'s address keys this link's event hooks, so the destructor can remove all of them at once.
MatchLink::MatchLink() : owner_(std::make_unique<sim::Session>("host link")) {}

// The hooks are dropped first, so a match-init callback can never reach a link that is going away.
// A joined game then leaves gracefully, waiting up to 500 ms for the host's DISCONNECT and forcing
// it after that. A match host disconnects its peers at once, then flushes and destroys the ENet
// host.
MatchLink::~MatchLink() {
    auto& game = TheGame();
    game.events.dropOwner(owner_->address());
    if (!host_) return;
    if (server_) {
        // Leave after what is queued, so that a BYE still on its way is not lost to the goodbye.
        enet_peer_disconnect_later(server_, 0);
        ENetEvent event;
        const auto deadline = Clock::now() + std::chrono::milliseconds(500);
        while (server_ && Clock::now() < deadline && enet_host_service(host_, &event, 10) >= 0) {
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) server_ = nullptr;
            // Reset so that a pass that yields no event is never read as the last event again.
            event.type = ENET_EVENT_TYPE_NONE;
        }
        if (server_) enet_peer_disconnect_now(server_, 0);
    }
    for (auto& [peer, state] : peers_) enet_peer_disconnect_now(peer, 0);
    enet_host_flush(host_);
    enet_host_destroy(host_);
}

// Opens one channel with no bandwidth limits. With a null address the host only connects out and
// does not listen on a chosen port. The packet and waiting-data caps bound what one peer can make
// this process hold.
bool MatchLink::openHost(const void* address, std::size_t peers) {
    host_ = enet_host_create(static_cast<const ENetAddress*>(address), peers, 1, 0, 0);
    if (!host_) return false;
    host_->maximumPacketSize = kMaxLinkPacketBytes;
    host_->maximumWaitingData = kMaxLinkWaitingBytes;
    return true;
}

// Adds the player to the game only when no game player has that id yet, so a repeated announcement
// never makes a second player. players_ is left to the caller.
void MatchLink::addPlayer(const LinkPlayer& player) {
    auto& game = TheGame();
    for (auto& known : game.players)
        if (known->id == static_cast<int>(player.id)) return;
    game.addPlayer(player.name, static_cast<int>(player.id));
}

// Acts only for ids in players_, so the game removes a player at most once; an unknown or already
// removed id does nothing.
void MatchLink::removePlayer(std::uint32_t id) {
    auto gone = std::find_if(players_.begin(), players_.end(), [id](auto& p) { return p.id == id; });
    if (gone == players_.end()) return;
    Say("Player " + gone->name + " left");
    players_.erase(gone);
    TheGame().removePlayer(static_cast<int>(id));
}

bool MatchLink::hostMatch(std::uint16_t port, const std::string& playerName) {
    // The comma operator writes the console line and then returns false.
    if (host_) return Say("link: this game is linked already"), false;
    if (!EnetReady()) return Say("link: the network library did not start"), false;
    const ENetAddress address = Loopback(port);
    if (!openHost(&address, kMaxLinkPeers)) return Say("link host: cannot listen on 127.0.0.1:" + std::to_string(port)), false;
    ENetAddress bound{};
    enet_socket_get_address(host_->socket, &bound);
    port_ = bound.port;
    role_ = Role::Host;

    auto& game = TheGame();
    ownId_ = kHostId;
    players_ = {{kHostId, link::LinkName(playerName)}};
    game.players.clear();
    addPlayer(players_[0]);
    // The match host is driven from the game's tick through afterTick; a joined game subscribes
    // only to the relay.
    relayed_ = game.relay.subscribe([this](std::uintptr_t, const std::string& text) { relay(text); });
    ticked_ = game.afterTick.subscribe([this] { afterTick(); });
    // When the game starts a match, every welcomed peer is told which playlist to start, or 0 when
    // none is running.
    game.events.hook(owner_->address(), sim::kMatchInitFunction, false, [this](std::string) {
        auto& server = TheGame().server;
        broadcast(link::MatchStarted{server && server->playlist ? server->playlist->id : 0});
    });
    Say("Match hosted on 127.0.0.1:" + std::to_string(port_));
    return true;
}

// The connect phase and the HELLO/Welcome phase share one deadline, so a 5 s timeout covers both
// together.
bool MatchLink::join(std::uint16_t port, const std::string& playerName, double timeoutSeconds) {
    if (host_) return Say("link: this game is linked already"), false;
    if (!EnetReady()) return Say("link: the network library did not start"), false;
    const ENetAddress address = Loopback(port);
    // openHost is asked for one peer slot, the one connection to the match host.
    server_ = openHost(nullptr, 1) ? enet_host_connect(host_, &address, 1, 0) : nullptr;
    if (!server_) return Say("link join: cannot reach 127.0.0.1:" + std::to_string(port)), false;

    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    ENetEvent event;
    bool connected = false;
    while (!connected && Clock::now() < deadline)
        if (enet_host_service(host_, &event, 20) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) connected = true;
    if (!connected) return Say("link join: no match host at 127.0.0.1:" + std::to_string(port)), false;

    role_ = Role::Joined;
    port_ = port;
    relayed_ = TheGame().relay.subscribe([this](std::uintptr_t, const std::string& text) { relay(text); });
    const std::string hello = link::Write(link::Hello{link::LinkName(playerName)});
    enet_peer_send(server_, 0, enet_packet_create(hello.data(), hello.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(host_);
    while (ownId_ == 0 && !ended_ && !dropped_ && Clock::now() < deadline) service(20);
    if (ownId_ == 0) {
        if (!dropped_) Say("link join: the match host did not answer");
        return false;
    }
    Say("Joined the match at 127.0.0.1:" + std::to_string(port) + " as player " + std::to_string(ownId_));
    return true;
}

// Counts only peers that were welcomed; connections still before HELLO and bots do not count.
int MatchLink::joinedPlayers() const {
    return static_cast<int>(std::count_if(peers_.begin(), peers_.end(), [](auto& p) { return p.second.playerId != 0; }));
}

bool MatchLink::waitForPlayers(int count, double timeoutSeconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (joinedPlayers() < count && Clock::now() < deadline) service(20);
    if (joinedPlayers() < count) return Say("link wait: not enough players joined in time"), false;
    return true;
}

// A bot takes an id and a place in players_ but has no peer, so no one waits for its BYE and no
// rate limit applies to it. The cap counts every player, the host included.
void MatchLink::addBot(const std::string& name) {
    if (static_cast<int>(players_.size()) >= kMaxLinkPlayers) return Say("link bot: the match is full");
    LinkPlayer bot{nextId_++, link::LinkName(name)};
    players_.push_back(bot);
    addPlayer(bot);
    broadcast(link::PlayerJoined{bot});
}

// Any listed player (host, bot or joined) can be named. The text goes to every welcomed peer with
// that player's id as sender, but it is not delivered in this game.
bool MatchLink::say(const std::string& playerName, const std::string& text) {
    auto it = std::find_if(players_.begin(), players_.end(), [&](auto& p) { return p.name == playerName; });
    if (it == players_.end()) return Say("link say: no player " + playerName), false;
    if (text.size() > kMaxLinkTextBytes) return Say("link say: the text is longer than the link carries"), false;
    broadcast(link::Text{it->id, text});
    enet_host_flush(host_);
    return true;
}

// Returns true only when the match host really ended the match; a drop or a timeout returns false
// with its own line.
bool MatchLink::follow(double timeoutSeconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (!ended_ && !dropped_ && Clock::now() < deadline) service(10);
    if (ended_) return Say("The match host ended the match"), true;
    if (dropped_) return Say("link follow: the link to the match host dropped before the match ended"), false;
    return Say("link follow: the match host went quiet"), false;
}

void MatchLink::close() {
    // Every client hears the end, however far behind it is, before the match host lets go: each
    // confirms with BYE or leaves, and only a client that does neither in time is given up on.
    closing_ = true;
    // closing_ is set first, so welcome refuses new HELLOs, incoming texts are not relayed, and
    // forget stops announcing PlayerLeft while shutting down.
    broadcast(link::MatchEnded{});
    enet_host_flush(host_);
    // Counts welcomed peers that have not yet sent BYE; connections that never said HELLO are not
    // waited for.
    auto waiting = [this] {
        return std::count_if(peers_.begin(), peers_.end(),
                             [](auto& p) { return p.second.playerId != 0 && !p.second.saidBye; });
    };
    const auto deadline = Clock::now() + std::chrono::duration<double>(kLinkEndSeconds);
    while (waiting() > 0 && Clock::now() < deadline) service(20);
    if (const auto silent = waiting(); silent > 0)
        Say("link close: " + std::to_string(silent) + " player(s) did not confirm the end in time");
    // disconnect_later lets queued packets go first. The peers leave peers_ as their DISCONNECT
    // events reach forget, which the 500 ms loop waits for.
    for (auto& [peer, state] : peers_) enet_peer_disconnect_later(peer, 0);
    const auto gone = Clock::now() + std::chrono::milliseconds(500);
    while (!peers_.empty() && Clock::now() < gone) service(20);
    Say("Match closed");
}

// Restarts the schedule so that tick n is due at paceStart_ plus n times kStepSeconds.
void MatchLink::setPace(bool realTime) {
    paced_ = realTime;
    paceStart_ = Clock::now();
    paceTicks_ = 0;
}

// Keyed by this game's ball address; -1 for a ball the last BallStates did not carry.
int MatchLink::hostIndexOf(std::uintptr_t ball) const {
    auto it = hostIndex_.find(ball);
    return it == hostIndex_.end() ? -1 : it->second;
}

// Flushes at once. broadcast only queues packets, and its callers flush when they need to.
void MatchLink::send(ENetPeer* to, const link::ToClient& message) {
    const std::string packet = link::Write(message);
    enet_peer_send(to, 0, enet_packet_create(packet.data(), packet.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(host_);
}

// Sends only to welcomed peers; except skips the peer a message came from.
void MatchLink::broadcast(const link::ToClient& message, ENetPeer* except) {
    const std::string packet = link::Write(message);
    for (auto& [peer, state] : peers_)
        if (peer != except && state.playerId != 0)
            enet_peer_send(peer, 0, enet_packet_create(packet.data(), packet.size(), ENET_PACKET_FLAG_RELIABLE));
}

// The match host reaps stalled handshakes before reading. At most kLinkEventsPerService events are
// handled per call, so a flood of packets cannot hold up a tick.
void MatchLink::service(int timeoutMs) {
    if (!host_) return;
    if (isHost()) reapStalled();
    ENetEvent event;
    int waited = std::max(timeoutMs, 0);
    for (int events = 0; events < kLinkEventsPerService && enet_host_service(host_, &event, static_cast<enet_uint32>(waited)) > 0;
         ++events) {
        // Only the first read may block for timeoutMs.
        waited = 0;  // after the first event, take only what is already there
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                if (isHost()) {
                    handshakes_.erase(event.peer);
                    // A player that vanishes is noticed in seconds, not the library's half minute.
                    enet_peer_timeout(event.peer, 32, static_cast<enet_uint32>(kLinkSilenceSeconds * 1000),
                                      static_cast<enet_uint32>(kLinkSilenceSeconds * 2000));
                    // playerId 0 marks a connection that has not said HELLO; reapStalled drops it
                    // after kLinkHelloSeconds. The text bucket starts full.
                    peers_[event.peer] = Peer{0, Clock::now(), kLinkTextBurst, Clock::now()};
                }
                break;
            case ENET_EVENT_TYPE_RECEIVE: {
                // The bytes are copied before the packet is destroyed, so the handlers never read
                // ENet's buffer.
                std::string packet(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength);
                enet_packet_destroy(event.packet);
                if (isHost()) handleAsHost(event.peer, packet);
                else if (event.peer == server_) handleAsJoined(packet);
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT:
                // Losing the match host after MatchEnded is the normal end; before that, it is a
                // drop that ends follow and join with failure.
                if (event.peer == server_) {
                    server_ = nullptr;
                    if (!ended_) dropped_ = true;
                } else {
                    forget(event.peer);
                }
                break;
            default:
                break;
        }
        // A joined game stops reading once its link is over, so join and follow return without
        // handling the events still queued.
        if (isJoined() && (ended_ || dropped_)) break;
    }
}

void MatchLink::reapStalled() {
    // A connection slot held by a handshake that never finishes is a slot no one else can join
    // through: each gets a short time, and a shorter one when the slots run low.
    const auto now = Clock::now();
    std::size_t busy = 0;
    for (std::size_t i = 0; i < host_->peerCount; ++i)
        if (host_->peers[i].state != ENET_PEER_STATE_DISCONNECTED) ++busy;
    // The busy allowance applies once at least three quarters of the slots are in use; for
    // example, 12 of 16.
    const double allowed = busy * 4 >= kMaxLinkPeers * 3 ? kLinkBusyHandshakeSeconds : kLinkHandshakeSeconds;
    for (std::size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer* peer = &host_->peers[i];
        if (!Handshaking(*peer)) {
            handshakes_.erase(peer);
            continue;
        }
        // Records when each slot's handshake was first seen. A changed connectID means the slot
        // now holds a new handshake, so its clock starts over.
        auto [seen, fresh] = handshakes_.try_emplace(peer, peer->connectID, now);
        if (!fresh && seen->second.first != peer->connectID) seen->second = {peer->connectID, now};
        if (SecondsSince(seen->second.second) > allowed) {
            // The reset frees the slot without telling the other side.
            enet_peer_reset(peer);
            handshakes_.erase(seen);
        }
    }
    // The peers are collected first, because drop erases from peers_ through forget and must not
    // do so while peers_ is being iterated.
    std::vector<ENetPeer*> silent;
    for (auto& [peer, state] : peers_)
        if (state.playerId == 0 && SecondsSince(state.connected) > kLinkHelloSeconds) silent.push_back(peer);
    for (ENetPeer* peer : silent) drop(peer, "it never said who it is");
}

// The record is forgotten before the disconnect, so packets from this peer that are still arriving
// find no record in handleAsHost and are ignored.
void MatchLink::drop(ENetPeer* peer, const std::string& why) {
    Say("link: dropped the peer at " + Where(peer) + ": " + why);
    forget(peer);
    enet_peer_disconnect_now(peer, 0);
}

// A connection that never said HELLO leaves no trace in the game. A player is removed and, unless
// the match is closing, announced as gone to the others.
void MatchLink::forget(ENetPeer* peer) {
    auto known = peers_.find(peer);
    if (known == peers_.end()) return;
    const std::uint32_t id = known->second.playerId;
    peers_.erase(known);
    if (id == 0) return;
    removePlayer(id);
    if (!closing_) broadcast(link::PlayerLeft{id});
}

// Any malformed packet, a second HELLO, or TEXT before HELLO drops the peer. BYE only marks the
// peer, for close to count.
void MatchLink::handleAsHost(ENetPeer* from, const std::string& packet) {
    auto known = peers_.find(from);
    if (known == peers_.end()) return;  // dropped already; what it still had on the way is void
    Peer& peer = known->second;
    auto parsed = link::ParseToHost(packet);
    if (!parsed.ok()) return drop(from, parsed.error());
    const link::ToHost& message = parsed.message();
    if (auto* hello = std::get_if<link::Hello>(&message)) {
        if (peer.playerId != 0) return drop(from, "HELLO a second time");
        welcome(from, peer, hello->name);
    } else if (auto* text = std::get_if<link::Text>(&message)) {
        if (peer.playerId == 0) return drop(from, "TEXT before HELLO");
        if (!closing_) relayFrom(from, peer, text->text);
    } else if (std::holds_alternative<link::Bye>(message)) {
        peer.saidBye = true;
    }
}

void MatchLink::welcome(ENetPeer* from, Peer& peer, const std::string& name) {
    // A refused peer gets MatchFull. Its record is erased before disconnect_later, so its later
    // DISCONNECT event in forget finds nothing to remove or announce.
    if (closing_ || static_cast<int>(players_.size()) >= kMaxLinkPlayers) {
        Say("link: refused " + name + ": the match is full");
        send(from, link::MatchFull{});
        peers_.erase(from);
        enet_peer_disconnect_later(from, 0);
        return;
    }
    LinkPlayer joined{nextId_++, name};
    peer.playerId = joined.id;
    players_.push_back(joined);
    addPlayer(joined);
    // Welcome carries the full player list, the newcomer included. The others hear only of the
    // newcomer.
    send(from, link::Welcome{joined.id, players_});
    broadcast(link::PlayerJoined{joined}, from);
    auto& game = TheGame();
    // When a match is already running, the newcomer is also told to start it, after the Welcome.
    if (game.server) send(from, link::MatchStarted{game.server->playlist ? game.server->playlist->id : 0});
    Say("Player " + joined.name + " joined as player " + std::to_string(joined.id));
}

// A token bucket that refills at kLinkTextsPerSecond up to kLinkTextBurst. For example, at 2 per
// second a peer with 0.5 tokens has 1.0 after 0.25 s, sends, and is left with 0.
bool MatchLink::takeTextToken(Peer& peer) {
    const auto now = Clock::now();
    peer.textTokens = std::min(kLinkTextBurst, peer.textTokens + SecondsSince(peer.refilled) * kLinkTextsPerSecond);
    peer.refilled = now;
    if (peer.textTokens < 1) return false;
    peer.textTokens -= 1;
    return true;
}

// throttled limits the console line to one for each run of dropped texts. A text that passes goes
// to the other peers and is delivered here as the sender's.
void MatchLink::relayFrom(ENetPeer* from, Peer& peer, const std::string& text) {
    if (!takeTextToken(peer)) {
        if (!peer.throttled) Say("link: player " + std::to_string(peer.playerId) + " sends texts too fast; dropping them");
        peer.throttled = true;
        return;
    }
    peer.throttled = false;
    broadcast(link::Text{peer.playerId, text}, from);
    deliver(peer.playerId, text);
}

// Setting dropped_ ends the join and follow loops with failure; the disconnect is immediate.
void MatchLink::leaveMatch(const std::string& line) {
    Say(line);
    dropped_ = true;
    if (server_) enet_peer_disconnect_now(server_, 0);
    server_ = nullptr;
}

void MatchLink::handleAsJoined(const std::string& packet) {
    auto parsed = link::ParseToClient(packet);
    if (!parsed.ok()) return leaveMatch("link: the match host sent a malformed message (" + parsed.error() + "); left the match");
    const link::ToClient& message = parsed.message();
    auto& game = TheGame();
    // The match host's player, id 1, is recorded by its address in this game.
    if (auto* welcome = std::get_if<link::Welcome>(&message)) {
        if (ownId_ != 0) return leaveMatch("link: the match host welcomed this game twice; left the match");
        ownId_ = welcome->yourId;
        players_ = welcome->players;
        for (auto& player : players_) addPlayer(player);
        for (auto& player : game.players)
            if (player->id == static_cast<int>(kHostId)) game.matchHostPlayer = player->address();
    } else if (auto* joined = std::get_if<link::PlayerJoined>(&message)) {
        // A player already known is ignored; a new one past the player cap means the host broke
        // the rules, so this game leaves.
        if (std::none_of(players_.begin(), players_.end(), [&](auto& p) { return p.id == joined->player.id; })) {
            if (static_cast<int>(players_.size()) >= kMaxLinkPlayers)
                return leaveMatch("link: the match host announced more players than a match holds; left the match");
            players_.push_back(joined->player);
            addPlayer(joined->player);
        }
    } else if (auto* left = std::get_if<link::PlayerLeft>(&message)) {
        removePlayer(left->id);
    } else if (std::holds_alternative<link::MatchFull>(message)) {
        leaveMatch("link join: the match is full");
    } else if (auto* started = std::get_if<link::MatchStarted>(&message)) {
        sim::MatchOptions options;
        options.online = true;
        options.playlistId = started->playlistId;
        // No balls are made locally; every ball comes from the host's states, so the old mapping
        // is cleared.
        options.balls = 0;
        localBalls_.clear();
        hostIndex_.clear();
        game.startMatch(options);
    } else if (auto* states = std::get_if<link::BallStates>(&message)) {
        // Each state received moves the local game one tick, so a joined game ticks at the match
        // host's pace.
        applyBalls(*states);
        game.tick();
    } else if (auto* text = std::get_if<link::Text>(&message)) {
        deliver(text->senderId, text->text);
    } else if (std::holds_alternative<link::MatchEnded>(message)) {
        // BYE answers the end so the match host's close stops waiting for this game.
        ended_ = true;
        const std::string bye = link::Write(link::Bye{});
        enet_peer_send(server_, 0, enet_packet_create(bye.data(), bye.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host_);
    }
}

// A joined game sends sender 0, because the match host stamps the peer's own id in relayFrom; the
// match host broadcasts with its own id.
void MatchLink::relay(const std::string& text) {
    if (text.size() > kMaxLinkTextBytes) return Say("link: a companion text too long for the link was not sent");
    if (isJoined() && server_) {
        const std::string packet = link::Write(link::ToHost{link::Text{0, text}});
        enet_peer_send(server_, 0, enet_packet_create(packet.data(), packet.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host_);
    } else if (isHost()) {
        broadcast(link::Text{ownId_, text});
        enet_host_flush(host_);
    }
}

// Writes the text to the NETCODE_Message_In console variable, or does nothing when there is none.
// A text that starts with a bracketed tag gets the sender's local address inserted after the tag,
// for example "[chat]hi" from address 1234 becomes "[chat][1234]hi". An unknown sender gives 0,
// and a text without a leading tag passes unchanged.
void MatchLink::deliver(std::uint32_t senderId, const std::string& text) {
    auto& game = TheGame();
    sim::CVar* incoming = game.console.findCvar("NETCODE_Message_In");
    if (!incoming) return;
    std::uintptr_t sender = 0;
    for (auto& player : game.players)
        if (player->id == static_cast<int>(senderId)) sender = player->address();
    std::string value = text;
    const auto close = text.find(']');
    if (!text.empty() && text[0] == '[' && close != std::string::npos)
        value = text.substr(0, close + 1) + "[" + std::to_string(sender) + "]" + text.substr(close + 1);
    game.console.setCvar(*incoming, value);
}

// Each ball's id is its address in the match host's game; null entries are skipped.
link::BallStates MatchLink::ballStates() const {
    link::BallStates states;
    for (auto& ball : TheGame().server->balls) {
        if (!ball) continue;
        if (static_cast<int>(states.balls.size()) == kMaxLinkBalls) break;  // the rest stay the match host's own
        link::LinkBall state{ball->address(), ball->location, ball->velocity, ball->rotation, ball->radius};
        // A ball the link cannot carry (not finite, far off) is not shown to the clients, rather than
        // have every client refuse the whole state.
        if (link::Carriable(state)) states.balls.push_back(state);
    }
    return states;
}

// Ties each host id to a local ball through localBalls_, and sim::Find confirms the ball still
// exists. A ball not listed in this state is removed, and null entries are kept. hostIndex_ maps
// each local address to the ball's index in the host's list.
void MatchLink::applyBalls(const link::BallStates& states) {
    auto& game = TheGame();
    if (!game.server) return;
    std::map<std::uintptr_t, std::uintptr_t> seen;
    hostIndex_.clear();
    for (std::size_t i = 0; i < states.balls.size(); ++i) {
        const link::LinkBall& state = states.balls[i];
        sim::Ball* ball = nullptr;
        if (auto known = localBalls_.find(state.id); known != localBalls_.end()) ball = sim::Find<sim::Ball>(known->second);
        if (!ball) {
            // A ball new to this game goes to the front of its list: the order is not the match host's.
            auto made = std::make_unique<sim::Ball>();
            ball = made.get();
            game.server->balls.insert(game.server->balls.begin(), std::move(made));
        }
        ball->location = state.location;
        ball->velocity = state.velocity;
        ball->rotation = state.rotation;
        ball->radius = state.radius;
        seen[state.id] = ball->address();
        hostIndex_[ball->address()] = static_cast<int>(i);
    }
    std::erase_if(game.server->balls, [&](auto& b) { return b && !hostIndex_.count(b->address()); });
    localBalls_ = std::move(seen);
    // totalGameBalls follows the count that was carried, not the host's full list.
    game.server->totalGameBalls = static_cast<int>(states.balls.size());
}

// Pumps without waiting. Ball states go out only while a match runs, the match is not closing and
// someone has joined.
void MatchLink::afterTick() {
    service(0);
    auto& game = TheGame();
    if (game.server && !closing_ && joinedPlayers() > 0) {
        broadcast(ballStates());
        enet_host_flush(host_);
    }
    if (paced_) {
        ++paceTicks_;
        // sleep_until aims at an absolute time, so time spent ticking counts toward the step. A
        // game that falls behind does not sleep until it catches up.
        std::this_thread::sleep_until(paceStart_ + std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::duration<double>(paceTicks_ * sim::Game::kStepSeconds)));
    }
}

}  // namespace travenor::host
