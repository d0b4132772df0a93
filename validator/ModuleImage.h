// What the validator asks the platform's loader about a module the host has loaded, without loading
// it again: where an address lies, and what the module exports under a name.
#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>

namespace travenor::validator {

// The file of the module that maps `address`; empty when none does.
std::filesystem::path ModuleAt(const void* address);

struct ExportedData {
    const void* address = nullptr;
    // Its size as the module records it: ELF symbols carry one; a PE export table does not.
    std::optional<std::size_t> size;
};

// The data `module` exports as `name`; nothing when the module is not mapped or exports no such name.
std::optional<ExportedData> FindExport(const std::filesystem::path& module, const char* name);

}  // namespace travenor::validator
