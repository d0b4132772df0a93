// The messages of the online link, one per packet, as text: how each is written, and how a packet
// from a peer is read without trusting any part of it. A packet that does not read as exactly one
// well-formed message of the direction it travels is refused with the reason.
//
//   to the match host:   HELLO name | TEXT text | BYE
//   to a joined game:    WELCOME yourId count (id name)*count | PLAYER id name | LEFT id | FULL
//                        | MATCH playlistId | TICK count (ball)*count | TEXT senderId text | END
//   ball:                id x y z vx vy vz pitch yaw roll radius
//
// A match host that lets a connection go before it said HELLO says why in the disconnect itself
// (there is no message to carry it yet): see Farewell.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "travenor/ValueTypes.h"

namespace travenor::host::link {

struct LinkPlayer {
    std::uint32_t id = 0;
    std::string name;
    bool operator==(const LinkPlayer&) const = default;
};

struct LinkBall {
    std::uint64_t id = 0;  // the match host's own name for the ball
    Vector location, velocity;
    Rotator rotation;
    float radius = 0;
};

struct Hello { std::string name; };
struct Bye {};
struct Welcome { std::uint32_t yourId = 0; std::vector<LinkPlayer> players; };
struct PlayerJoined { LinkPlayer player; };
struct PlayerLeft { std::uint32_t id = 0; };
struct MatchFull {};
struct MatchStarted { int playlistId = 0; };
struct BallStates { std::vector<LinkBall> balls; };
struct Text { std::uint32_t senderId = 0; std::string text; };  // senderId 0: towards the match host
struct MatchEnded {};

using ToHost = std::variant<Hello, Text, Bye>;
using ToClient = std::variant<Welcome, PlayerJoined, PlayerLeft, MatchFull, MatchStarted, BallStates, Text, MatchEnded>;

// Either the message or why the packet was refused.
template <typename Message>
struct Parsed {
    std::variant<Message, std::string> value;
    bool ok() const { return value.index() == 0; }
    const Message& message() const { return std::get<0>(value); }
    const std::string& error() const { return std::get<1>(value); }
};

Parsed<ToHost> ParseToHost(std::string_view packet);
Parsed<ToClient> ParseToClient(std::string_view packet);

std::string Write(const ToHost& message);
std::string Write(const ToClient& message);

// The reason a match host gives with a disconnect, as the network library carries it.
enum class Farewell : std::uint32_t {
    Unsaid = 0,
    Busy = 1,  // every connection slot was taken: this one gave its place to a newer one before its HELLO
};

// Whether a ball's state is one the link carries: finite, within bounds, with a positive radius.
bool Carriable(const LinkBall& ball);

// A name as the link carries it: one word of printable bytes, never empty, never too long.
std::string LinkName(std::string_view name);

}  // namespace travenor::host::link
