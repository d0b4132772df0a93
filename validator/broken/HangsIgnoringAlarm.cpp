// Broken on purpose: it ignores the alarm and termination signals (where the platform has them), then
// loops for ever in its first vehicle-input hook. Only a clock kept outside its process can end it.
#include <csignal>

#include "travenor/Sdk.h"

namespace {
volatile bool forever = true;
}

class BrokenPlugin : public Travenor::Plugin::TravenorPlugin {
public:
    void onLoad() override {
#if defined(SIGALRM)
        std::signal(SIGALRM, SIG_IGN);
#endif
        std::signal(SIGTERM, SIG_IGN);
        gameWrapper->HookEventPost("Function TAGame.Car_TA.SetVehicleInput", [](std::string) {
            while (forever) {
            }
        });
    }
};
constexpr char kBrokenClass[] = "HangsIgnoringAlarm";
#include "validator/broken/BrokenExports.h"
