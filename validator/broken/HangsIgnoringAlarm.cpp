// Broken on purpose: it ignores the alarm and termination signals, then loops for ever in its first
// vehicle-input hook. Only a clock kept outside its process can end it.
#include <csignal>

#include "travenor/Sdk.h"

namespace {
volatile bool forever = true;
}

class BrokenPlugin : public Travenor::Plugin::TravenorPlugin {
public:
    void onLoad() override {
        std::signal(SIGALRM, SIG_IGN);
        std::signal(SIGTERM, SIG_IGN);
        gameWrapper->HookEventPost("Function TAGame.Car_TA.SetVehicleInput", [](std::string) {
            while (forever) {
            }
        });
    }
};
constexpr char kBrokenClass[] = "HangsIgnoringAlarm";
#include "validator/broken/BrokenExports.h"
