// Files the host makes where someone else may have planted something first: the file is made by
// this call or not at all, so that writing it can never follow a symbolic link, land in another
// file or truncate one.
#pragma once
#include <filesystem>
#include <istream>
#include <string>

namespace travenor::host {

// Makes `file` (nothing of that name may exist, a link included) and writes all of `from` into
// it; on failure says why, and leaves no part of the file behind that it made.
[[nodiscard]] bool WriteNewFile(const std::filesystem::path& file, std::istream& from, std::string& why);

}  // namespace travenor::host
