// Every frame, both team balls outlined in their team colours: offline always, online only in
// playlist 24. Also where a missing or stale pair is noticed each frame.
#include <cmath>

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

// Whether the view's corners lie within 1e7 of the camera, where float still places them to within a
// unit, far inside the near distance of 50. Beyond it (a field of view within a few hundredths of a
// degree of 180°, or a canvas thousands of times taller than wide) the planes are rounded so coarsely
// that points behind the camera pass them.
bool IsFineEnough(const overlay::Frustum& frustum, Vector camera) {
    constexpr float kFarthestCorner = 1e7f;
    for (const Vector& corner : frustum.corners) {
        if (!(std::fabs(corner.x - camera.x) <= kFarthestCorner && std::fabs(corner.y - camera.y) <= kFarthestCorner &&
              std::fabs(corner.z - camera.z) <= kFarthestCorner))
            return false;
    }
    return true;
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
    // of 180° or more folds the frustum back on itself and one below zero mirrors it; one just
    // below 180° spreads it too far for float (IsFineEnough).
    const Vector2 size = canvas.GetSize();
    const bool canDraw = size.x > 0 && size.y > 0 && fov > 0 && fov < 180 && frustum.IsFinite() &&
                         IsFineEnough(frustum, cameraLocation);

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
