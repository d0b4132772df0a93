/*
 * Draws one frame as an RGB picture and writes it to a PNG. The scene's lines go first, then its
 * balls filled grey, then the canvas's recorded draw calls on top, all over a field-green
 * background.
 */
#include "host/picture/FrameImage.h"

#include "host/picture/RgbImage.h"
#include "host/picture/SceneView.h"

namespace travenor::host {

// SetColor calls change the colour for the lines that follow, starting from white; every other
// call is drawn as a line.
void DrawFrame(const sim::Canvas& canvas, const sim::Game& game, RgbImage& image) {
    const SceneView scene = ViewScene(canvas, game);
    for (const SceneLine& line : scene.lines) image.line(line.from.x, line.from.y, line.to.x, line.to.y, line.colour);
    for (const SceneBall& ball : scene.balls) image.fillConvex(ball.rim, kBallGrey);
    Rgb colour{255, 255, 255};
    for (const sim::DrawCall& call : canvas.calls) {
        if (call.type == sim::DrawCall::Type::SetColor) colour = ToRgb(call.color);
        else image.line(call.start.x, call.start.y, call.end.x, call.end.y, colour);
    }
}

// Returns the result of writePng.
bool WriteFramePng(const sim::Canvas& canvas, const sim::Game& game, const std::filesystem::path& file) {
    RgbImage image(canvas.size.x, canvas.size.y, kFieldGreen);
    DrawFrame(canvas, game, image);
    return image.writePng(file);
}

}  // namespace travenor::host
