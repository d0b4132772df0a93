// The 3D view in the live window: the game's camera view of the pitch, cars and balls, then exactly
// the calls every plugin's drawable made this frame, drawn behind the host's panels. The arena's
// surfaces are filled (sky, floor, walls and the inside of the nets each in their own shade), cars
// are solid boxes, and each ball casts a shadow on the floor. The sky is the window's background.
#pragma once
#include "host/picture/SceneView.h"

struct ImDrawList;

namespace travenor::host {

inline constexpr Rgb kSky{96, 140, 190};
inline constexpr Rgb kFloor{38, 102, 52};
inline constexpr Rgb kSideWall{74, 82, 100};
inline constexpr Rgb kEndWall{92, 98, 118};
inline constexpr Rgb kBallShadow{20, 52, 28};

// pixelScale turns canvas pixels into Dear ImGui's coordinates (1 unless the display is scaled).
void DrawSceneView(ImDrawList& list, const SceneView& scene, const sim::Canvas& canvas, const sim::Game& game,
                   float pixelScale);

}  // namespace travenor::host
