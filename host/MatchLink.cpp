/*
 * Connects host processes on the loopback address over ENet, so that one process runs the match
 * and the others mirror it. The match host listens and answers each HELLO with WELCOME and the
 * player list. It tells its peers of new players and matches, and after every tick of its game it
 * broadcasts the balls' states as TICK. A joined game starts its own match on MATCH, rebuilds its
 * balls and steps its own game once per TICK, and stops on END or on disconnect. Which role this
 * process plays is read from server_, which is null on the match host; traffic is taken in only by
 * service, which the waiting calls and the match host's afterTick hook drive.
 */
#include "host/MatchLink.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace travenor::host {
namespace {

// Messages, one per packet, all reliable and in order:
//   HELLO name                      joining player to the match host
//   WELCOME yourId\n(id name\n)*    match host's answer: your id and every player
//   PLAYER id name                  another player is in the match
//   MATCH playlistId                the match host started a match
//   TICK n (id x y z vx vy vz pitch yaw roll radius)*n   the match host's balls after a step
//   TEXT text                       a companion's text, from a joined player to the match host
//   TEXT id text                    a companion's text, from the match host to the joined players
//   END                             the match host ended the match
constexpr int kHostId = 1;

// Every function here acts on the game the simulation currently holds, looked up again at each
// call.
sim::Game& TheGame() { return sim::CurrentGame(); }
void Say(const std::string& line) { TheGame().console.log(line); }

// ENet is started on first use, once per process, and shut down at exit; a failed start is
// remembered in the static, so later calls fail at once without trying again.
bool EnetReady() {
    static const bool ready = [] {
        if (enet_initialize() != 0) return false;
        std::atexit(enet_deinitialize);
        return true;
    }();
    return ready;
}

// A player's name travels inside a line: keep it to one printable word.
std::string CleanName(std::string name) {
    // Control characters, space and DEL become underscores, so the name stays one word that splits
    // cleanly in WELCOME and PLAYER; "Red Car" travels as "Red_Car".
    for (char& c : name)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) c = '_';
    // An empty name becomes "Player"; a longer one is cut to its first 32 bytes.
    return name.empty() ? "Player" : name.substr(0, 32);
}

// Splits at the first space: for "TEXT 3 hi there" it returns "TEXT" and leaves "3 hi there" in
// rest; with no space the whole message is the word and rest is empty.
std::string FirstWord(const std::string& message, std::string& rest) {
    auto space = message.find(' ');
    rest = space == std::string::npos ? std::string() : message.substr(space + 1);
    return message.substr(0, space);
}

}  // namespace

MatchLink::MatchLink() : owner_(std::make_unique<sim::Session>("host link")) {}

// Unhooks what hostMatch and join installed in the game before the connections go, so no game
// callback reaches a destroyed link; peers are cut at once, and the flush pushes out what is
// queued before the ENet host is destroyed.
MatchLink::~MatchLink() {
    auto& game = TheGame();
    game.events.dropOwner(owner_->address());
    game.relay = nullptr;
    game.afterTick = nullptr;
    if (host_) {
        for (auto& [peer, id] : peerIds_) enet_peer_disconnect_now(peer, 0);
        if (server_) enet_peer_disconnect_now(server_, 0);
        enet_host_flush(host_);
        enet_host_destroy(host_);
    }
}

// Returns the game's player with that id if there is one, so a WELCOME or PLAYER naming a known id
// adds no second player.
sim::Player& MatchLink::addPlayer(int id, const std::string& name) {
    auto& game = TheGame();
    for (auto& player : game.players)
        if (player->id == id) return *player;
    return game.addPlayer(name, id);
}

bool MatchLink::hostMatch(std::uint16_t port, const std::string& playerName) {
    // host_ is set by either hostMatch or join, so one link object holds one role at a time.
    if (host_) return Say("link: this game is linked already"), false;
    if (!EnetReady()) return Say("link: the network library did not start"), false;
    ENetAddress address{};
    // Listens only on the loopback address, so only processes on this machine can connect; with
    // port 0 the system picks one, and enet_socket_get_address reads back the port actually bound
    // for the message below.
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    // Up to 16 peers, one channel, and no bandwidth limits either way.
    host_ = enet_host_create(&address, 16, 1, 0, 0);
    if (!host_) return Say("link host: cannot listen on 127.0.0.1:" + std::to_string(port)), false;
    ENetAddress bound{};
    enet_socket_get_address(host_->socket, &bound);

    auto& game = TheGame();
    // The match host is always player 1; nextId_ starts at 2 for joiners and bots.
    ownId_ = kHostId;
    players_ = {{kHostId, CleanName(playerName)}};
    // The game's players are replaced by the match host's own player alone.
    game.players.clear();
    addPlayer(kHostId, players_[0].name);
    // From here the game's text relay and per-tick hook run through this link; the destructor
    // clears both.
    game.relay = [this](std::uintptr_t, const std::string& text) { relay(text); };
    game.afterTick = [this] { afterTick(); };
    // Each time the game runs its match-init function, every joined peer is sent the playlist id
    // (0 when there is no server or playlist) so that it starts its own match.
    game.events.hook(owner_->address(), sim::kMatchInitFunction, false, [this](std::string) {
        auto& server = TheGame().server;
        broadcast("MATCH " + std::to_string(server && server->playlist ? server->playlist->id : 0));
    });
    Say("Match hosted on 127.0.0.1:" + std::to_string(bound.port));
    return true;
}

bool MatchLink::join(std::uint16_t port, const std::string& playerName, double timeoutSeconds) {
    if (host_) return Say("link: this game is linked already"), false;
    if (!EnetReady()) return Say("link: the network library did not start"), false;
    // A client ENet host with a single peer slot, for the match host.
    host_ = enet_host_create(nullptr, 1, 1, 0, 0);
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    server_ = host_ ? enet_host_connect(host_, &address, 1, 0) : nullptr;
    if (!server_) return Say("link join: cannot reach 127.0.0.1:" + std::to_string(port)), false;

    // One deadline covers both the connection and the WELCOME, so timeoutSeconds bounds the whole
    // join.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    ENetEvent event;
    bool connected = false;
    // Polls in 20 ms steps; any event other than CONNECT that comes first is dropped.
    while (!connected && std::chrono::steady_clock::now() < deadline)
        if (enet_host_service(host_, &event, 20) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) connected = true;
    if (!connected) return Say("link join: no match host at 127.0.0.1:" + std::to_string(port)), false;

    // Only relay is hooked here: a joined game sends no states after its ticks, because TICK is
    // what steps it.
    TheGame().relay = [this](std::uintptr_t, const std::string& text) { relay(text); };
    send(server_, "HELLO " + CleanName(playerName));
    while (ownId_ == 0 && !ended_ && std::chrono::steady_clock::now() < deadline) service(20);
    if (ownId_ == 0) return Say("link join: the match host did not answer"), false;
    Say("Joined the match at 127.0.0.1:" + std::to_string(port) + " as player " + std::to_string(ownId_));
    return true;
}

bool MatchLink::waitForPlayers(int count, double timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (static_cast<int>(peerIds_.size()) < count && std::chrono::steady_clock::now() < deadline) service(20);
    if (static_cast<int>(peerIds_.size()) < count) return Say("link wait: not enough players joined in time"), false;
    return true;
}

void MatchLink::addBot(const std::string& name) {
    // A bot takes the next id like a joiner but has no peer; peers already joined hear of it now,
    // and later ones find it in their WELCOME.
    Player bot{nextId_++, CleanName(name)};
    players_.push_back(bot);
    addPlayer(bot.id, bot.name);
    broadcast("PLAYER " + std::to_string(bot.id) + " " + bot.name);
}

bool MatchLink::say(const std::string& playerName, const std::string& text) {
    // Looks up by name; with two players of one name, the first in players_ is used.
    auto it = std::find_if(players_.begin(), players_.end(), [&](auto& p) { return p.name == playerName; });
    if (it == players_.end()) return Say("link say: no player " + playerName), false;
    // Sent the way the match host relays a joined player's text, so the peers alone receive it;
    // this game's NETCODE_Message_In is not set.
    broadcast("TEXT " + std::to_string(it->id) + " " + text);
    enet_host_flush(host_);
    return true;
}

bool MatchLink::follow(double timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (!ended_ && std::chrono::steady_clock::now() < deadline) service(10);
    if (!ended_) return Say("link follow: the match host went quiet"), false;
    Say("The match host ended the match");
    return true;
}

void MatchLink::close() {
    // END is flushed before the graceful disconnects so that every client handles it first; then
    // DISCONNECT events empty peerIds_ for up to 500 ms.
    broadcast("END");
    enet_host_flush(host_);
    for (auto& [peer, id] : peerIds_) enet_peer_disconnect_later(peer, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!peerIds_.empty() && std::chrono::steady_clock::now() < deadline) service(20);
    Say("Match closed");
}

// Restarts the pace clock from now with no ticks counted, so turning pacing on after a pause does
// not make the game race to catch up.
void MatchLink::setPace(bool realTime) {
    paced_ = realTime;
    paceStart_ = std::chrono::steady_clock::now();
    paceTicks_ = 0;
}

// -1 for a ball that was not placed by the last TICK applied, and for every ball on the match
// host, where hostIndex_ stays empty.
int MatchLink::hostIndexOf(std::uintptr_t ball) const {
    auto it = hostIndex_.find(ball);
    return it == hostIndex_.end() ? -1 : it->second;
}

void MatchLink::send(ENetPeer* to, const std::string& message) {
    if (!to) return;
    // Every message is reliable on channel 0, so peers get them in order; send flushes at once,
    // while broadcast leaves the flush to its caller.
    enet_peer_send(to, 0, enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(host_);
}

void MatchLink::broadcast(const std::string& message, ENetPeer* except) {
    // Reaches only peers that said HELLO; except keeps a message that echoes one peer's words from
    // going back to that peer.
    for (auto& [peer, id] : peerIds_)
        if (peer != except)
            enet_peer_send(peer, 0, enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE));
}

void MatchLink::service(int timeoutMs) {
    if (!host_) return;
    ENetEvent event;
    int waited = timeoutMs;
    while (enet_host_service(host_, &event, static_cast<enet_uint32>(waited)) > 0) {
        waited = 0;  // after the first event, take only what is already there
        switch (event.type) {
            case ENET_EVENT_TYPE_RECEIVE: {
                // The packet's bytes are copied into a string and the packet is freed before
                // handle runs, so handle works only on the copy.
                std::string message(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength);
                enet_packet_destroy(event.packet);
                handle(event.peer, message);
                break;
            }
            // Losing the match host ends a joined game's play; on the match host a departed peer
            // stops getting broadcasts but stays in players_ and in the game's players.
            case ENET_EVENT_TYPE_DISCONNECT:
                if (event.peer == server_) {
                    server_ = nullptr;
                    ended_ = true;
                } else {
                    peerIds_.erase(event.peer);
                }
                break;
            default:
                break;
        }
        // Once the match has ended, the remaining events are left queued.
        if (ended_) break;
    }
}

void MatchLink::handle(ENetPeer* from, const std::string& message) {
    std::string rest;
    const std::string kind = FirstWord(message, rest);
    auto& game = TheGame();
    // With no match-host peer this game holds the match: it acts on HELLO, and on TEXT from peers
    // that said HELLO, and ignores every other kind.
    if (!server_) {  // this game holds the match
        if (kind == "HELLO") {
            // The joiner's WELCOME lists every player, itself included; the others get one PLAYER
            // line; and if a match is already running, the joiner also gets MATCH so that it
            // starts its own.
            Player joined{nextId_++, CleanName(rest)};
            peerIds_[from] = joined.id;
            players_.push_back(joined);
            addPlayer(joined.id, joined.name);
            std::string welcome = "WELCOME " + std::to_string(joined.id) + "\n";
            for (auto& p : players_) welcome += std::to_string(p.id) + " " + p.name + "\n";
            send(from, welcome);
            broadcast("PLAYER " + std::to_string(joined.id) + " " + joined.name, from);
            if (game.server)
                send(from, "MATCH " + std::to_string(game.server->playlist ? game.server->playlist->id : 0));
            Say("Player " + joined.name + " joined as player " + std::to_string(joined.id));
        } else if (kind == "TEXT" && peerIds_.count(from)) {
            // The text goes to every other peer stamped with the sender's id, and into this game's
            // own NETCODE_Message_In as well.
            const int sender = peerIds_[from];
            broadcast("TEXT " + std::to_string(sender) + " " + rest, from);
            deliver(sender, rest);
        }
        return;
    }
    // The first number is this game's id, then one id and name per line; >> reads across the
    // newlines, and reading stops at the first pair that does not parse.
    if (kind == "WELCOME") {
        std::istringstream lines(rest);
        lines >> ownId_;
        int id;
        std::string name;
        while (lines >> id >> name) addPlayer(id, name);
        // Records which local player stands for the match host.
        for (auto& player : game.players)
            if (player->id == kHostId) game.matchHostPlayer = player->address();
    } else if (kind == "PLAYER") {
        std::istringstream words(rest);
        int id;
        std::string name;
        if (words >> id >> name) addPlayer(id, name);
    } else if (kind == "MATCH") {
        // A joined game starts its own online match with no balls, since balls come only from
        // TICK; the ball maps are emptied so that no id from an earlier match finds a ball. A
        // playlist that is not a number reads as 0.
        sim::MatchOptions options;
        options.online = true;
        options.playlistId = std::atoi(rest.c_str());
        options.balls = 0;
        localBalls_.clear();
        hostIndex_.clear();
        game.startMatch(options);
    } else if (kind == "TICK") {
        // Balls are set first and the game stepped once after, so the joined game runs one tick
        // per TICK received.
        applyBalls(rest);
        game.tick();
    } else if (kind == "TEXT") {
        // From the match host, TEXT carries the sender's id first: "TEXT 3 [x]hi" delivers "[x]hi"
        // as from player 3.
        std::string text;
        const int sender = std::atoi(FirstWord(rest, text).c_str());
        deliver(sender, text);
    } else if (kind == "END") {
        ended_ = true;
    }
}

void MatchLink::relay(const std::string& text) {
    // A joined game sends the bare text and the match host adds its id; the match host stamps its
    // own id and sends it to every peer.
    if (server_) send(server_, "TEXT " + text);
    else if (host_) {
        broadcast("TEXT " + std::to_string(ownId_) + " " + text);
        enet_host_flush(host_);
    }
}

void MatchLink::deliver(int senderId, const std::string& text) {
    auto& game = TheGame();
    sim::CVar* incoming = game.console.findCvar("NETCODE_Message_In");
    // Without that console variable, the text is dropped.
    if (!incoming) return;
    std::uintptr_t sender = 0;
    // The sender is the local player object with that id, or 0 if there is none.
    for (auto& player : game.players)
        if (player->id == senderId) sender = player->address();
    std::string value = text;
    // The sender goes right after the first bracketed part: "[Chat]hello" from an object at
    // address 4660 becomes "[Chat][4660]hello"; text that does not start with '[', or has no ']',
    // passes unchanged.
    const auto close = text.find(']');
    if (!text.empty() && text[0] == '[' && close != std::string::npos)
        value = text.substr(0, close + 1) + "[" + std::to_string(sender) + "]" + text.substr(close + 1);
    game.console.setCvar(*incoming, value);
}

// Builds the TICK body: the count, then for each ball its address as id, location, velocity,
// rotator and radius; %.9g gives enough digits for float values to read back unchanged. Null slots
// are skipped and not counted.
std::string MatchLink::ballStates() const {
    auto& game = TheGame();
    std::string state;
    int count = 0;
    char record[256];
    for (auto& ball : game.server->balls) {
        if (!ball) continue;
        ++count;
        std::snprintf(record, sizeof record, " %llu %.9g %.9g %.9g %.9g %.9g %.9g %d %d %d %.9g",
                      static_cast<unsigned long long>(ball->address()), ball->location.x, ball->location.y,
                      ball->location.z, ball->velocity.x, ball->velocity.y, ball->velocity.z, ball->rotation.pitch,
                      ball->rotation.yaw, ball->rotation.roll, ball->radius);
        state += record;
    }
    return std::to_string(count) + state;
}

// Matches each record to this game's ball by the match host's id through localBalls_. A ball that
// is still found keeps its object; a new id gets a new ball. Parsing stops at the first record
// that does not read.
void MatchLink::applyBalls(const std::string& state) {
    auto& game = TheGame();
    if (!game.server) return;
    std::istringstream in(state);
    int count = 0;
    in >> count;
    // seen becomes the new id map, so ids missing from this TICK are forgotten.
    std::map<std::uintptr_t, std::uintptr_t> seen;
    hostIndex_.clear();
    for (int i = 0; i < count; ++i) {
        unsigned long long id;
        Vector location, velocity;
        Rotator rotation;
        float radius;
        if (!(in >> id >> location.x >> location.y >> location.z >> velocity.x >> velocity.y >> velocity.z >>
              rotation.pitch >> rotation.yaw >> rotation.roll >> radius))
            break;
        sim::Ball* ball = nullptr;
        // sim::Find checks that the stored address still names a ball; if not, a new ball is made
        // in its place.
        if (auto known = localBalls_.find(id); known != localBalls_.end()) ball = sim::Find<sim::Ball>(known->second);
        if (!ball) {
            // A ball new to this game goes to the front of its list: the order is not the match host's.
            auto made = std::make_unique<sim::Ball>();
            ball = made.get();
            game.server->balls.insert(game.server->balls.begin(), std::move(made));
        }
        ball->location = location;
        ball->velocity = velocity;
        ball->rotation = rotation;
        ball->radius = radius;
        seen[id] = ball->address();
        hostIndex_[ball->address()] = i;
    }
    // Every ball this TICK did not place is removed; null slots stay.
    std::erase_if(game.server->balls, [&](auto& b) { return b && !hostIndex_.count(b->address()); });
    localBalls_ = std::move(seen);
    // Set from the count at the head of the message.
    game.server->totalGameBalls = count;
}

// Runs after every tick of the match host's game. It takes in what has arrived without waiting and
// sends new states if a match runs and anyone joined. When paced, it sleeps until paceTicks_ steps
// after paceStart_: the tenth tick after setPace wakes ten steps after it, so a slow tick is
// followed by a shorter sleep, or none.
void MatchLink::afterTick() {
    service(0);
    auto& game = TheGame();
    if (game.server && !peerIds_.empty()) {
        broadcast("TICK " + ballStates());
        enet_host_flush(host_);
    }
    if (paced_) {
        ++paceTicks_;
        std::this_thread::sleep_until(paceStart_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                       std::chrono::duration<double>(paceTicks_ * sim::Game::kStepSeconds)));
    }
}

}  // namespace travenor::host
