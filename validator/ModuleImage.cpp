/*
 * Asks the platform loader about modules already in the process, without loading them. On Windows,
 * GetModuleHandleEx finds the module from an address without changing its reference count, and
 * GetProcAddress finds an export, which carries no size. On ELF systems, dladdr names the file,
 * and dlopen with RTLD_NOLOAD, dlsym and dladdr1 give an export's symbol table entry and its
 * recorded size.
 */
#include "validator/ModuleImage.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#endif

namespace travenor::validator {

#if defined(_WIN32)

std::filesystem::path ModuleAt(const void* address) {
    HMODULE module = nullptr;
    if (!address || !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                        static_cast<LPCWSTR>(address), &module))
        return {};
    wchar_t file[4096];
    const DWORD length = GetModuleFileNameW(module, file, 4096);
    // A length of 4096 means the path was cut short, so it yields an empty path just as a failed
    // lookup does.
    return length > 0 && length < 4096 ? std::filesystem::path(std::wstring(file, length)) : std::filesystem::path();
}

std::optional<ExportedData> FindExport(const std::filesystem::path& module, const char* name) {
    std::error_code ignored;
    // GetModuleHandleW finds only a module already mapped; an unmapped library yields no handle
    // and no export.
    HMODULE handle = GetModuleHandleW(std::filesystem::absolute(module, ignored).c_str());
    const void* address = handle ? reinterpret_cast<const void*>(GetProcAddress(handle, name)) : nullptr;
    if (!address) return std::nullopt;
    return ExportedData{address, std::nullopt};
}

#else

std::filesystem::path ModuleAt(const void* address) {
    Dl_info info{};
    return address && dladdr(address, &info) && info.dli_fname ? std::filesystem::path(info.dli_fname) : std::filesystem::path();
}

std::optional<ExportedData> FindExport(const std::filesystem::path& module, const char* name) {
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return std::nullopt;
    void* symbol = dlsym(handle, name);
    Dl_info info{};
    void* entryAddress = nullptr;
    // With RTLD_DL_SYMENT, dladdr1 fills entryAddress with the symbol's ELF table entry, whose
    // st_size becomes the reported size.
    const bool found = symbol && dladdr1(symbol, &info, &entryAddress, RTLD_DL_SYMENT) && entryAddress;
    dlclose(handle);  // NOLOAD took a reference of its own
    if (!found) return std::nullopt;
    return ExportedData{symbol, static_cast<std::size_t>(static_cast<const ElfW(Sym)*>(entryAddress)->st_size)};
}

#endif

}  // namespace travenor::validator
