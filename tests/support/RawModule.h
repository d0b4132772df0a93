// A module opened directly through the platform's loader, as the host's loader opens it, without
// the rest of the host.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "host/platform/SharedLibrary.h"
#include "travenor/PluginAbi.h"

namespace testing_support {

struct RawModule {
    explicit RawModule(const std::filesystem::path& path) { library.open(path, error); }
    bool isOpen() const { return library.isOpen(); }
    void close() { library.close(); }
    void* symbol(const char* name) const { return library.symbol(name); }
    std::shared_ptr<Travenor::Plugin::TravenorPlugin>& getPlugin() const {
        return *static_cast<std::shared_ptr<Travenor::Plugin::TravenorPlugin>*>(
            reinterpret_cast<void* (*)()>(symbol("getPlugin"))());
    }
    void deleteMe() const { reinterpret_cast<void (*)()>(symbol("deleteMe"))(); }

    travenor::host::SharedLibrary library;
    std::string error;  // why it did not open
};

}  // namespace testing_support
