/*
 * Wires the plugin into the host at load: keeps the console manager for log lines, hooks the
 * own-goal guard, a spawnBalls command, the overlay and a reset at each match start, and starts
 * the messenger for ball messages.
 */
#include "plugin/Korvane.h"

#include "netcode/CompanionNames.h"
#include "netcode/NetcodeManager.h"
#include "plugin/ModuleState.h"

extern "C" const Travenor::Plugin::PluginDescriptor exports;

void Korvane::onLoad() {
    logCvarManager = cvarManager;
    gameWrapper->HookEventPost("Function TAGame.Car_TA.SetVehicleInput",
                               [this](std::string) { GuardOwnNets(); });
    cvarManager->registerNotifier(
        "spawnBalls", [this](std::vector<std::string>) { SpawnBalls(true); }, "DESCRIPTION", 0);
    gameWrapper->RegisterDrawable([this](CanvasWrapper canvas) { RenderOverlay(canvas); });
    gameWrapper->HookEvent("Function TAGame.MatchType_TA.Init", [this](std::string) { ForgetBalls(); });
    netcode = std::make_shared<NetcodeManager>(
        cvarManager, gameWrapper, exports,
        [this](const std::string& message, PriWrapper sender) { OnNetcodeMessage(message, sender); });
    CVarWrapper logLevel = cvarManager->getCvar(kCompanionLogLevel);
    // Set only when the variable is registered; otherwise the handle tests false.
    if (logLevel) logLevel.setValue("2");
}
