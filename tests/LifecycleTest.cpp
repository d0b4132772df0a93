// What survives a plugin's unload and reload: the installer beside loaded plugins, lines a plugin
// queued, and listeners on variables whose owner comes and goes.
#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "tests/support/HostFixture.h"

using testing::Contains;
using testing::IsEmpty;
using testing::Not;
using testing_support::CompanionModule;
using testing_support::HostTest;
using testing_support::KorvaneModule;

namespace {

std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

}  // namespace

TEST_F(HostTest, InstallerLeavesTheLibraryOfALoadedPluginAlone) {
    LoadKorvane(Companion::Loaded);
    // A package whose library differs from the loaded one: writing it over the mapped image would
    // change code under the running plugin.
    std::filesystem::create_directories(folder / "packages" / "166");
    std::filesystem::copy_file(KorvaneModule(), folder / "packages" / "166" / "NetcodePlugin.dll");
    const std::string before = Bytes(folder / "plugins" / "NetcodePlugin.dll");

    EXPECT_THAT(run("trv_install 166"), Contains("trv_install: installing package 166"));
    std::size_t from = mark();
    game().tick();
    EXPECT_THAT(linesSince(from), Contains("trv_install: NetcodePlugin is loaded; its library is left as it is"));
    EXPECT_EQ(Bytes(folder / "plugins" / "NetcodePlugin.dll"), before);
    host->execute("match start balls 2");
    EXPECT_THAT(run("NETCODE_Message_In \"[Korvane]ball_loc\""), Contains("Got Netcode message: ball_loc"));
}

TEST_F(HostTest, TwoQueuedInstallRequestsLoadTheCompanionOnce) {
    LoadKorvane(Companion::PackageOnly);
    korvane().cvarManager->executeCommand("trv_install 166", false);  // as a second attempt would
    std::size_t from = mark();
    game().advance(0.1);
    const auto lines = linesSince(from);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Loaded plugin NetcodePlugin (NetcodePlugin)"), 1);
    EXPECT_THAT(lines, Contains("trv_install: NetcodePlugin is loaded; its library is left as it is"));
    EXPECT_EQ(Bytes(folder / "plugins" / "NetcodePlugin.dll"), Bytes(CompanionModule()));
    EXPECT_FALSE(std::filesystem::exists(folder / "plugins" / "NetcodePlugin.dll.part"));
    game().advance(2.5);
    EXPECT_TRUE(korvane().netcode->netcodeReady);
}

TEST_F(HostTest, LinesAPluginQueuedGoWithIt) {
    LoadKorvane(Companion::Loaded);
    korvane().cvarManager->executeCommand("echo dropped on unload", false);
    host->execute("echo host line");
    ASSERT_TRUE(host->loader.unload("Korvane"));
    std::size_t from = mark();
    game().tick();
    EXPECT_THAT(linesSince(from), Not(Contains("dropped on unload")));

    // A queued line that unloads its own plugin takes the plugin's later lines with it.
    ASSERT_TRUE(host->loader.load("Korvane"));
    korvane().cvarManager->executeCommand("plugin unload Korvane", false);
    korvane().cvarManager->executeCommand("echo after the unload", false);
    from = mark();
    game().tick();
    const auto lines = linesSince(from);
    EXPECT_THAT(lines, Contains("Unloaded plugin Korvane"));
    EXPECT_THAT(lines, Not(Contains("after the unload")));
}

// Variables are keyed by name: a plugin that stays loaded keeps its listener and binding while the
// variable's owner is unloaded and loaded again.
TEST_F(HostTest, CompanionReloadKeepsKorvaneReceiving) {
    LoadKorvane(Companion::Loaded);
    host->execute("match start balls 2");
    ASSERT_TRUE(host->loader.unload("NetcodePlugin"));
    EXPECT_THAT(run("NETCODE_Message_In \"[Korvane]ball_loc\""), Contains("Unknown command: NETCODE_Message_In (type \"help\")"));
    ASSERT_TRUE(host->loader.load("NetcodePlugin"));
    EXPECT_THAT(run("NETCODE_Message_In \"[Korvane]ball_loc\""), Contains("Got Netcode message: ball_loc"));
    EXPECT_EQ(*korvane().netcode->logLevel, 0);  // the binding took the new variable's value
    host->execute("NETCODE_Log_Level 3");
    EXPECT_EQ(*korvane().netcode->logLevel, 3);
}

TEST_F(HostTest, ListenersOfAnUnloadedPluginNeverReattach) {
    LoadKorvane(Companion::Loaded);
    host->execute("match start balls 2");
    ASSERT_TRUE(host->loader.unload("NetcodePlugin"));
    ASSERT_TRUE(host->loader.unload("Korvane"));
    ASSERT_TRUE(host->loader.load("NetcodePlugin"));
    EXPECT_THAT(run("NETCODE_Message_In \"[Korvane]ball_loc\""), IsEmpty());
    EXPECT_THAT(run("NETCODE_Log_Level 3"), IsEmpty());
}
