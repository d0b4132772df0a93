// The simulated match: its game state, balls, cars, players and camera.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "sim/Registry.h"
#include "travenor/ValueTypes.h"

namespace travenor::sim {

struct TRAVENOR_API Actor : Object {
    using Object::Object;
    Vector location;
    Vector velocity;
    Rotator rotation;
};

TRAVENOR_API bool IsActorKind(Kind kind);

struct TRAVENOR_API Ball : Actor {
    static constexpr Kind kKind = Kind::Ball;
    Ball() : Actor(kKind) {}
    float radius = 92.75f;
};

struct TRAVENOR_API Car : Actor {
    static constexpr Kind kKind = Kind::Car;
    Car() : Actor(kKind) {}
    int team = 0;                      // 0 blue, 1 orange
};

struct TRAVENOR_API PlayerName : Object {
    static constexpr Kind kKind = Kind::PlayerName;
    explicit PlayerName(std::string text) : Object(kKind), text(std::move(text)) {}
    std::string text;
};

struct TRAVENOR_API Player : Actor {
    static constexpr Kind kKind = Kind::Player;
    Player() : Actor(kKind) {}
    std::unique_ptr<PlayerName> name;  // null for a player without a name
    int id = 0;                        // the player's id across host processes
};

struct TRAVENOR_API Playlist : Object {
    static constexpr Kind kKind = Kind::Playlist;
    explicit Playlist(int id) : Object(kKind), id(id) {}
    int id;
};

struct TRAVENOR_API Camera : Actor {
    static constexpr Kind kKind = Kind::Camera;
    Camera() : Actor(kKind) {}
    float fov = 90;
};

struct TRAVENOR_API Server : Actor {
    static constexpr Kind kKind = Kind::Server;
    Server() : Actor(kKind) {}
    // A plugin may ask for any count; a match never holds more balls than this.
    static constexpr int kMostBalls = 256;

    std::vector<std::unique_ptr<Ball>> balls;  // an empty entry is a ball the list names but that is gone
    int totalGameBalls = 1;
    std::unique_ptr<Playlist> playlist;  // null for a match without a playlist
    // Set, ResetBalls leaves the old balls in place, as a game would that replaces them later: the
    // one way to bring a plugin to a respawn that still finds the wrong number of balls.
    bool resetsLate = false;

    void resetBalls();                   // every ball replaced by totalGameBalls fresh ones at kick-off
};

}  // namespace travenor::sim
