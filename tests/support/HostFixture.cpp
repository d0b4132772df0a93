#include "tests/support/HostFixture.h"

#include <unistd.h>

namespace testing_support {

std::filesystem::path KorvaneModule() { return KORVANE_MODULE_PATH; }
std::filesystem::path CompanionModule() { return COMPANION_MODULE_PATH; }

void HostTest::SetUp() {
    folder = std::filesystem::temp_directory_path() /
             ("korvane-test-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "plugins");
    host = std::make_unique<travenor::host::Host>(folder);
}

void HostTest::TearDown() {
    host.reset();
    travenor::sim::ResetGame();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void HostTest::Install(Companion companion) {
    std::filesystem::copy_file(KorvaneModule(), folder / "plugins" / "Korvane.dll",
                               std::filesystem::copy_options::overwrite_existing);
    if (companion == Companion::Loaded || companion == Companion::InstalledOnly)
        std::filesystem::copy_file(CompanionModule(), folder / "plugins" / "NetcodePlugin.dll",
                                   std::filesystem::copy_options::overwrite_existing);
    if (companion == Companion::PackageOnly) {
        std::filesystem::create_directories(folder / "packages" / "166");
        std::filesystem::copy_file(CompanionModule(), folder / "packages" / "166" / "NetcodePlugin.dll");
    }
}

void HostTest::LoadKorvane(Companion companion) {
    Install(companion);
    if (companion == Companion::Loaded) {
        ASSERT_TRUE(host->loader.load("NetcodePlugin"));
    }
    ASSERT_TRUE(host->loader.load("Korvane"));
}

Korvane& HostTest::korvane() {
    auto plugin = host->loader.plugin("Korvane");
    if (!plugin) throw std::runtime_error("Korvane is not loaded");
    return *static_cast<Korvane*>(plugin.get());
}

std::vector<std::string> HostTest::run(const std::string& consoleLine) {
    std::size_t from = mark();
    host->execute(consoleLine);
    return linesSince(from);
}

}  // namespace testing_support
