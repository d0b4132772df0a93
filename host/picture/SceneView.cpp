/*
 * Turns the game's state into flat shapes on the canvas. World segments for the pitch, walls, nets
 * and car boxes are cut at the near plane and projected. Each ball becomes the projected circle
 * where the sight lines graze it. ViewScene drives a file-local builder that appends lines to the
 * view it was given, then sorts the balls farthest first so nearer ones draw over them.
 */
#include "host/picture/SceneView.h"

#include <algorithm>
#include <cmath>

#include "sim/Physics.h"

namespace travenor::host {
namespace {

Vector Add(Vector a, Vector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector Scale(Vector a, double s) { return {float(a.x * s), float(a.y * s), float(a.z * s)}; }
// Accumulates in double so squared lengths of large coordinates keep their precision.
double Dot(Vector a, Vector b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }
Vector Cross(Vector a, Vector b) {
    return {float(double(a.y) * b.z - double(a.z) * b.y), float(double(a.z) * b.x - double(a.x) * b.z),
            float(double(a.x) * b.y - double(a.y) * b.x)};
}
Vector Unit(Vector a) {
    const double length = std::sqrt(Dot(a, a));
    return length > 0 ? Scale(a, 1.0 / length) : Vector{0, 0, 0};
}

bool Finite(Vector v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class SceneBuilder {
public:
    // Holds references, so the projection and the view must outlive the builder, as they do inside
    // ViewScene.
    SceneBuilder(const sim::CameraProjection& projection, SceneView& view) : projection_(projection), view_(view) {}

    void line(Vector a, Vector b, Rgb colour) {
        if (auto segment = ProjectSegment(projection_, a, b, colour)) view_.lines.push_back(*segment);
    }

    void pitch() {
        using P = sim::Pitch;
        const Rgb chalk{200, 220, 200}, wall{110, 140, 120};
        const float x = P::kSideWallX, y = P::kEndWallY, top = P::kCeilingZ;
        // The same rectangle at floor height in chalk and at the ceiling in the wall colour,
        // followed by the four upright corner edges.
        for (float z : {0.0f, top}) {
            const Rgb c = z == 0 ? chalk : wall;
            line({-x, -y, z}, {x, -y, z}, c);
            line({x, -y, z}, {x, y, z}, c);
            line({x, y, z}, {-x, y, z}, c);
            line({-x, y, z}, {-x, -y, z}, c);
        }
        for (float cx : {-x, x})
            for (float cy : {-y, y}) line({cx, cy, 0}, {cx, cy, top}, wall);
        line({-x, 0, 0}, {x, 0, 0}, chalk);
        constexpr int kCircleSegments = 48;
        // A centre circle of radius 900 as 48 straight chords; the last chord ends at angle 2π,
        // back on the first point.
        for (int i = 0; i < kCircleSegments; ++i) {
            const double a0 = 2 * M_PI * i / kCircleSegments, a1 = 2 * M_PI * (i + 1) / kCircleSegments;
            line({float(900 * std::cos(a0)), float(900 * std::sin(a0)), 0},
                 {float(900 * std::cos(a1)), float(900 * std::sin(a1)), 0}, chalk);
        }
        for (float end : {-1.0f, 1.0f}) {  // a goal box in front of each net
            constexpr float kBoxHalfWidth = 1500, kBoxDepth = 1000;
            const float goalLine = end * y, front = end * (y - kBoxDepth);
            // Three sides only, because the fourth would lie on the end wall's floor line drawn
            // above.
            line({-kBoxHalfWidth, goalLine, 0}, {-kBoxHalfWidth, front, 0}, chalk);
            line({-kBoxHalfWidth, front, 0}, {kBoxHalfWidth, front, 0}, chalk);
            line({kBoxHalfWidth, front, 0}, {kBoxHalfWidth, goalLine, 0}, chalk);
        }
        for (float end : {-1.0f, 1.0f}) {  // blue's net at the negative end, orange's at the positive
            const Rgb net = end < 0 ? Rgb{90, 120, 255} : Rgb{255, 170, 60};
            const float mouth = end * y, back = end * P::kNetBackY, w = P::kNetHalfWidth, h = P::kNetHeight;
            // Eleven of the box's twelve edges: the mouth's floor edge is left out, since it lies
            // along the end wall's floor line.
            line({-w, mouth, 0}, {-w, mouth, h}, net);
            line({w, mouth, 0}, {w, mouth, h}, net);
            line({-w, mouth, h}, {w, mouth, h}, net);
            line({-w, back, 0}, {w, back, 0}, net);
            line({-w, back, h}, {w, back, h}, net);
            line({-w, back, 0}, {-w, back, h}, net);
            line({w, back, 0}, {w, back, h}, net);
            line({-w, mouth, 0}, {-w, back, 0}, net);
            line({w, mouth, 0}, {w, back, 0}, net);
            line({-w, mouth, h}, {-w, back, h}, net);
            line({w, mouth, h}, {w, back, h}, net);
        }
    }

    // A car as the edges of its box, in its team's colour.
    void car(const sim::Car& car) {
        const Rgb colour = CarColour(car.team);
        const std::array<Vector, 8> corner = CarCorners(car);
        // Each corner joins the corner that differs from it in one bit, taken only from the side
        // where that bit is clear, so each of the 12 edges is drawn once.
        for (int i = 0; i < 8; ++i)
            for (int bit : {1, 2, 4})
                if (!(i & bit)) line(corner[i], corner[i | bit], colour);
    }

private:
    const sim::CameraProjection& projection_;
    SceneView& view_;
};

}  // namespace

std::array<Vector, 8> CarCorners(const sim::Car& car) {
    // Yaw is in units where 32768 is half a turn: a yaw of 16384 gives π/2, forward about (0, 1,
    // 0) and side about (−1, 0, 0).
    const double yaw = car.rotation.yaw * M_PI / 32768.0;
    const Vector forward{float(std::cos(yaw)), float(std::sin(yaw)), 0}, side{-forward.y, forward.x, 0};
    std::array<Vector, 8> corner;
    for (int i = 0; i < 8; ++i) {
        // Half-sizes of 59 and 42, with tops 36 above and bottoms 17 below the location, make a
        // box 118 long, 84 wide and 53 tall.
        const Vector along = Scale(forward, (i & 1) ? 59 : -59), across = Scale(side, (i & 2) ? 42 : -42);
        corner[i] = Add(Add(car.location, Add(along, across)), {0, 0, (i & 4) ? 36.0f : -17.0f});
    }
    return corner;
}

std::optional<std::vector<Vector2F>> SphereRim(const sim::CameraProjection& projection, Vector eye, Vector center,
                                               float radius, int points) {
    if (!Finite(eye) || !Finite(center) || !std::isfinite(radius) || radius <= 0 || points < 3) return std::nullopt;
    const Vector toCenter{center.x - eye.x, center.y - eye.y, center.z - eye.z};
    const double d2 = Dot(toCenter, toCenter), r2 = double(radius) * radius;
    if (d2 <= r2 || !std::isfinite(d2)) return std::nullopt;
    // The sight lines touch the sphere on a circle perpendicular to the line of sight.
    const Vector middle = Add(eye, Scale(toCenter, 1 - r2 / d2));
    const double circleRadius = radius * std::sqrt(d2 - r2) / std::sqrt(d2);
    const Vector axis = Unit(toCenter);
    // The helper must not be parallel to the axis, or the cross product would vanish; u and v are
    // then perpendicular unit vectors spanning the circle's plane.
    const Vector helper = std::fabs(axis.z) < 0.9f ? Vector{0, 0, 1} : Vector{1, 0, 0};
    const Vector u = Unit(Cross(axis, helper)), v = Cross(axis, u);
    std::vector<Vector2F> rim;
    rim.reserve(points);
    for (int i = 0; i < points; ++i) {
        const double a = 2 * M_PI * i / points;
        const Vector at = Add(middle, Add(Scale(u, circleRadius * std::cos(a)), Scale(v, circleRadius * std::sin(a))));
        // Written as a negated comparison so that a NaN depth also rejects the whole rim.
        if (!(projection.depth(at) >= kNearDepth)) return std::nullopt;
        const Vector2F p = projection.project(at);
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
        rim.push_back(p);
    }
    return rim;
}

std::optional<SceneLine> ProjectSegment(const sim::CameraProjection& projection, Vector a, Vector b, Rgb colour) {
    const double da = projection.depth(a), db = projection.depth(b);
    if (!std::isfinite(da) || !std::isfinite(db) || (da < kNearDepth && db < kNearDepth)) return std::nullopt;
    auto cut = [&](Vector from, double dFrom, Vector to, double dTo) {
        // Only reached with one end in front and one behind, so the denominator is never zero;
        // with dFrom 5 and dTo 25, t = 0.25.
        const double t = (kNearDepth - dFrom) / (dTo - dFrom);
        return Vector{float(from.x + (to.x - from.x) * t), float(from.y + (to.y - from.y) * t),
                      float(from.z + (to.z - from.z) * t)};
    };
    if (da < kNearDepth) a = cut(a, da, b, db);
    else if (db < kNearDepth) b = cut(b, db, a, da);
    return SceneLine{projection.project(a), projection.project(b), colour};
}

SceneView ViewScene(const sim::Canvas& canvas, const sim::Game& game) {
    SceneView view;
    SceneBuilder builder(canvas.projection, view);
    builder.pitch();
    for (auto& car : game.cars)
        if (car) builder.car(*car);
    // Balls come only from the server's list; without a server the view has the pitch and the cars
    // alone.
    if (game.server) {
        for (auto& ball : game.server->balls) {
            if (!ball) continue;
            if (auto rim = SphereRim(canvas.projection, canvas.view.location, ball->location, ball->radius))
                view.balls.push_back({std::move(*rim), canvas.projection.depth(ball->location)});
        }
        // Stable, so balls at equal depth keep their list order.
        std::stable_sort(view.balls.begin(), view.balls.end(),
                         [](const SceneBall& a, const SceneBall& b) { return a.depth > b.depth; });
    }
    return view;
}

}  // namespace travenor::host
