// The 3D view in the live window: the game's camera view of the pitch, cars and balls, then exactly
// the calls every plugin's drawable made this frame, drawn behind the host's panels.
#pragma once
#include "host/picture/SceneView.h"

struct ImDrawList;

namespace travenor::host {

// pixelScale turns canvas pixels into Dear ImGui's coordinates (1 unless the display is scaled).
void DrawSceneView(ImDrawList& list, const SceneView& scene, const sim::Canvas& canvas, float pixelScale);

}  // namespace travenor::host
