#include "host/window/SceneRenderer.h"

#include <imgui.h>

#include <cmath>
#include <vector>

#include "host/picture/FrameImage.h"

namespace travenor::host {
namespace {

ImU32 Colour(Rgb c) { return IM_COL32(c.r, c.g, c.b, 255); }

// Dear ImGui stores vertices as floats; beyond this a coordinate only loses precision and time.
bool Drawable(Vector2F p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < 1e6f && std::fabs(p.y) < 1e6f; }

}  // namespace

void DrawSceneView(ImDrawList& list, const SceneView& scene, const sim::Canvas& canvas, float pixelScale) {
    // Lines one pixel wide in their exact colour, as in the frame images.
    list.Flags &= ~(ImDrawListFlags_AntiAliasedLines | ImDrawListFlags_AntiAliasedLinesUseTex |
                    ImDrawListFlags_AntiAliasedFill);
    auto at = [pixelScale](Vector2F p) { return ImVec2(p.x * pixelScale, p.y * pixelScale); };
    auto line = [&](Vector2F a, Vector2F b, ImU32 colour) {
        if (Drawable(a) && Drawable(b)) list.AddLine(at(a), at(b), colour);
    };
    for (const SceneLine& l : scene.lines) line(l.from, l.to, Colour(l.colour));
    std::vector<ImVec2> rim;
    for (const SceneBall& ball : scene.balls) {
        rim.clear();
        for (Vector2F p : ball.rim)
            if (Drawable(p)) rim.push_back(at(p));
        if (rim.size() == ball.rim.size()) list.AddConvexPolyFilled(rim.data(), int(rim.size()), Colour(kBallGrey));
    }
    ImU32 colour = IM_COL32_WHITE;
    for (const sim::DrawCall& call : canvas.calls) {
        if (call.type == sim::DrawCall::Type::SetColor) colour = Colour(ToRgb(call.color));
        else line(call.start, call.end, colour);
    }
}

}  // namespace travenor::host
