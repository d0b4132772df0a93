/*
 * Gives each test a host in a fresh temporary folder with an empty plugins folder and the console
 * commands installed. Install copies the built modules to where the host looks for them, and
 * LoadKorvane loads them by name. TearDown destroys the host before it resets the simulated game
 * and deletes the folder.
 */
#include "tests/support/HostFixture.h"

namespace testing_support {

std::filesystem::path KorvaneModule() { return KORVANE_MODULE_PATH; }
std::filesystem::path CompanionModule() { return COMPANION_MODULE_PATH; }

void HostTest::SetUp() {
    temporary = std::make_unique<TemporaryFolder>("host");
    folder = temporary->path();
    std::filesystem::create_directories(folder / "plugins");
    host = std::make_unique<travenor::host::Host>(folder);
    travenor::host::InstallCommands(*host);
}

void HostTest::TearDown() {
    // The host goes first, while the game it works in still exists. The folder is removed last,
    // once nothing uses its files.
    host.reset();
    travenor::sim::ResetGame();
    temporary.reset();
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
    // The companion is loaded before Korvane, so it is already in place when Korvane loads.
    if (companion == Companion::Loaded) {
        ASSERT_TRUE(host->loader.load("NetcodePlugin"));
    }
    ASSERT_TRUE(host->loader.load("Korvane"));
}

Korvane& HostTest::korvane() {
    auto plugin = host->loader.plugin("Korvane");
    // Throws, rather than returning a reference to nothing, when no plugin of that name is loaded.
    if (!plugin) throw std::runtime_error("Korvane is not loaded");
    return *static_cast<Korvane*>(plugin.get());
}

std::vector<std::string> HostTest::run(const std::string& consoleLine) {
    std::size_t from = mark();
    host->execute(consoleLine);
    return linesSince(from);
}

}  // namespace testing_support
