// Which lines of a ball's wireframe are drawn, and that the fast outline makes exactly the host
// calls of the literal one.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>

#include "overlay/SphereOutline.h"
#include "sim/Canvas.h"
#include "tests/support/LiteralSphereOutline.h"

using namespace overlay;
using travenor::sim::CameraView;
using travenor::sim::Canvas;
using travenor::sim::DrawCall;

namespace {

struct Scene {
    CameraView camera;
    Vector2 size{1920, 1080};
    Sphere ball;
};

using Draw = void (*)(Sphere, CanvasWrapper, const Frustum&, Vector);

Frustum ViewOf(const Scene& scene, CanvasWrapper canvas) {
    return BuildFrustum(canvas, RotatorToQuat(scene.camera.rotation), scene.camera.location, scene.camera.fov,
                        50.0f, 20000.0f);
}

// What the host saw of one outline: the drawn stream and every point it was asked to project.
struct HostCalls {
    std::vector<DrawCall> drawn;
    std::vector<Vector> projected;
};

HostCalls Record(const Scene& scene, Draw draw) {
    Canvas canvas(scene.size, scene.camera);
    canvas.recordProjections = true;
    CanvasWrapper wrapper(canvas.address());
    draw(scene.ball, wrapper, ViewOf(scene, wrapper), scene.camera.location);
    return {canvas.calls, canvas.projections};
}

std::vector<DrawCall> Outline(const Scene& scene, Draw draw) { return Record(scene, draw).drawn; }

// Bit for bit, except that any two not-a-numbers are alike: IEEE 754 leaves a not-a-number result's
// sign and payload open, and even two compilations of the literal outline give different ones.
bool Same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }
bool Same(Vector2F a, Vector2F b) { return Same(a.x, b.x) && Same(a.y, b.y); }
bool Same(Vector a, Vector b) { return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z); }
bool Same(const DrawCall& a, const DrawCall& b) {
    if (a.type != b.type) return false;
    if (a.type == DrawCall::Type::SetColor) return a == b;
    return Same(a.start, b.start) && Same(a.end, b.end);
}
template <class T> bool Same(const std::vector<T>& a, const std::vector<T>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const T& x, const T& y) { return Same(x, y); });
}

// One scene drawn both ways, and the points the literal outline's lines need, once each, in the
// order of first need.
struct BothWays {
    HostCalls fast, literal;
    std::vector<Vector> firstNeeds;
};

BothWays DrawBothWays(const Scene& scene) {
    Canvas canvas(scene.size, scene.camera);
    return {Record(scene, DrawSphereOutline), Record(scene, LiteralDrawSphereOutline),
            LiteralFirstProjections(scene.ball, ViewOf(scene, CanvasWrapper(canvas.address())), scene.camera.location)};
}

// The same lines and colours as the literal outline, bit for bit, with each point projected only the
// first time a drawn line needs it (a line's start before its end).
testing::AssertionResult SameHostCalls(const BothWays& both) {
    if (!Same(both.fast.drawn, both.literal.drawn))
        return testing::AssertionFailure() << "drawn streams differ: " << both.fast.drawn.size()
                                           << " calls against the literal's " << both.literal.drawn.size();
    if (!Same(both.fast.projected, both.firstNeeds))
        return testing::AssertionFailure() << both.fast.projected.size() << " projections for " << both.firstNeeds.size()
                                           << " points, or not their bits";
    return testing::AssertionSuccess();
}

// Looking along +Y from (0, -3000, 300), slightly down.
Scene Ahead(Vector center, float radius = 92.75f) {
    return {{{0, -3000, 300}, {-1200, 16384, 0}, 110}, {1920, 1080}, {center, RotatorToQuat({1000, 2000, 3000}), radius}};
}

}  // namespace

TEST(SphereOutline, NothingOutOfViewOrFromInside) {
    struct { const char* name; Scene scene; } cases[] = {
        {"beside the view", Ahead({6000, -1500, 92.75f})},
        {"behind the camera", Ahead({0, -4500, 300})},
        {"beyond the far distance", Ahead({0, 18000, 300})},
        {"camera inside the ball", Ahead({0, -2990, 310}, 200)},
    };
    for (auto& c : cases) EXPECT_TRUE(Outline(c.scene, DrawSphereOutline).empty()) << c.name;
}

TEST(SphereOutline, BallAheadShowsNearSideAndSilhouetteOnly) {
    Scene scene = Ahead({0, -1500, 92.75f});
    auto calls = Outline(scene, DrawSphereOutline);
    ASSERT_FALSE(calls.empty());
    EXPECT_LT(calls.size(), 870u);

    // No line may end at a point on the far side of the ball (seen from the camera).
    Canvas probe(scene.size, scene.camera);
    CanvasWrapper projector(probe.address());
    const Vector toCamera = scene.camera.location - scene.ball.center;
    const float distance = Length(toCamera);
    std::set<std::pair<float, float>> farSide, nearSide;
    for (int i = 0; i < kMeridians; ++i)
        for (int j = 0; j < kPointsPerMeridian; ++j) {
            Vector p = OutlinePoint(scene.ball, i, j);
            float facing = Dot(p - scene.ball.center, toCamera) / (distance * scene.ball.radius * 0.95f);
            Vector2F s = projector.ProjectF(p);
            (facing < -0.45f ? farSide : nearSide).insert({s.x, s.y});
        }
    std::size_t nearEnds = 0;
    for (auto& call : calls) {
        ASSERT_EQ(call.type, DrawCall::Type::DrawLine);
        for (Vector2F end : {call.start, call.end}) {
            EXPECT_EQ(farSide.count({end.x, end.y}), 0u) << "a line ends on the far side";
            nearEnds += nearSide.count({end.x, end.y});
        }
    }
    EXPECT_EQ(nearEnds, calls.size() * 2);
}

TEST(SphereOutline, BallAcrossTheEdgeLosesWholeLines) {
    Scene centred = Ahead({0, -1500, 92.75f});
    Scene edge = Ahead({0, -1500, 92.75f});
    edge.camera.rotation.yaw += 10000;  // half the 110° view: the ball now straddles an edge
    auto full = Outline(centred, DrawSphereOutline);
    auto cut = Outline(edge, DrawSphereOutline);
    ASSERT_FALSE(cut.empty());
    EXPECT_LT(cut.size(), full.size());
    for (auto& call : cut)
        for (Vector2F end : {call.start, call.end}) {  // inside the frustum is inside the canvas
            EXPECT_GE(end.x, -0.5f);
            EXPECT_LE(end.x, 1920.5f);
        }
}

TEST(SphereOutline, SameStreamAsTheLiteralOutlineOneProjectionPerPointOverRandomScenes) {
    std::mt19937 random(20261215);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    auto turn = [&] { return std::uniform_int_distribution<int>(-40000, 40000)(random); };
    int scenesWithLines = 0, sharedEnds = 0;
    for (int n = 0; n < 400; ++n) {
        Scene scene;
        scene.camera = {{uniform(-4000, 4000), uniform(-5000, 5000), uniform(20, 2000)},
                        {turn(), turn(), turn()}, uniform(50, 130)};
        scene.size = {std::uniform_int_distribution<int>(200, 2560)(random),
                      std::uniform_int_distribution<int>(200, 1440)(random)};
        // Mostly somewhere in front of the camera, sometimes anywhere.
        Vector forward = RotateVector({1, 0, 0}, RotatorToQuat(scene.camera.rotation));
        Vector center = n % 5 == 0 ? Vector{uniform(-4000, 4000), uniform(-5000, 5000), uniform(0, 2000)}
                                   : scene.camera.location + forward * uniform(150, 6000) +
                                         Vector{uniform(-400, 400), uniform(-400, 400), uniform(-400, 400)};
        scene.ball = {center, RotatorToQuat({turn(), turn(), turn()}), uniform(40, 250)};
        const BothWays both = DrawBothWays(scene);
        ASSERT_TRUE(SameHostCalls(both)) << "scene " << n;
        scenesWithLines += !both.fast.drawn.empty();
        sharedEnds += both.literal.projected.size() > both.firstNeeds.size();
    }
    EXPECT_GT(scenesWithLines, 200);
    EXPECT_GT(sharedEnds, 200);  // most scenes really reuse points between lines
}

// Scenes far outside a match's scale, where a whole-ball decision's rounding margin matters most:
// magnitudes from a thousandth to a trillion, balls from a speck to a planet, views from a pinhole
// to nearly flat, balls right at or around the camera.
TEST(SphereOutline, SameStreamAsTheLiteralOutlineInExtremeScenes) {
    std::mt19937 random(90541195);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    auto magnitude = [&](float low, float high) { return std::exp(uniform(std::log(low), std::log(high))); };
    auto anywhere = [&](float scale) {
        return Vector{uniform(-1, 1) * scale, uniform(-1, 1) * scale, uniform(-1, 1) * scale};
    };
    auto turn = [&] { return std::uniform_int_distribution<int>(-40000, 40000)(random); };
    int scenesWithLines = 0;
    for (int n = 0; n < 600; ++n) {
        Scene scene;
        const float scale = magnitude(1e-3f, 1e12f);
        scene.camera = {anywhere(scale), {turn(), turn(), turn()}, n % 7 == 0 ? magnitude(0.01f, 179.9f) : uniform(20, 170)};
        const float radius = magnitude(1e-3f, 1e5f);
        Vector forward = RotateVector({1, 0, 0}, RotatorToQuat(scene.camera.rotation));
        // Ahead at a distance of a few radii (near, far and the camera inside it included), or anywhere.
        const Vector center = n % 3 == 0 ? anywhere(scale)
                                         : scene.camera.location + forward * (radius * magnitude(0.5f, 200.0f)) +
                                               anywhere(radius * uniform(0, 3));
        scene.ball = {center, RotatorToQuat({turn(), turn(), turn()}), radius};
        const BothWays both = DrawBothWays(scene);
        ASSERT_TRUE(SameHostCalls(both)) << "scene " << n;
        scenesWithLines += !both.fast.drawn.empty();
    }
    EXPECT_GT(scenesWithLines, 50);

    // Centres with zero components and balls turned about one axis or not at all: many points lie
    // exactly on the centre's axes, where only a zero's sign tells two ways of rounding apart.
    const Quat turns[] = {{}, {0, 0, 0.6f, 0.8f}, {0.6f, 0, 0, 0.8f}, {0, 0.6f, 0, 0.8f}, {0, 0, 1, 0},
                          {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {-1, 0, 0, 0}, {0, 0, 0, -1}};
    const Vector centres[] = {{-0.0f, -0.0f, -0.0f}, {-0.0f, 0.0f, -0.0f}, {0.0f, 0.0f, 0.0f}};
    for (Quat turn : turns)
        for (Vector center : centres) {
            Scene scene{{{-1000, 0, 0}, {0, 0, 0}, 90}, {1920, 1080}, {center, turn, 92.75f}};
            const BothWays both = DrawBothWays(scene);
            ASSERT_FALSE(both.fast.drawn.empty());
            EXPECT_TRUE(SameHostCalls(both))
                << "turn (" << turn.x << ", " << turn.y << ", " << turn.z << ", " << turn.w << ")";
        }
}

// Nothing in the outline's contract asks for a rotation of unit length. A rotation q scales every
// point's offset from the centre by |q|², so below |q|² = 0.9 / 0.95 the whole wireframe lies inside
// the occluder and nothing shows; far above 1 the wireframe outgrows the ball. A not-a-number or an
// infinity in the rotation spoils the points it reaches. Whatever the rotation, the host must see
// exactly what the literal outline shows it.
TEST(SphereOutline, SameStreamAsTheLiteralOutlineWhateverTheRotation) {
    std::mt19937 random(7340912);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    auto turn = [&] { return std::uniform_int_distribution<int>(-40000, 40000)(random); };
    // Balls a few hundred to a few thousand units ahead of a camera somewhere on the pitch.
    auto sceneWith = [&](Quat rotation) {
        Scene scene;
        scene.camera = {{uniform(-4000, 4000), uniform(-5000, 5000), uniform(20, 2000)}, {turn(), turn(), turn()},
                        uniform(50, 130)};
        const Vector forward = RotateVector({1, 0, 0}, RotatorToQuat(scene.camera.rotation));
        scene.ball = {scene.camera.location + forward * uniform(150, 4000) +
                          Vector{uniform(-200, 200), uniform(-200, 200), uniform(-200, 200)},
                      rotation, uniform(40, 250)};
        return scene;
    };
    auto scaled = [](Quat q, float by) { return Quat{q.x * by, q.y * by, q.z * by, q.w * by}; };

    const float squaredLengths[] = {0,     1e-6f,  0.25f, 0.9f,  0.94f, 0.947f, 0.948f, 0.96f,
                                    0.99f, 0.999f, 1.01f, 1.05f, 2,     9,      1e4f,   1e12f};
    int withLines = 0;
    for (float squared : squaredLengths)
        for (int n = 0; n < 40; ++n) {
            const Scene scene = sceneWith(scaled(RotatorToQuat({turn(), turn(), turn()}), std::sqrt(squared)));
            const BothWays both = DrawBothWays(scene);
            ASSERT_TRUE(SameHostCalls(both)) << "|q|² " << squared << ", scene " << n;
            withLines += !both.fast.drawn.empty();
        }
    EXPECT_GT(withLines, 200);

    constexpr float kNan = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();
    const Quat spoiled[] = {{kNan, 0, 0, 1},  {0, 0, 0, kNan},     {kNan, kNan, kNan, kNan}, {0.6f, kNan, 0, 0.8f},
                            {kInf, 0, 0, 1},  {0, 0, -kInf, 1},    {0, 0, 0, kInf},          {kInf, kInf, kInf, kInf},
                            {0.6f, 0, 0, -kInf}, {kInf, kNan, 0, 1}};
    for (Quat rotation : spoiled)
        for (int n = 0; n < 5; ++n) {
            const BothWays both = DrawBothWays(sceneWith(rotation));
            ASSERT_TRUE(SameHostCalls(both)) << "rotation (" << rotation.x << ", " << rotation.y << ", " << rotation.z
                                             << ", " << rotation.w << "), scene " << n;
        }
}

// Balls slid across every side of the view volume, and past the camera, in small steps: the whole-ball
// decisions (all inside, all outside, clearly facing the camera) must never change a point's fate.
TEST(SphereOutline, SameStreamAsTheLiteralOutlineAcrossEveryBoundary) {
    // Camera at the origin looking along +X, 90° across a 1920 × 1080 canvas: at distance 1000 the
    // sides lie at y = ±1000 and z = ±562.5; the near plane is x = 50, the far one x = 20000.
    struct { const char* name; Vector from, to; float radius; } sweeps[] = {
        {"right side", {1000, 800, 0}, {1000, 1200, 0}, 92.75f},
        {"left side", {1000, -800, 0}, {1000, -1200, 0}, 92.75f},
        {"top", {1000, 0, 400}, {1000, 0, 700}, 92.75f},
        {"bottom", {1000, 0, -400}, {1000, 0, -700}, 92.75f},
        {"near plane", {20, 0, 0}, {120, 0, 0}, 30},
        {"far plane", {19800, 0, 0}, {20200, 0, 0}, 92.75f},
        {"past the camera", {-300, 60, 20}, {300, 60, 20}, 40},
        {"far from the origin", {100400, 300200, 9000}, {100400, 298800, 9000}, 92.75f},
    };
    for (auto& sweep : sweeps) {
        int withLines = 0;
        for (int step = 0; step <= 100; ++step) {
            const Vector center = sweep.from + (sweep.to - sweep.from) * (static_cast<float>(step) / 100);
            Scene scene{{{0, 0, 0}, {0, 0, 0}, 90}, {1920, 1080}, {center, RotatorToQuat({300, -900, 77}), sweep.radius}};
            if (sweep.name == std::string("far from the origin")) scene.camera.location = {100000, 299500, 9000};
            const BothWays both = DrawBothWays(scene);
            ASSERT_TRUE(SameHostCalls(both)) << sweep.name << " step " << step;
            withLines += !both.fast.drawn.empty();
        }
        EXPECT_GT(withLines, 0) << sweep.name;
        EXPECT_LT(withLines, 101) << sweep.name << ": the sweep never left the view";
    }
}

// Where the full occlusion test is decided by its roundings or by where its foot falls, the whole-ball
// thresholds must leave every point to it: a camera between the occluder and the wireframe, where
// sight lines meet the occluder only beyond the eye; and small balls far from the origin, where the
// roundings of the foot turn the test's sine check for points behind the ball, most of all for points
// just outside the occluder (a rotation of squared length just above 0.9 / 0.95).
TEST(SphereOutline, SameStreamAsTheLiteralOutlineWhereRoundingOrTheFootDecides) {
    constexpr float kBig = 4000;  // points 0.95·4000 out, the occluder 0.9·4000: a band 200 deep
    auto far = [](float along) { return Vector{10 * std::exp(std::log(3e3f) + along * std::log(20.0f)), 0, 0}; };
    // The camera at the origin looking along +X, or 8 radii before a small ball.
    struct { const char* name; float fov, radius, turnSquared; Vector (*center)(float along); } sweeps[] = {
        {"inside the band, looking out", 170, kBig, 1,
         [](float along) { return Vector{-kBig * (0.901f + 0.048f * along), 0, 0}; }},
        {"inside the band, looking along it", 170, kBig, 1,
         [](float along) { return Vector{0, -kBig * (0.901f + 0.048f * along), 30}; }},
        {"small and far, seen from 8 radii", 90, 10, 1, far},
        {"small and far, points at the occluder's edge", 90, 10, 0.9474f, far},
    };
    for (auto& sweep : sweeps) {
        int withLines = 0;
        for (int step = 0; step <= 100; ++step) {
            const Vector center = sweep.center(static_cast<float>(step) / 100);
            const Quat unit = RotatorToQuat({300, -900, 77});
            const float by = std::sqrt(sweep.turnSquared);
            Scene scene{{{0, 0, 0}, {0, 0, 0}, sweep.fov}, {1920, 1080},
                        {center, {unit.x * by, unit.y * by, unit.z * by, unit.w * by}, sweep.radius}};
            if (sweep.radius < 100) scene.camera.location = center - Vector{8 * sweep.radius, 0.5f, -0.25f};
            const BothWays both = DrawBothWays(scene);
            ASSERT_TRUE(SameHostCalls(both)) << sweep.name << " step " << step;
            withLines += !both.fast.drawn.empty();
        }
        EXPECT_GT(withLines, 25) << sweep.name;
    }
}
