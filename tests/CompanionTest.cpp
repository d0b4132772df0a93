// The companion plugin of our host, its installer, and what becomes of the messenger's timer and
// listener when Korvane is unloaded.
#include <gmock/gmock.h>

#include "tests/support/HostFixture.h"

using testing::ElementsAre;
using testing_support::HostTest;

namespace {

// Counts the lines beginning with prefix. It is used to show that no retry wrote a "NetcodeManager
// function" line.
std::size_t CountStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(), [&](auto& l) { return l.starts_with(prefix); });
}

}  // namespace

// Every write to NETCODE_Message_Out should reach the relay with its session. Two identical writes
// are both relayed, so repeats are not merged.
TEST_F(HostTest, CompanionOwnsTheVariablesAndRelaysEveryWrite) {
    std::vector<std::pair<std::uintptr_t, std::string>> relayed;
    auto relaying = game().relay.subscribe(
        [&](std::uintptr_t session, const std::string& text) { relayed.emplace_back(session, text); });
    Install(Companion::Loaded);
    ASSERT_TRUE(host->loader.load("NetcodePlugin"));
    for (const char* name : {"NETCODE_Message_Out", "NETCODE_Message_In", "NETCODE_Log_Level"})
        EXPECT_NE(game().console.findCvar(name), nullptr) << name;

    host->execute("NETCODE_Message_Out \"[Korvane]ball_loc\"");
    host->execute("NETCODE_Message_Out \"[Korvane]ball_loc\"");
    ASSERT_EQ(relayed.size(), 2u);
    EXPECT_EQ(relayed[0].second, "[Korvane]ball_loc");

    // The test option loses or damages outgoing messages, then clears itself.
    host->execute("NETCODE_Test_Fault \"drop 1\"");
    host->execute("NETCODE_Message_Out \"[Korvane]1,2,3\"");
    host->execute("NETCODE_Test_Fault \"garble 1\"");
    host->execute("NETCODE_Message_Out \"[Korvane]1,2,3\"");
    host->execute("NETCODE_Message_Out \"[Korvane]1,2,3\"");
    ASSERT_EQ(relayed.size(), 4u);
    EXPECT_EQ(relayed[2].second, "[Korvane]#~1,2,3");
    EXPECT_EQ(relayed[3].second, "[Korvane]1,2,3");

    // A count beyond any integer, or none at all, damages nothing.
    for (const char* fault : {"drop 99999999999999999999", "garble x", "drop -3"}) {
        // An oversized, non-numeric or negative count sets no fault, so each of the three writes
        // arrives unchanged and the total reaches 7.
        host->execute("NETCODE_Test_Fault \"" + std::string(fault) + "\"");
        host->execute("NETCODE_Message_Out \"[Korvane]4,5,6\"");
        ASSERT_FALSE(relayed.empty());
        EXPECT_EQ(relayed.back().second, "[Korvane]4,5,6") << fault;
    }
    EXPECT_EQ(relayed.size(), 7u);

    // Unloading the companion removes the variables it registered.
    ASSERT_TRUE(host->loader.unload("NetcodePlugin"));
    EXPECT_EQ(game().console.findCvar("NETCODE_Message_Out"), nullptr);
}

// The install command is issued at load time. The file and the loaded plugin appear only after two
// ticks, and Korvane notices the companion only after 2 seconds of game time have passed.
TEST_F(HostTest, InstallerBringsTheCompanionOnALaterTick) {
    LoadKorvane(Companion::PackageOnly);
    EXPECT_THAT(game().observed.issued.latest(), ElementsAre("trv_install 166"));
    EXPECT_FALSE(std::filesystem::exists(folder / "plugins" / "NetcodePlugin.dll"));
    game().tick();  // the installer starts
    EXPECT_FALSE(host->loader.isLoaded("NetcodePlugin"));
    game().tick();  // and finishes
    EXPECT_TRUE(std::filesystem::exists(folder / "plugins" / "NetcodePlugin.dll"));
    EXPECT_TRUE(host->loader.isLoaded("NetcodePlugin"));
    EXPECT_FALSE(korvane().netcode->netcodeReady);  // seen only at the next attempt
    game().advance(2.0);
    EXPECT_TRUE(korvane().netcode->netcodeReady);
}

// With no companion, one retry timer is pending. Unloading Korvane must remove it, so 10 seconds
// later no retry has logged and no timer remains.
TEST_F(HostTest, UnloadingKorvaneSilencesItsPendingRetry) {
    LoadKorvane(Companion::Absent);
    ASSERT_EQ(game().events.pendingTimers(), 1u);
    ASSERT_TRUE(host->loader.unload("Korvane"));
    std::size_t from = mark();
    game().advance(10);
    EXPECT_EQ(CountStartingWith(linesSince(from), "NetcodeManager function"), 0u);
    EXPECT_EQ(game().events.pendingTimers(), 0u);
}

// Before unloading, an incoming tagged message is handled and logged. After unloading, the same
// message produces no output at all.
TEST_F(HostTest, UnloadingKorvaneSilencesItsListener) {
    LoadKorvane(Companion::Loaded);
    host->execute("match start balls 2");
    EXPECT_THAT(run("NETCODE_Message_In \"[Korvane]ball_loc\""), testing::Contains("Got Netcode message: ball_loc"));
    ASSERT_TRUE(host->loader.unload("Korvane"));
    EXPECT_THAT(run("NETCODE_Message_In \"[Korvane]ball_loc\""), testing::IsEmpty());
    game().advance(3);
}
