// Broken on purpose: it dereferences null in its 10,000th vehicle-input hook call, some ten seconds
// into a 4v4; short tests never get there.
#include "travenor/Sdk.h"

namespace {
int* volatile nowhere = nullptr;
}

class BrokenPlugin : public Travenor::Plugin::TravenorPlugin {
public:
    void onLoad() override {
        gameWrapper->HookEventPost("Function TAGame.Car_TA.SetVehicleInput", [this](std::string) {
            if (++calls_ == 10000) *nowhere = 1;
        });
    }

private:
    long calls_ = 0;
};
constexpr char kBrokenClass[] = "CrashOnTenThousandthInput";
#include "validator/broken/BrokenExports.h"
