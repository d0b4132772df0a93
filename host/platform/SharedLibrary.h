// A module opened through the platform's loader: dlopen on POSIX systems, LoadLibraryW on Windows.
#pragma once
#include <filesystem>
#include <string>

namespace travenor::host {

class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary() { close(); }
    SharedLibrary(SharedLibrary&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Opens the module with every reference resolved now; on failure stays closed and fills error.
    bool open(const std::filesystem::path& file, std::string& error);
    void close();
    bool isOpen() const { return handle_ != nullptr; }
    void* symbol(const char* name) const;      // null when the module does not export it

    // Whether the process still holds the module mapped, without taking a reference to it.
    static bool IsMapped(const std::filesystem::path& file);

private:
    void* handle_ = nullptr;
};

}  // namespace travenor::host
