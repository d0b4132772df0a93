// BallSpeed: how fast the fastest ball goes, and the fastest it has gone in this match.
//   a hook     after every car's input step, the fastest ball's speed is taken
//   a command  "ballspeed_top" writes the match's top speed on the console
//   a variable "ballspeed_bar" (1 or 0) shows or hides the speed bar
//   a drawable the speed bar at the top of the screen, a pixel for every km/h
//   a page     "plugin settings BallSpeed" shows the top speed
#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "travenor/Sdk.h"

using Travenor::Plugin::PluginDescriptor;
using Travenor::Plugin::PluginSettingsWindow;
using Travenor::Plugin::TravenorPlugin;

namespace {

constexpr char kClassName[] = "BallSpeed";

// The game measures in centimetres a second.
float Kmh(Vector velocity) {
    return std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z) * 0.036f;
}

std::string SpeedText(float kmh) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f km/h", static_cast<double>(kmh));
    return text;
}

class BallSpeed : public TravenorPlugin, public PluginSettingsWindow {
public:
    void onLoad() override {
        gameWrapper->HookEventPost("Function TAGame.Car_TA.SetVehicleInput", [this](std::string) { Measure(); });
        gameWrapper->HookEvent("Function TAGame.MatchType_TA.Init", [this](std::string) { now_ = top_ = 0; });
        cvarManager->registerNotifier(
            "ballspeed_top", [this](std::vector<std::string>) { cvarManager->log("top ball speed " + SpeedText(top_)); },
            "the fastest a ball has gone in this match", 0);
        showBar_ = cvarManager->registerCvar("ballspeed_bar", "1", "1 shows the speed bar, 0 hides it");
        gameWrapper->RegisterDrawable([this](CanvasWrapper canvas) { DrawBar(canvas); });
    }

    void DrawSettings() override {
        const std::string line = "top ball speed " + SpeedText(top_);
        ImGui::TextUnformatted(line.c_str());
    }
    std::string GetSettingsName() override { return kClassName; }
    void SetGuiContext(std::uintptr_t context) override {
        ImGui::SetCurrentContext(reinterpret_cast<ImGuiContext*>(context));
    }

private:
    void Measure() {
        ServerWrapper match = gameWrapper->GetCurrentGameState();
        if (!match) return;
        ArrayWrapper<BallWrapper> balls = match.GetGameBalls();
        now_ = 0;
        for (int i = 0; i < balls.Count(); ++i) {
            if (BallWrapper ball = balls.Get(i)) now_ = std::fmax(now_, Kmh(ball.GetVelocity()));
        }
        top_ = std::fmax(top_, now_);
    }

    void DrawBar(CanvasWrapper canvas) {
        if (showBar_.getStringValue() != "1" || now_ <= 0) return;
        const float width = std::fmin(now_, static_cast<float>(canvas.GetSize().x) - 20);
        canvas.SetColor(LinearColor{255, 255, 0, 255});
        for (float y = 10; y < 14; ++y) canvas.DrawLine(Vector2F{10, y}, Vector2F{10 + width, y});
    }

    CVarWrapper showBar_;
    float now_ = 0;  // km/h, fastest ball at the last input step
    float top_ = 0;  // km/h, fastest since the match began
};

std::shared_ptr<BallSpeed> instance;

}  // namespace

// What the host's loader looks for in every module.
extern "C" TRAVENOR_PLUGIN_API void* getPlugin() {
    if (!instance) instance = std::make_shared<BallSpeed>();
    return &instance;
}

extern "C" TRAVENOR_PLUGIN_API void deleteMe() { instance.reset(); }

extern "C" TRAVENOR_PLUGIN_API const PluginDescriptor exports = {
    95, 0, __FILE__, kClassName, "the fastest ball's speed, on screen and on the console", "1.0", 1, 0,
    &getPlugin, &deleteMe,
};
