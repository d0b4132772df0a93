/*
 * Wraps the platform loader behind a single handle that is null whenever nothing is open: open
 * binds every reference at load, symbol looks up an export, close releases the module, and
 * IsMapped asks whether a file is already mapped without keeping it. Open, move assignment and
 * destruction each close what was held first.
 */
#include "host/platform/SharedLibrary.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace travenor::host {

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    // The self check keeps a self-move from closing the handle it would then keep.
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

#if defined(_WIN32)

namespace {

std::string LastErrorText() {
    DWORD code = GetLastError();
    char* message = nullptr;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, reinterpret_cast<char*>(&message), 0, nullptr);
    // With no system text the message is "error " and the code; line breaks and spaces at the end
    // are trimmed.
    std::string text = length ? std::string(message, length) : "error " + std::to_string(code);
    if (message) LocalFree(message);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

bool SharedLibrary::open(const std::filesystem::path& file, std::string& error) {
    close();
    // The module's own folder first for its dependencies, then the program's; that search takes
    // an absolute path only.
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ignored);
    HMODULE module = LoadLibraryExW(absolute.c_str(), nullptr,
                                    LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!module) {
        error = LastErrorText();
        return false;
    }
    handle_ = module;
    return true;
}

void SharedLibrary::close() {
    if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

void* SharedLibrary::symbol(const char* name) const {
    if (!handle_) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

bool SharedLibrary::IsMapped(const std::filesystem::path& file) {
    std::error_code ignored;
    // GetModuleHandleW adds no reference, so there is nothing to free.
    return GetModuleHandleW(std::filesystem::absolute(file, ignored).c_str()) != nullptr;
}

#else

bool SharedLibrary::open(const std::filesystem::path& file, std::string& error) {
    close();
    // RTLD_LOCAL keeps this module's symbols from resolving references in modules loaded later.
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        // dlerror can return null, so error is never set from a null pointer.
        error = why ? why : "unknown error";
        return false;
    }
    return true;
}

void SharedLibrary::close() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
}

void* SharedLibrary::symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

bool SharedLibrary::IsMapped(const std::filesystem::path& file) {
    // RTLD_NOLOAD only returns a handle for a module already loaded, and never loads one.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return false;
    dlclose(handle);  // NOLOAD took a reference of its own
    return true;
}

#endif

}  // namespace travenor::host
