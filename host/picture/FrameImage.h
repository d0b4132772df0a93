// Frames a user can look at: a plain view of the pitch and the balls, with every line the plugins
// drew on top in its colour, written as a PNG image.
#pragma once
#include <filesystem>

#include "host/picture/SceneView.h"
#include "sim/Game.h"

namespace travenor::host {

class RgbImage;

inline constexpr Rgb kFieldGreen{24, 64, 32};
inline constexpr Rgb kBallGrey{150, 150, 150};

void DrawFrame(const sim::Canvas& canvas, const sim::Game& game, RgbImage& image);
bool WriteFramePng(const sim::Canvas& canvas, const sim::Game& game, const std::filesystem::path& file);

}  // namespace travenor::host
