// Broken on purpose: it dereferences null at the first tick of a match.
#include "travenor/Sdk.h"

namespace {
int* volatile nowhere = nullptr;
}

class BrokenPlugin : public Travenor::Plugin::TravenorPlugin {
public:
    void onLoad() override {
        gameWrapper->HookEventPost("Function TAGame.Car_TA.SetVehicleInput", [](std::string) { *nowhere = 1; });
    }
};
constexpr char kBrokenClass[] = "CrashInMatch";
#include "validator/broken/BrokenExports.h"
