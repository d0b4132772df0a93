/*
 * Tells the host two things about its own process on each platform: the folder holding its
 * executable, empty when that cannot be found, and whether standard input is a terminal.
 */
#include "host/platform/ProgramPlace.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>

#include <vector>
#else
#include <unistd.h>
#endif

namespace travenor::host {

#if defined(_WIN32)

std::filesystem::path ExecutableFolder() {
    // Wide all the way: a folder named in any script still works.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        // A length below the buffer size means the whole name fit; a name cut short doubles the
        // buffer, giving up with an empty path at 32768 wide characters.
        if (length < buffer.size()) return std::filesystem::path(buffer.data()).parent_path();
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

bool StandardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

#else

std::filesystem::path ExecutableFolder() {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe.parent_path();
}

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) != 0; }

#endif

}  // namespace travenor::host
