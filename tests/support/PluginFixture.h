// A Korvane object driven directly, in a fresh simulated game, with the console captured.
// Optionally a stand-in for the companion plugin: its three variables and its entry in the host's
// plugin list, with every value written to NETCODE_Message_Out recorded as "sent".
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "netcode/NetcodeManager.h"
#include "plugin/Korvane.h"
#include "plugin/ModuleState.h"
#include "sim/Game.h"
#include "tests/support/ConsoleLines.h"
#include "tests/support/CompanionStandIn.h"
#include "tests/support/DirectKorvane.h"
#include "tests/support/SimulatedMatch.h"

namespace testing_support {

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static travenor::sim::Game& game() { return travenor::sim::CurrentGame(); }
    travenor::sim::Server& Match(int balls, bool online = false, int playlist = 0);
    travenor::sim::Ball& BallAt(int index) { return *game().server->balls.at(index); }

    // The companion's variables and plugin-list entry, made by a session of its own.
    void ProvideCompanion(bool logLevel = true, bool messageIn = true, bool messageOut = true);
    void CreateNetcode();                                // the manager as onLoad creates it
    void Deliver(const std::string& raw);                // write NETCODE_Message_In, as the companion delivers

    std::size_t mark() const { return ConsoleMark(); }
    std::vector<std::string> linesSince(std::size_t from) const { return ConsoleLinesSince(from); }

    travenor::sim::Session* session = nullptr;           // Korvane's
    std::shared_ptr<Korvane> plugin;
    std::unique_ptr<CompanionStandIn> companion;
    std::vector<std::string> sent;                       // values written to NETCODE_Message_Out

private:
    std::unique_ptr<DirectKorvane> korvane_;
};

}  // namespace testing_support
