// A client's role of the link: it plays along with the match host, takes the balls' states it is
// sent, and leaves a match host that lies.
#include <algorithm>
#include <chrono>
#include <map>

#include "host/Limits.h"
#include "host/link/LinkConnection.h"
#include "host/link/MatchLink.h"
#include "sim/Game.h"

namespace travenor::host {
namespace {

using namespace limits;
using namespace link;
using Clock = std::chrono::steady_clock;

// Joins a match host on this machine, then follows it: each TICK moves this game's balls to the
// host's states and advances one tick. Two maps tie the host's ball ids to this game's own balls,
// and this game's balls to their place in the host's last list. The ended_ and dropped_ flags end
// every wait in join, follow and service.
class EnetMatchClient final : public MatchClient {
public:
    ~EnetMatchClient() override;

    // Returns true only once a WELCOME has given this game a nonzero player id; on false the
    // reason has already been said.
    [[nodiscard]] bool join(std::uint16_t port, const std::string& playerName, double timeoutSeconds);

    // Returns true only if END arrives before the timeout.
    bool follow(double timeoutSeconds) override;
    // Gives -1 for a ball that was not in the last state received.
    int hostIndexOf(std::uintptr_t ball) const override;

private:
    void service(int timeoutMs);
    void handle(const std::string& packet);
    void leaveMatch(const std::string& line);                          // the link to the match host is over
    void lost(Farewell farewell);                                      // the match host is gone
    void sendToHost(const ToHost& message);
    void relay(const std::string& text);                               // this game's companion sent a text
    void applyBalls(const BallStates& states);

    LinkConnection link_;
    ENetPeer* server_ = nullptr;                                       // the match host, while linked
    // Rebuilt on every state received, from the balls in that state alone.
    std::map<std::uintptr_t, std::uintptr_t> localBalls_;              // host ball id to own ball
    std::map<std::uintptr_t, int> hostIndex_;                          // own ball to host list index
    bool ended_ = false;                                               // the match host said END
    bool dropped_ = false;                                             // the link is gone without END
    Farewell farewell_ = Farewell::Unsaid;                             // why, if the match host said
    sim::Subscription relayed_;                                        // this game's companion's outgoing texts; last, so it goes first
};

// Does nothing if the match host is already gone.
EnetMatchClient::~EnetMatchClient() {
    if (!server_) return;
    // Leave after what is queued, so that a BYE still on its way is not lost to the goodbye.
    enet_peer_disconnect_later(server_, 0);
    ENetEvent event;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(kLinkGoodbyeSeconds));
    // Waits until the match host confirms the disconnect, the goodbye time runs out, or servicing
    // fails. Packets still arriving are destroyed unread.
    while (server_ && Clock::now() < deadline && enet_host_service(link_.endpoint(), &event, 10) >= 0) {
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        if (event.type == ENET_EVENT_TYPE_DISCONNECT) server_ = nullptr;
        event.type = ENET_EVENT_TYPE_NONE;
    }
    // A goodbye that was not confirmed in time is cut off at once.
    if (server_) enet_peer_disconnect_now(server_, 0);
}

bool EnetMatchClient::join(std::uint16_t port, const std::string& playerName, double timeoutSeconds) {
    if (!EnetReady()) return Say("link: the network library did not start"), false;
    const std::string where = "127.0.0.1:" + std::to_string(port);
    if (!link_.open(nullptr, 1)) return Say("link join: cannot reach " + where), false;
    const ENetAddress address = Loopback(port);
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(timeoutSeconds));
    // A match host with every slot taken lets a connection go before its HELLO and says it was
    // busy: that is asked again until the time is up. Anything else ends the join.
    bool busy = false, answered = false;
    // The flags are reset on each attempt, so a busy refusal on the last try does not end this
    // one.
    while (Clock::now() < deadline) {
        dropped_ = false;
        farewell_ = Farewell::Unsaid;
        // One channel, and no data with the connect.
        server_ = enet_host_connect(link_.endpoint(), &address, 1, 0);
        if (!server_) return Say("link join: cannot reach " + where), false;
        bool connected = false;
        // lost() sets dropped_ on a disconnect, so a refusal during the handshake stops the wait
        // early.
        while (!connected && !dropped_ && Clock::now() < deadline)
            link_.service(20, [&](const LinkEvent& event) {
                if (event.kind == LinkEvent::Kind::Connected) connected = true;
                if (event.kind == LinkEvent::Kind::Disconnected) lost(event.farewell);
                return !connected && !dropped_;
            });
        if (connected) {
            answered = true;
            relayed_ = TheGame().relay.subscribe([this](std::uintptr_t, const std::string& text) { relay(text); });
            sendToHost(Hello{LinkName(playerName)});
            while (link_.ownId == 0 && !ended_ && !dropped_ && Clock::now() < deadline) service(20);
            if (link_.ownId != 0) {
                Say("Joined the match at " + where + " as player " + std::to_string(link_.ownId));
                return true;
            }
            // leaveMatch (FULL, a malformed message) sets dropped_ but leaves the farewell Unsaid.
            // The line explaining the refusal has already been said, so nothing is added here.
            if (dropped_ && farewell_ != Farewell::Busy) return false;  // refused, or let go without a reason
            // An END before any WELCOME means there is no match to join.
            if (ended_) break;
        }
        // Remembered across attempts, so the final line still blames a busy host even if a later
        // try only timed out.
        busy = busy || farewell_ == Farewell::Busy;
    }
    // Busy wins over "did not answer", which wins over "no match host".
    if (busy) return Say("link join: the match host at " + where + " is busy: no connection slot came free in time"), false;
    if (answered) return Say("link join: the match host did not answer"), false;
    return Say("link join: no match host at " + where), false;
}

// A disconnect after END does not count as a drop, so follow still reports that the match ended.
void EnetMatchClient::lost(Farewell farewell) {
    server_ = nullptr;
    farewell_ = farewell;
    if (!ended_) dropped_ = true;
}

bool EnetMatchClient::follow(double timeoutSeconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (!ended_ && !dropped_ && Clock::now() < deadline) service(10);
    if (ended_) return Say("The match host ended the match"), true;
    if (dropped_) return Say("link follow: the link to the match host dropped before the match ended"), false;
    return Say("link follow: the match host went quiet"), false;
}

int EnetMatchClient::hostIndexOf(std::uintptr_t ball) const {
    auto it = hostIndex_.find(ball);
    return it == hostIndex_.end() ? -1 : it->second;
}

// Events from any peer other than the match host are ignored. Returning false stops this pass once
// the match has ended or the link is gone.
void EnetMatchClient::service(int timeoutMs) {
    link_.service(timeoutMs, [this](const LinkEvent& event) {
        if (event.kind == LinkEvent::Kind::Received && event.peer == server_) {
            handle(event.packet);
        } else if (event.kind == LinkEvent::Kind::Disconnected && event.peer == server_) {
            lost(event.farewell);
        }
        return !ended_ && !dropped_;
    });
}

void EnetMatchClient::sendToHost(const ToHost& message) {
    // Flushed so that the message leaves now instead of waiting for the next service pass.
    SendReliable(server_, Write(message));
    link_.flush();
}

// Clearing server_ stops relay and the destructor from sending anything more.
void EnetMatchClient::leaveMatch(const std::string& line) {
    Say(line);
    dropped_ = true;
    if (server_) enet_peer_disconnect_now(server_, 0);
    server_ = nullptr;
}

void EnetMatchClient::handle(const std::string& packet) {
    auto parsed = ParseToClient(packet);
    // Any unreadable packet ends the link; nothing from it is applied.
    if (!parsed.ok()) return leaveMatch("link: the match host sent a malformed message (" + parsed.error() + "); left the match");
    const ToClient& message = parsed.message();
    auto& game = TheGame();
    auto& players = link_.players;
    if (auto* welcome = std::get_if<Welcome>(&message)) {
        if (link_.ownId != 0) return leaveMatch("link: the match host welcomed this game twice; left the match");
        link_.ownId = welcome->yourId;
        players = welcome->players;
        for (auto& player : players) link_.addPlayer(player);
        // The game's player whose id is the host's id is recorded as the match host's player.
        for (auto& player : game.players)
            if (player->id == static_cast<int>(kHostId)) game.matchHostPlayer = player->address();
    } else if (auto* joined = std::get_if<PlayerJoined>(&message)) {
        // A PLAYER for an id already listed is ignored. New ids are capped at kMaxLinkPlayers, and
        // going over that cap ends the link.
        if (std::none_of(players.begin(), players.end(), [&](auto& p) { return p.id == joined->player.id; })) {
            if (static_cast<int>(players.size()) >= kMaxLinkPlayers)
                return leaveMatch("link: the match host announced more players than a match holds; left the match");
            players.push_back(joined->player);
            link_.addPlayer(joined->player);
        }
    } else if (auto* left = std::get_if<PlayerLeft>(&message)) {
        link_.removePlayer(left->id);
    } else if (std::holds_alternative<MatchFull>(message)) {
        // Sets dropped_, which makes join return false without trying again.
        leaveMatch("link join: the match is full");
    } else if (auto* started = std::get_if<MatchStarted>(&message)) {
        sim::MatchOptions options;
        options.online = true;
        options.playlistId = started->playlistId;
        // The match starts with no balls of its own; every ball comes from the TICK states.
        options.balls = 0;
        // Ball ids from an earlier match must not match balls in this one.
        localBalls_.clear();
        hostIndex_.clear();
        game.startMatch(options);
    } else if (auto* states = std::get_if<BallStates>(&message)) {
        // Exactly one local tick per TICK packet, so this game moves at the host's pace.
        applyBalls(*states);
        game.tick();
    } else if (auto* text = std::get_if<Text>(&message)) {
        link_.deliver(text->senderId, text->text);
    } else if (std::holds_alternative<MatchEnded>(message)) {
        ended_ = true;
        // The BYE confirms the end; the match host's close waits for it.
        sendToHost(Bye{});
    }
}

void EnetMatchClient::relay(const std::string& text) {
    // Texts the link cannot carry, or texts sent while unlinked, are dropped silently.
    if (!FitsLink(text) || !server_) return;
    sendToHost(Text{0, text});
}

void EnetMatchClient::applyBalls(const BallStates& states) {
    auto& game = TheGame();
    // A state that arrives before MATCH has no ball list to go into, so it is ignored.
    if (!game.server) return;
    std::map<std::uintptr_t, std::uintptr_t> seen;
    hostIndex_.clear();
    for (std::size_t i = 0; i < states.balls.size(); ++i) {
        const LinkBall& state = states.balls[i];
        sim::Ball* ball = nullptr;
        // The known ball is looked up by its address; if that ball is gone, a new one is made in
        // its place.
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
        // For example, a state with host balls 7 and 9 maps 7 and 9 to their local addresses and
        // gives them host indexes 0 and 1.
        seen[state.id] = ball->address();
        hostIndex_[ball->address()] = static_cast<int>(i);
    }
    // Any ball not in this state is removed, whether it was dropped by the host or made by this
    // game itself.
    std::erase_if(game.server->balls, [&](auto& b) { return b && !hostIndex_.count(b->address()); });
    localBalls_ = std::move(seen);
    // The total counts the balls in the state, even if some slots in the game's list are null.
    game.server->totalGameBalls = static_cast<int>(states.balls.size());
}

}  // namespace

// On failure the client is destroyed here and nullptr is returned; its destructor still says
// goodbye to a connected host.
std::unique_ptr<MatchClient> JoinMatch(std::uint16_t port, const std::string& playerName, double timeoutSeconds) {
    auto made = std::make_unique<EnetMatchClient>();
    if (!made->join(port, playerName, timeoutSeconds)) return nullptr;
    return made;
}

}  // namespace travenor::host
