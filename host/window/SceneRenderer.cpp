#include "host/window/SceneRenderer.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "host/picture/FrameImage.h"
#include "sim/Physics.h"

namespace travenor::host {
namespace {

// Filled shapes are cut this far in front of the camera: nearer, a corner of the floor would land
// hundreds of thousands of pixels off screen, where Dear ImGui's floats lose their precision.
constexpr double kFillNearDepth = 100;
constexpr int kShadowPoints = 32;

ImU32 Colour(Rgb c) { return IM_COL32(c.r, c.g, c.b, 255); }

Rgb Shade(Rgb c, float share) {
    return {static_cast<std::uint8_t>(c.r * share), static_cast<std::uint8_t>(c.g * share),
            static_cast<std::uint8_t>(c.b * share)};
}

// Dear ImGui stores vertices as floats; beyond this a coordinate only loses precision and time.
bool Drawable(Vector2F p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < 1e6f && std::fabs(p.y) < 1e6f; }

double Dot(Vector a, Vector b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }
Vector Minus(Vector a, Vector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// A flat shape on the canvas, convex, in order around it.
struct ScenePolygon {
    std::vector<Vector2F> points;
    Rgb colour;
};

// A convex world polygon cut to the part in front of kFillNearDepth and projected; no points when
// none of it is, or when it lands too far off the canvas to draw.
std::vector<Vector2F> ProjectPolygon(const sim::CameraProjection& projection, const std::vector<Vector>& corners) {
    std::vector<Vector> kept;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Vector from = corners[(i + corners.size() - 1) % corners.size()], to = corners[i];
        const double dFrom = projection.depth(from), dTo = projection.depth(to);
        if ((dFrom < kFillNearDepth) != (dTo < kFillNearDepth)) {
            const double t = (kFillNearDepth - dFrom) / (dTo - dFrom);
            kept.push_back({float(from.x + (to.x - from.x) * t), float(from.y + (to.y - from.y) * t),
                            float(from.z + (to.z - from.z) * t)});
        }
        if (dTo >= kFillNearDepth) kept.push_back(to);
    }
    std::vector<Vector2F> points;
    for (Vector corner : kept) {
        const Vector2F p = projection.project(corner);
        if (!Drawable(p)) return {};
        points.push_back(p);
    }
    if (points.size() < 3) points.clear();
    return points;
}

// A face of the arena, drawn only from its inner side: from inside, no two of them overlap.
struct Surface {
    std::vector<Vector> corners;
    Vector inward;
    Rgb colour;
};

std::vector<Surface> ArenaSurfaces() {
    using P = sim::Pitch;
    const float x = P::kSideWallX, y = P::kEndWallY, top = P::kCeilingZ;
    const float w = P::kNetHalfWidth, h = P::kNetHeight, back = P::kNetBackY;
    std::vector<Surface> surfaces;
    // The nets' insides first: the end walls around their mouths are drawn over them.
    for (float end : {-1.0f, 1.0f}) {
        const Rgb net = end < 0 ? Rgb{44, 58, 104} : Rgb{108, 74, 40};
        const float mouth = end * y, deep = end * back;
        surfaces.push_back({{{-w, deep, 0}, {w, deep, 0}, {w, deep, h}, {-w, deep, h}}, {0, -end, 0}, net});
        surfaces.push_back({{{-w, mouth, 0}, {-w, deep, 0}, {-w, deep, h}, {-w, mouth, h}}, {1, 0, 0}, Shade(net, 0.8f)});
        surfaces.push_back({{{w, mouth, 0}, {w, deep, 0}, {w, deep, h}, {w, mouth, h}}, {-1, 0, 0}, Shade(net, 0.8f)});
        surfaces.push_back({{{-w, mouth, h}, {w, mouth, h}, {w, deep, h}, {-w, deep, h}}, {0, 0, -1}, Shade(net, 0.7f)});
        surfaces.push_back({{{-w, mouth, 0}, {w, mouth, 0}, {w, deep, 0}, {-w, deep, 0}}, {0, 0, 1}, Shade(kFloor, 0.8f)});
    }
    surfaces.push_back({{{-x, -y, 0}, {x, -y, 0}, {x, y, 0}, {-x, y, 0}}, {0, 0, 1}, kFloor});
    for (float side : {-1.0f, 1.0f})
        surfaces.push_back({{{side * x, -y, 0}, {side * x, y, 0}, {side * x, y, top}, {side * x, -y, top}},
                            {-side, 0, 0}, kSideWall});
    for (float end : {-1.0f, 1.0f}) {  // each end wall around its net's mouth
        const float at = end * y;
        const Vector inward{0, -end, 0};
        surfaces.push_back({{{-x, at, 0}, {-w, at, 0}, {-w, at, top}, {-x, at, top}}, inward, kEndWall});
        surfaces.push_back({{{w, at, 0}, {x, at, 0}, {x, at, top}, {w, at, top}}, inward, kEndWall});
        surfaces.push_back({{{-w, at, h}, {w, at, h}, {w, at, top}, {-w, at, top}}, inward, kEndWall});
    }
    return surfaces;
}

// The faces of a car's box that face the camera, in shades of its team's colour: the top in the
// colour itself, so that a car seen from above reads as its team.
std::vector<ScenePolygon> CarFaces(const sim::CameraProjection& projection, Vector eye, const sim::Car& car) {
    const std::array<Vector, 8> corner = CarCorners(car);
    Vector middle{0, 0, 0};
    for (Vector c : corner) middle = {middle.x + c.x / 8, middle.y + c.y / 8, middle.z + c.z / 8};
    std::vector<ScenePolygon> faces;
    for (int fixed : {1, 2, 4}) {
        const int p = fixed == 1 ? 2 : 1, q = fixed == 4 ? 2 : 4;  // the two bits that run around the face
        const float share = fixed == 4 ? 1.0f : fixed == 2 ? 0.75f : 0.6f;
        for (int side : {0, fixed}) {
            const std::vector<Vector> around{corner[side], corner[side | p], corner[side | p | q], corner[side | q]};
            Vector centre{0, 0, 0};
            for (Vector c : around) centre = {centre.x + c.x / 4, centre.y + c.y / 4, centre.z + c.z / 4};
            if (Dot(Minus(centre, middle), Minus(eye, centre)) <= 0) continue;
            auto points = ProjectPolygon(projection, around);
            const float lit = fixed == 4 && side == 0 ? 0.45f : share;  // the underside
            if (!points.empty()) faces.push_back({std::move(points), Shade(CarColour(car.team), lit)});
        }
    }
    return faces;
}

// What stands on the pitch, a car or a ball, drawn far to near.
struct Body {
    double depth;
    std::vector<ScenePolygon> faces;
};

}  // namespace

void DrawSceneView(ImDrawList& list, const SceneView& scene, const sim::Canvas& canvas, const sim::Game& game,
                   float pixelScale) {
    // Lines one pixel wide in their exact colour, as in the frame images; fills with hard edges.
    list.Flags &= ~(ImDrawListFlags_AntiAliasedLines | ImDrawListFlags_AntiAliasedLinesUseTex |
                    ImDrawListFlags_AntiAliasedFill);
    auto at = [pixelScale](Vector2F p) { return ImVec2(p.x * pixelScale, p.y * pixelScale); };
    auto line = [&](Vector2F a, Vector2F b, ImU32 colour) {
        if (Drawable(a) && Drawable(b)) list.AddLine(at(a), at(b), colour);
    };
    std::vector<ImVec2> outline;
    auto fill = [&](const std::vector<Vector2F>& points, Rgb colour) {
        if (points.size() < 3 || !std::all_of(points.begin(), points.end(), Drawable)) return;
        outline.clear();
        for (Vector2F p : points) outline.push_back(at(p));
        list.AddConvexPolyFilled(outline.data(), int(outline.size()), Colour(colour));
    };
    const sim::CameraProjection& projection = canvas.projection;
    const Vector eye = canvas.view.location;

    // The sky is the window's background colour (GlWindow::render); the arena is drawn over it.
    static const std::vector<Surface> kArena = ArenaSurfaces();
    for (const Surface& surface : kArena)
        if (Dot(surface.inward, Minus(eye, surface.corners[0])) > 0)
            fill(ProjectPolygon(projection, surface.corners), surface.colour);
    for (const SceneLine& l : scene.lines) line(l.from, l.to, Colour(l.colour));

    // Each ball's shadow under it, as from a light straight above.
    using P = sim::Pitch;
    std::vector<Body> bodies;
    if (game.server && eye.z > 0)
        for (auto& ball : game.server->balls) {
            if (!ball || std::fabs(ball->location.x) > P::kSideWallX || std::fabs(ball->location.y) > P::kEndWallY) continue;
            std::vector<Vector> disc;
            for (int i = 0; i < kShadowPoints; ++i) {
                const double a = 2 * M_PI * i / kShadowPoints;
                disc.push_back({float(ball->location.x + ball->radius * std::cos(a)),
                                float(ball->location.y + ball->radius * std::sin(a)), 0});
            }
            fill(ProjectPolygon(projection, disc), kBallShadow);
        }
    for (const SceneBall& ball : scene.balls) bodies.push_back({ball.depth, {{ball.rim, kBallGrey}}});
    for (auto& car : game.cars)
        if (car) bodies.push_back({projection.depth(car->location), CarFaces(projection, eye, *car)});
    std::stable_sort(bodies.begin(), bodies.end(), [](const Body& a, const Body& b) { return a.depth > b.depth; });
    for (const Body& body : bodies)
        for (const ScenePolygon& face : body.faces) fill(face.points, face.colour);

    ImU32 colour = IM_COL32_WHITE;
    for (const sim::DrawCall& call : canvas.calls) {
        if (call.type == sim::DrawCall::Type::SetColor) colour = Colour(ToRgb(call.color));
        else line(call.start, call.end, colour);
    }
}

}  // namespace travenor::host
