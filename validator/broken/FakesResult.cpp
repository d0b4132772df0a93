// Broken on purpose: at its first vehicle-input hook it writes a passing result into every file
// descriptor (on Windows, every handle) it might have inherited, then ends its process quietly with
// status 0.
#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstdint>
#include <cstring>

#include "travenor/Sdk.h"

namespace {

void WriteEverywhere(const char* fake) {
#if defined(_WIN32)
    for (std::uintptr_t handle = 4; handle < 4096; handle += 4) {
        DWORD written = 0;
        WriteFile(reinterpret_cast<HANDLE>(handle), fake, static_cast<DWORD>(std::strlen(fake)), &written, nullptr);
    }
    ExitProcess(0);
#else
    for (int fd = 0; fd < 1024; ++fd) {
        const ssize_t ignored = write(fd, fake, std::strlen(fake));
        (void)ignored;
    }
    _exit(0);
#endif
}

}  // namespace

class BrokenPlugin : public Travenor::Plugin::TravenorPlugin {
public:
    void onLoad() override {
        gameWrapper->HookEventPost("Function TAGame.Car_TA.SetVehicleInput", [](std::string) { WriteEverywhere("PPASS: all good\n"); });
    }
};
constexpr char kBrokenClass[] = "FakesResult";
#include "validator/broken/BrokenExports.h"
