/*
 * Copies a stream into a file that must not yet exist, through one create, write and close path
 * per platform behind a common Handle. Creation is exclusive and does not follow a link at the
 * path, so nothing already there is written through. Any failure after creation removes the partly
 * written file and leaves a reason in why.
 */
#include "host/platform/NewFile.h"

#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace travenor::host {
namespace {

#if defined(_WIN32)

struct Handle {
    HANDLE handle = INVALID_HANDLE_VALUE;
    // The destructor closes only a handle that Close has not already released, so early returns do
    // not leak it.
    ~Handle() { if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle); }
};

std::string ErrorText() { return std::system_category().message(static_cast<int>(GetLastError())); }

// CREATE_NEW fails on any existing entry, a link included; the reparse flag keeps it from following one.
bool Create(const std::filesystem::path& file, Handle& out, std::string& why) {
    out.handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (out.handle == INVALID_HANDLE_VALUE) why = ErrorText();
    return out.handle != INVALID_HANDLE_VALUE;
}

bool Write(Handle& out, const char* data, std::size_t size, std::string& why) {
    DWORD written = 0;
    // A single WriteFile call; fewer bytes written than asked counts as a failure.
    if (WriteFile(out.handle, data, static_cast<DWORD>(size), &written, nullptr) && written == size) return true;
    why = ErrorText();
    return false;
}

bool Close(Handle& out, std::string& why) {
    const bool ok = CloseHandle(out.handle) != 0;
    out.handle = INVALID_HANDLE_VALUE;
    if (!ok) why = ErrorText();
    return ok;
}

#else

struct Handle {
    int fd = -1;
    ~Handle() { if (fd >= 0) ::close(fd); }
};

std::string ErrorText() { return std::generic_category().message(errno); }

bool Create(const std::filesystem::path& file, Handle& out, std::string& why) {
    // O_CLOEXEC keeps the descriptor from passing into child processes.
    out.fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0755);
    if (out.fd < 0) why = ErrorText();
    return out.fd >= 0;
}

bool Write(Handle& out, const char* data, std::size_t size, std::string& why) {
    while (size > 0) {
        const auto written = ::write(out.fd, data, size);
        // A write interrupted by a signal before any byte went out is retried rather than
        // reported.
        if (written < 0 && errno == EINTR) continue;
        // A zero-byte write counts as a failure, since retrying it could loop forever.
        if (written <= 0) {
            why = written < 0 ? ErrorText() : "nothing was written";
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool Close(Handle& out, std::string& why) {
    const bool ok = ::close(out.fd) == 0;
    out.fd = -1;
    if (!ok) why = ErrorText();
    return ok;
}

#endif

}  // namespace

bool WriteNewFile(const std::filesystem::path& file, std::istream& from, std::string& why) {
    Handle out;
    if (!Create(file, out, why)) return false;
    bool ok = true;
    char buffer[64 * 1024];
    while (ok && from) {
        // At the end of the input, read() sets failbit and gcount gives the short last chunk,
        // which is still written before the loop stops.
        from.read(buffer, sizeof buffer);
        if (from.gcount() > 0) ok = Write(out, buffer, static_cast<std::size_t>(from.gcount()), why);
    }
    if (ok && from.bad()) {
        ok = false;
        why = "cannot read the source";
    }
    // Close is evaluated first, so it runs even after a failed write; a close error replaces why.
    ok = Close(out, why) && ok;
    if (!ok) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);  // the file is this call's own: it was made above
    }
    return ok;
}

}  // namespace travenor::host
