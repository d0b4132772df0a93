// Which lines of a ball's wireframe are drawn, and that the fast outline makes exactly the host
// calls of the literal one.
#include <gmock/gmock.h>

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

std::vector<DrawCall> Outline(const Scene& scene, Draw draw) {
    Canvas canvas(scene.size, scene.camera);
    CanvasWrapper wrapper(canvas.address());
    Frustum frustum = BuildFrustum(wrapper, RotatorToQuat(scene.camera.rotation), scene.camera.location,
                                   scene.camera.fov, 50.0f, 20000.0f);
    draw(scene.ball, wrapper, frustum, scene.camera.location);
    return canvas.calls;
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

TEST(SphereOutline, SameHostCallsAsTheLiteralOutlineOverRandomScenes) {
    std::mt19937 random(20261215);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    auto turn = [&] { return std::uniform_int_distribution<int>(-40000, 40000)(random); };
    int scenesWithLines = 0;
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
        auto fast = Outline(scene, DrawSphereOutline);
        auto literal = Outline(scene, LiteralDrawSphereOutline);
        ASSERT_EQ(fast, literal) << "scene " << n;
        scenesWithLines += !fast.empty();
    }
    EXPECT_GT(scenesWithLines, 200);
}
