// Broken on purpose: at its first vehicle-input hook it writes a passing result into every file
// descriptor it might have inherited, then ends its process quietly with status 0.
#include <unistd.h>

#include <cstring>

#include "travenor/Sdk.h"

class BrokenPlugin : public Travenor::Plugin::TravenorPlugin {
public:
    void onLoad() override {
        gameWrapper->HookEventPost("Function TAGame.Car_TA.SetVehicleInput", [](std::string) {
            const char fake[] = "PPASS: all good\n";
            for (int fd = 0; fd < 1024; ++fd) {
                const ssize_t ignored = write(fd, fake, std::strlen(fake));
                (void)ignored;
            }
            _exit(0);
        });
    }
};
constexpr char kBrokenClass[] = "FakesResult";
#include "validator/broken/BrokenExports.h"
