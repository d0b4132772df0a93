// Broken on purpose: at load it starts a helper process of its own that holds the inherited output
// open and does not end for a day (on POSIX systems in a session of its own).
#if defined(_WIN32)
#include <windows.h>

#include <string>
#else
#include <unistd.h>
#endif

#include "travenor/Sdk.h"

class BrokenPlugin : public Travenor::Plugin::TravenorPlugin {
public:
    void onLoad() override {
#if defined(_WIN32)
        // Any long-lived program will do; every Windows has this one, and it waits a second a ping.
        wchar_t system[MAX_PATH];
        const UINT length = GetSystemDirectoryW(system, MAX_PATH);
        std::wstring commandLine = L"\"" + std::wstring(system, length) + L"\\ping.exe\" -n 86400 127.0.0.1";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                           &process)) {
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
#else
        if (fork() == 0) {
            setsid();
            for (;;) pause();
        }
#endif
    }
};
constexpr char kBrokenClass[] = "ForksHelper";
#include "validator/broken/BrokenExports.h"
