// The plugin object the host drives. Its handlers live beside the subsystem they belong to:
// mode/ (ball pair, own-goal guard, assignment exchange), overlay/ (RenderOverlay), and
// plugin/ (onLoad and the settings window).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "travenor/Sdk.h"

class NetcodeManager;

class Korvane : public Travenor::Plugin::TravenorPlugin, public Travenor::Plugin::PluginSettingsWindow {
public:
    void onLoad() override;                              // wires the plugin into the host

    // Settings window
    void DrawSettings() override;                        // the page's one line of text
    std::string GetSettingsName() override;              // "Korvane"
    void SetGuiContext(std::uintptr_t ctx) override;     // adopt the host's Dear ImGui context

    // Team ball mode
    void SpawnBalls(bool spawnIfWrong);                  // find the pair, respawn two balls, or ask the match host
    bool AreBallsValid();                                // are the game's two balls the remembered pair?
    void ForgetBalls();                                  // no pair, no request outstanding
    void GuardOwnNets();                                 // send team balls back out of their own nets
    void OnNetcodeMessage(const std::string& message, PriWrapper sender);  // ball assignment exchange

    // Overlay
    void RenderOverlay(CanvasWrapper canvas);            // outline both team balls

    std::shared_ptr<NetcodeManager> netcode;             // the messenger; created by onLoad
    int shotLineY = 5040;                                // |Y| beyond which a ball heading in is a shot
    std::uint64_t blueBall = 0;                          // address of the blue team's ball; 0 for none
    std::uint64_t orangeBall = 0;                        // address of the orange team's ball; 0 for none
    bool ballRequestPending = false;                     // "ball_loc" sent and not answered yet

private:
    void BounceBall(BallWrapper ball);                   // log the shot and reverse the ball's Y velocity
};
