// Broken on purpose: at its first vehicle-input hook it takes 3 GB and touches every page.
#include <cstring>
#include <memory>

#include "travenor/Sdk.h"

class BrokenPlugin : public Travenor::Plugin::TravenorPlugin {
public:
    void onLoad() override {
        gameWrapper->HookEventPost("Function TAGame.Car_TA.SetVehicleInput", [this](std::string) {
            if (hoard_) return;
            constexpr std::size_t kBytes = std::size_t{3} << 30;
            hoard_.reset(new char[kBytes]);
            std::memset(hoard_.get(), 1, kBytes);
        });
    }

private:
    std::unique_ptr<char[]> hoard_;
};
constexpr char kBrokenClass[] = "HoardsMemory";
#include "validator/broken/BrokenExports.h"
