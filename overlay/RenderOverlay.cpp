// Every frame, both team balls outlined in their team colours: offline always, online only in
// playlist 24. Also where a missing or stale pair is noticed each frame.
#include "overlay/Frustum.h"
#include "overlay/SphereOutline.h"
#include "plugin/Korvane.h"
#include "plugin/Log.h"

namespace {

constexpr int kOnlinePlaylist = 24;
constexpr float kNearDistance = 50.0f;
constexpr float kFarDistance = 20000.0f;
constexpr LinearColor kBlue{0, 0, 255, 255};
constexpr LinearColor kOrange{255, 165, 0, 255};

overlay::Sphere BallSphere(BallWrapper ball) {
    return {ball.GetLocation(), overlay::RotatorToQuat(ball.GetRotation()), ball.GetRadius()};
}

}  // namespace

void Korvane::RenderOverlay(CanvasWrapper canvas) {
    ServerWrapper server = gameWrapper->GetCurrentGameState();
    if (!server) return;
    GameSettingPlaylistWrapper playlist = server.GetPlaylist();
    const int playlistId = playlist ? playlist.GetPlaylistId() : 0;
    if (gameWrapper->IsInOnlineGame() && playlistId != kOnlinePlaylist) return;

    CameraWrapper camera = gameWrapper->GetCamera();
    if (camera.IsNull()) {
        LogLine("Null camera");
        return;
    }
    const float fov = camera.GetFOV();
    const Vector cameraLocation = camera.GetLocation();
    const overlay::Quat cameraRotation = overlay::RotatorToQuat(camera.GetRotation());
    const overlay::Frustum frustum =
        overlay::BuildFrustum(canvas, cameraRotation, cameraLocation, fov, kNearDistance, kFarDistance);
    // An empty canvas or a field of view with no finite frustum has nothing to show: with
    // not-a-number planes every point would pass, even points behind the camera. A field of view
    // of 180° or more folds the frustum back on itself and one below zero mirrors it.
    const Vector2 size = canvas.GetSize();
    const bool canDraw = size.x > 0 && size.y > 0 && fov > 0 && fov < 180 && frustum.IsFinite();

    if (!AreBallsValid()) SpawnBalls(true);

    // Each ball's colour goes on just before its outline, so every outline is wholly its team's colour.
    auto outline = [&](BallWrapper ball, LinearColor colour) {
        if (!canDraw) return;
        const overlay::Sphere sphere = BallSphere(ball);
        if (!overlay::HasOutline(sphere)) return;
        canvas.SetColor(colour);
        overlay::DrawSphereOutline(sphere, canvas, frustum, camera.GetLocation());
    };
    BallWrapper blue(blueBall);
    if (!blue) {
        LogLine("blueBall NULL");
        return;
    }
    outline(blue, kBlue);
    BallWrapper orange(orangeBall);
    if (!orange) {
        LogLine("Orange ball null");
        return;
    }
    outline(orange, kOrange);
}
