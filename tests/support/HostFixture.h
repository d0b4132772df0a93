// A host of our own in a fresh host folder, with Korvane (and optionally its companion) installed
// as the host program would find them, and the console captured line by line.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/commands/Commands.h"
#include "netcode/NetcodeManager.h"
#include "plugin/Korvane.h"
#include "sim/Game.h"
#include "tests/support/ConsoleLines.h"
#include "tests/support/TemporaryFolder.h"

namespace testing_support {

std::filesystem::path KorvaneModule();                   // the built Korvane.dll
std::filesystem::path CompanionModule();                 // the built NetcodePlugin.dll

class HostTest : public ::testing::Test {
protected:
    enum class Companion { Loaded, InstalledOnly, PackageOnly, Absent };

    void SetUp() override;
    void TearDown() override;

    void Install(Companion companion);                   // lay out the host folder; default: nothing
    void LoadKorvane(Companion companion = Companion::Loaded);

    static travenor::sim::Game& game() { return travenor::sim::CurrentGame(); }
    Korvane& korvane();                                  // the loaded plugin object
    std::size_t mark() const { return ConsoleMark(); }
    std::vector<std::string> linesSince(std::size_t from) const { return ConsoleLinesSince(from); }
    std::vector<std::string> run(const std::string& consoleLine);  // execute and return the new lines

    std::unique_ptr<TemporaryFolder> temporary;
    std::filesystem::path folder;                        // the host folder, inside `temporary`
    std::unique_ptr<travenor::host::Host> host;
};

}  // namespace testing_support
