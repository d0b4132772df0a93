// A fresh folder under the system's temporary folder, named after the running test and this
// process, removed with everything in it when it goes.
#pragma once
#include <filesystem>
#include <string>

namespace testing_support {

class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& purpose);  // e.g. "host": korvane-host-PID-TEST
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace testing_support
