// Any value the companion might write into NETCODE_Message_In: the first byte picks the log level,
// the rest is the value. What reaches the callback must be a tail of the value, from a real player
// or from no one.
#include <cstdint>
#include <string>

#include "netcode/NetcodeManager.h"
#include "sim/Game.h"
#include "tests/support/CompanionStandIn.h"
#include "tests/support/SimulatedMatch.h"

namespace {

struct Rig {
    travenor::sim::Session korvane{"Korvane"};
    testing_support::CompanionStandIn companion;
    Travenor::Plugin::PluginDescriptor ours{};
    std::shared_ptr<NetcodeManager> manager;
    std::string raw;
    std::size_t delivered = 0;

    Rig() {
        testing_support::StartMatch(2);
        ours.pluginClass = "Korvane";
        manager = std::make_shared<NetcodeManager>(
            std::make_shared<CVarManagerWrapper>(korvane.address()), std::make_shared<GameWrapper>(korvane.address()),
            ours, [this](const std::string& message, PriWrapper sender) { Check(message, sender); });
        if (!manager->netcodeReady) __builtin_trap();
    }

    void Check(const std::string& message, PriWrapper sender) {
        ++delivered;
        if (raw.compare(0, 9, "[Korvane]") != 0) __builtin_trap();  // only ours are delivered
        if (message.size() > raw.size() || raw.compare(raw.size() - message.size(), message.size(), message) != 0)
            __builtin_trap();
        if (sender.memory_address != 0 && sender.IsNull()) __builtin_trap();  // confirmed players only
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig rig;
    if (size == 0) return 0;
    auto& console = travenor::sim::CurrentGame().console;
    console.setCvar(*console.findCvar("NETCODE_Log_Level"), std::to_string(data[0] % 4));
    rig.raw.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    console.setCvar(*console.findCvar("NETCODE_Message_In"), rig.raw);
    console.history.clear();
    return 0;
}
