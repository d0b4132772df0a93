/*
 * Builds one line of status text from the game clock, the figures the caller measured, a summary
 * of the match and the key hints. It draws that line in a fixed, undecorated, half-transparent
 * window across the top of the display.
 */
#include "host/window/StatusLine.h"

#include <imgui.h>

#include <cstdio>

#include "host/window/KeyBindings.h"

namespace travenor::host {

std::string MatchState(const sim::Game& game) {
    if (!game.server) return "no match";
    std::size_t balls = 0;
    // Only the non-null slots in the ball list count as balls.
    for (auto& ball : game.server->balls) balls += ball != nullptr;
    std::string state = game.online ? "online client" : "offline match";
    if (game.server->playlist) state += ", playlist " + std::to_string(game.server->playlist->id);
    // For example, "offline match, playlist 3, 1 ball"; the singular is used only for exactly one
    // ball.
    return state + ", " + std::to_string(balls) + (balls == 1 ? " ball" : " balls");
}

void DrawStatusLine(const sim::Game& game, const StatusFigures& figures) {
    char text[320];
    // snprintf cuts the text at 319 characters if the camera name or the key hints make it longer.
    std::snprintf(text, sizeof text,
                  "%.1f s | %.0f steps/s | %.0f fps | %s | %s x%.2f | %s | %s",
                  game.clock, figures.stepsPerSecond, figures.framesPerSecond, MatchState(game).c_str(),
                  figures.paused ? "paused" : "running", figures.timeScale, figures.camera.c_str(), StatusKeys().c_str());
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    // A height of 0 lets the window fit itself to the height of the text.
    ImGui::SetNextWindowSize(ImVec2(ImGui::GetIO().DisplaySize.x, 0));
    ImGui::SetNextWindowBgAlpha(0.6f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("Status", nullptr, flags)) ImGui::TextUnformatted(text);
    ImGui::End();
}

}  // namespace travenor::host
