// A path as UTF-8 text for console lines and module names: whatever the platform's code page, no
// character is lost and nothing throws.
#pragma once
#include <filesystem>
#include <string>

namespace travenor::host {

inline std::string PathText(const std::filesystem::path& path) {
    auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace travenor::host
