// One overlay frame with both balls in view, against the same outline evaluated literally.
// Scene: camera at (0, -3000, 300), pitch -1200, yaw 16384, roll 0, FOV 110, canvas 1920 x 1080;
// balls of radius 92.75 at (-300, -1500, 92.75) turned (1000, 2000, 3000) and at (300, -1200, 92.75)
// turned (-500, 7000, 100).
#include <benchmark/benchmark.h>

#include <cmath>

#include "overlay/Frustum.h"
#include "overlay/SphereOutline.h"
#include "plugin/Korvane.h"
#include "plugin/Log.h"
#include "sim/Game.h"
#include "tests/support/DirectKorvane.h"
#include "tests/support/LiteralSphereOutline.h"
#include "tests/support/NullCanvas.h"
#include "tests/support/SimulatedMatch.h"

namespace {

using testing_support::NullCanvas;
using travenor::sim::Canvas;

const travenor::sim::CameraView kCamera{{0, -3000, 300}, {-1200, 16384, 0}, 110};
const overlay::Sphere kBalls[2] = {
    {{-300, -1500, 92.75f}, overlay::RotatorToQuat({1000, 2000, 3000}), 92.75f},
    {{300, -1200, 92.75f}, overlay::RotatorToQuat({-500, 7000, 100}), 92.75f}};
constexpr LinearColor kColours[2] = {{0, 0, 255, 255}, {255, 165, 0, 255}};

using Draw = void (*)(overlay::Sphere, CanvasWrapper, const overlay::Frustum&, Vector);

overlay::Frustum SceneFrustum(CanvasWrapper canvas) {
    return overlay::BuildFrustum(canvas, overlay::RotatorToQuat(kCamera.rotation), kCamera.location, kCamera.fov,
                                 50.0f, 20000.0f);
}

// A frame's outline work as RenderOverlay does it: one frustum, then colour and outline per ball.
template <Draw draw> void OutlineFrame(benchmark::State& state) {
    Canvas canvas({1920, 1080}, kCamera);
    CanvasWrapper wrapper(canvas.address());
    canvas.calls.reserve(4096);
    for (auto _ : state) {
        canvas.calls.clear();
        auto frustum = SceneFrustum(wrapper);
        for (int i = 0; i < 2; ++i) {
            wrapper.SetColor(kColours[i]);
            draw(kBalls[i], wrapper, frustum, kCamera.location);
        }
        benchmark::DoNotOptimize(canvas.calls.data());
    }
    state.counters["lines"] = static_cast<double>(canvas.calls.size() - 2);
}
BENCHMARK(OutlineFrame<overlay::DrawSphereOutline>)->Name("OutlineFrame/fast");
BENCHMARK(OutlineFrame<LiteralDrawSphereOutline>)->Name("OutlineFrame/literal");

using NullDraw = void (*)(const overlay::Sphere&, NullCanvas&, const overlay::Frustum&, Vector);

// The same frame with the lines going to a canvas that costs next to nothing: what is left is the
// outline's own arithmetic. The frustum is the host canvas's, as above.
template <NullDraw draw> void OutlineFrameOnNullCanvas(benchmark::State& state) {
    Canvas canvas({1920, 1080}, kCamera);
    CanvasWrapper wrapper(canvas.address());
    NullCanvas null;
    for (auto _ : state) {
        null.lines = 0;
        auto frustum = SceneFrustum(wrapper);
        for (int i = 0; i < 2; ++i) draw(kBalls[i], null, frustum, kCamera.location);
        benchmark::DoNotOptimize(null.latest);
    }
    state.counters["lines"] = null.lines;
}
BENCHMARK(OutlineFrameOnNullCanvas<overlay::DrawSphereOutlineOn<NullCanvas>>)->Name("OutlineFrame/fast/nullcanvas");
BENCHMARK(OutlineFrameOnNullCanvas<LiteralDrawSphereOutlineOn<NullCanvas>>)->Name("OutlineFrame/literal/nullcanvas");

// RenderOverlay's frame with the literal outline in place of the fast one: the same host queries in
// the same order, so both frames pay the same host.
void LiteralRenderOverlay(Korvane& plugin, CanvasWrapper canvas) {
    ServerWrapper server = plugin.gameWrapper->GetCurrentGameState();
    if (!server) return;
    GameSettingPlaylistWrapper playlist = server.GetPlaylist();
    const int playlistId = playlist ? playlist.GetPlaylistId() : 0;
    if (plugin.gameWrapper->IsInOnlineGame() && playlistId != 24) return;
    CameraWrapper camera = plugin.gameWrapper->GetCamera();
    if (camera.IsNull()) return LogLine("Null camera");
    const float fov = camera.GetFOV();
    const Vector location = camera.GetLocation();
    const auto frustum = overlay::BuildFrustum(canvas, overlay::RotatorToQuat(camera.GetRotation()), location, fov,
                                               50.0f, 20000.0f);
    const Vector2 size = canvas.GetSize();
    const bool canDraw = size.x > 0 && size.y > 0 && fov > 0 && fov < 180 && frustum.IsFinite();
    if (!plugin.AreBallsValid()) plugin.SpawnBalls(true);
    auto outline = [&](BallWrapper ball, LinearColor colour) {
        if (!canDraw) return;
        const overlay::Sphere sphere{ball.GetLocation(), overlay::RotatorToQuat(ball.GetRotation()), ball.GetRadius()};
        const float values[] = {sphere.center.x,   sphere.center.y,   sphere.center.z,   sphere.rotation.x,
                                sphere.rotation.y, sphere.rotation.z, sphere.rotation.w, sphere.radius};
        for (float value : values)
            if (!std::isfinite(value)) return;
        canvas.SetColor(colour);
        LiteralDrawSphereOutline(sphere, canvas, frustum, camera.GetLocation());
    };
    BallWrapper blue(plugin.blueBall);
    if (!blue) return LogLine("blueBall NULL");
    outline(blue, kColours[0]);
    BallWrapper orange(plugin.orangeBall);
    if (!orange) return LogLine("Orange ball null");
    outline(orange, kColours[1]);
}

using Frame = void (*)(Korvane&, CanvasWrapper);
void FastRenderOverlay(Korvane& plugin, CanvasWrapper canvas) { plugin.RenderOverlay(canvas); }

// The plugin's whole overlay frame, pair checks and host queries included, in the match of the scene.
template <Frame frame> void RenderOverlayFrame(benchmark::State& state) {
    travenor::sim::ResetGame();
    auto& game = travenor::sim::CurrentGame();
    testing_support::DirectKorvane korvane;
    auto& plugin = korvane.plugin;
    testing_support::StartMatch(2);
    for (int i = 0; i < 2; ++i) {
        game.server->balls[i]->location = kBalls[i].center;
    }
    game.server->balls[0]->rotation = {1000, 2000, 3000};
    game.server->balls[1]->rotation = {-500, 7000, 100};
    game.camera->location = kCamera.location;
    game.camera->rotation = kCamera.rotation;
    game.camera->fov = kCamera.fov;
    plugin->SpawnBalls(true);

    Canvas canvas({1920, 1080}, kCamera);
    canvas.calls.reserve(4096);
    for (auto _ : state) {
        canvas.calls.clear();
        frame(*plugin, CanvasWrapper(canvas.address()));
    }
    state.counters["lines"] = static_cast<double>(canvas.calls.size() - 2);
    // One more frame, outside the timing, to count what it asks of the projection.
    canvas.calls.clear();
    canvas.recordProjections = true;
    frame(*plugin, CanvasWrapper(canvas.address()));
    state.counters["projections"] = static_cast<double>(canvas.projections.size());
}
BENCHMARK(RenderOverlayFrame<FastRenderOverlay>)->Name("RenderOverlayFrame");
BENCHMARK(RenderOverlayFrame<LiteralRenderOverlay>)->Name("RenderOverlayFrame/literal");

}  // namespace
