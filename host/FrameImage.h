// Frames a user can look at: a plain view of the pitch and the balls, with every line the plugins
// drew on top in its colour, written as a PNG image.
#pragma once
#include <filesystem>

#include "sim/Game.h"

namespace travenor::host {

bool WriteFramePng(const sim::Canvas& canvas, const sim::Game& game, const std::filesystem::path& file);

}  // namespace travenor::host
