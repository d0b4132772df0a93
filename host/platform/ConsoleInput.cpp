/*
 * Platform-specific console input: a terminal check, a wait bounded by a timeout that returns true
 * once reading would not block, and the raw read.
 */
#include "host/platform/ConsoleInput.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace travenor::host {

#if defined(_WIN32)

bool IsTerminal(int fd) { return _isatty(fd) != 0; }

bool WaitForInput(int fd, std::chrono::milliseconds timeout) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) return true;  // the read reports it
    switch (GetFileType(handle)) {
    case FILE_TYPE_PIPE: {
        // A pipe's handle is always signalled: only asking what is waiting tells.
        const auto until = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            DWORD waiting = 0;
            // A failed peek, as on a closed pipe, counts as ready so that the read reports the end
            // or the error.
            if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr) || waiting > 0) return true;
            if (std::chrono::steady_clock::now() >= until) return false;
            // Checks about once a millisecond until the deadline passes.
            Sleep(1);
        }
    }
    case FILE_TYPE_CHAR:
        return WaitForSingleObject(handle, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
    default:
        return true;  // a file never keeps a reader waiting
    }
}

long ReadInput(int fd, char* buffer, std::size_t size) {
    return _read(fd, buffer, static_cast<unsigned>(size));
}

#else

bool IsTerminal(int fd) { return isatty(fd) != 0; }

bool WaitForInput(int fd, std::chrono::milliseconds timeout) {
    pollfd input{fd, POLLIN, 0};
    // poll gives −1 on an error, which also counts as ready so the read reports it; a hung-up
    // input wakes it as well.
    return poll(&input, 1, static_cast<int>(timeout.count())) != 0;
}

long ReadInput(int fd, char* buffer, std::size_t size) { return read(fd, buffer, size); }

#endif

}  // namespace travenor::host
