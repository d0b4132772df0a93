// Busy, not broken: every tick it sets its timer again and queues a console line, and every car's
// input step queues one more. A host that keeps what plugins hand it grows by the hour with it.
#include "travenor/Sdk.h"

class BrokenPlugin : public Travenor::Plugin::TravenorPlugin {
public:
    void onLoad() override {
        cvarManager->registerNotifier("busy_line", [this](std::vector<std::string>) { ++linesRun_; },
                                      "a line this plugin queues to itself", 0);
        gameWrapper->HookEventPost("Function TAGame.Car_TA.SetVehicleInput",
                                   [this](std::string) { cvarManager->executeCommand("busy_line", false); });
        arm();
    }

private:
    void arm() {
        gameWrapper->SetTimeout(
            [this](GameWrapper*) {
                cvarManager->executeCommand("busy_line", false);
                arm();
            },
            0.0f);
    }
    long linesRun_ = 0;
};
constexpr char kBrokenClass[] = "BusyEveryTick";
#define PLUGIN_PURPOSE "a plugin that is busy every tick, for the validator's own tests"
#include "validator/broken/BrokenExports.h"
