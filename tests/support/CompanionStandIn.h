// A stand-in for the companion plugin in the current simulated game, without its module. Shared by
// the tests and the fuzzers (no test framework here).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "sim/Game.h"
#include "travenor/PluginAbi.h"

namespace testing_support {

// The companion's variables and its entry in the host's plugin list, made by a session of its own;
// every value written to NETCODE_Message_Out goes to `sent`, when given.
class CompanionStandIn {
public:
    struct Variables { bool logLevel = true, messageIn = true, messageOut = true; };
    CompanionStandIn();                                  // all three variables, writes unrecorded
    CompanionStandIn(Variables variables, std::function<void(const std::string&)> sent);
    ~CompanionStandIn();
    CompanionStandIn(const CompanionStandIn&) = delete;
    CompanionStandIn& operator=(const CompanionStandIn&) = delete;

    std::unique_ptr<travenor::sim::Session> session;

private:
    Travenor::Plugin::PluginDescriptor descriptor_{};
};

}  // namespace testing_support
