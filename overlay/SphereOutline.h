// A ball drawn as a wireframe globe: 30 meridians of 16 points each from pole to pole, joined by
// 14 latitude circles, turning with the ball.
//   point[i][j] = rotation · Qi · Qj · (0, 0, 0.95·radius) + center,
//   Qi a turn of 12°·i about Z, Qj a turn of 12°·j about X.
// A point is visible when it lies inside the frustum and its sight line to the camera clears a
// sphere of 0.9·radius about the centre. A line is drawn whole when both its ends are visible,
// never cut at the frustum's edge; for each point, its meridian step comes before its latitude step.
// The host is asked to project each point at most once, when the first drawn line needs it (a line's
// start before its end).
#pragma once
#include "overlay/Frustum.h"
#include "overlay/Sphere.h"
#include "travenor/CanvasWrapper.h"

namespace overlay {

inline constexpr int kMeridians = 30;
inline constexpr int kPointsPerMeridian = 16;

Vector OutlinePoint(const Sphere& sphere, int meridian, int point);  // point[meridian][point] above

void DrawSphereOutline(Sphere sphere, CanvasWrapper canvas, const Frustum& frustum, Vector viewPoint);

}  // namespace overlay
