// What the game's camera sees, as flat shapes on the canvas: the pitch, its walls and nets, the cars
// and each ball's rim. The frame images and the live window both draw from this, so they agree.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/Game.h"

namespace travenor::host {

struct Rgb { std::uint8_t r, g, b; };

struct SceneLine { Vector2F from, to; Rgb colour; };

struct SceneBall {
    std::vector<Vector2F> rim;         // a convex outline of the ball on the canvas, in order around it
    double depth = 0;                  // of its centre, for drawing far balls first
};

struct SceneView {
    std::vector<SceneLine> lines;      // pitch markings, walls, nets and cars
    std::vector<SceneBall> balls;      // farthest first
};

inline constexpr double kNearDepth = 10;   // nothing closer to the camera than this is drawn
inline constexpr int kRimPoints = 96;

// The rim a sphere shows through a pinhole camera at eye: the projection of the circle where the
// sight lines touch it, which is an ellipse stretched away from the centre of the view. Empty when
// any of it would lie behind the near plane (the camera inside or beside the sphere).
std::optional<std::vector<Vector2F>> SphereRim(const sim::CameraProjection& projection, Vector eye, Vector center,
                                               float radius, int points = kRimPoints);

// A car's colour: its team's.
inline Rgb CarColour(int team) { return team == 0 ? Rgb{60, 110, 255} : Rgb{255, 140, 40}; }

// A car's box at its real size, turned by its yaw: corner i is at the front when bit 0 is set, on
// the left when bit 1 is, on top when bit 2 is.
std::array<Vector, 8> CarCorners(const sim::Car& car);

// A world segment cut to the part in front of the near plane and projected; empty when none is.
std::optional<SceneLine> ProjectSegment(const sim::CameraProjection& projection, Vector a, Vector b, Rgb colour);

SceneView ViewScene(const sim::Canvas& canvas, const sim::Game& game);

inline Rgb ToRgb(LinearColor c) {
    auto channel = [](float v) { return static_cast<std::uint8_t>(v >= 255.0f ? 255 : v > 0.0f ? v : 0); };
    return {channel(c.R), channel(c.G), channel(c.B)};
}

}  // namespace travenor::host
