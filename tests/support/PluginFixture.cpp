#include "tests/support/PluginFixture.h"

#include "companion/CompanionVariables.h"

extern "C" const Travenor::Plugin::PluginDescriptor exports;

namespace testing_support {

void PluginTest::SetUp() {
    // Some tests set up again within one test: the old plugin lets go of the shared log handle first.
    plugin.reset();
    // plugin holds a copy of korvane_->plugin, so the Korvane object is released only once both
    // have been reset.
    korvane_.reset();
    companion.reset();
    travenor::sim::ResetGame();
    korvane_ = std::make_unique<DirectKorvane>();
    // session points into korvane_ and stays valid only until korvane_ is reset.
    session = korvane_->session.get();
    plugin = korvane_->plugin;
}

void PluginTest::TearDown() {
    plugin.reset();
    korvane_.reset();
    companion.reset();
    travenor::sim::ResetGame();
}

travenor::sim::Server& PluginTest::Match(int balls, bool online, int playlist) {
    return StartMatch(balls, online, playlist);
}

void PluginTest::ProvideCompanion(bool logLevel, bool messageIn, bool messageOut) {
    companion = std::make_unique<CompanionStandIn>(CompanionStandIn::Variables{logLevel, messageIn, messageOut},
                                                   [this](const std::string& value) { sent.push_back(value); });
}

void PluginTest::CreateNetcode() {
    Korvane* self = plugin.get();
    // The callback captures a raw pointer, so the manager stored in plugin->netcode does not
    // itself keep plugin alive.
    plugin->netcode = std::make_shared<NetcodeManager>(
        plugin->cvarManager, plugin->gameWrapper, exports,
        [self](const std::string& message, PriWrapper sender) { self->OnNetcodeMessage(message, sender); });
}

void PluginTest::Deliver(const std::string& raw) {
    travenor::sim::CVar* in = game().console.findCvar(companion::kMessageIn);
    // The test fails and returns here when NETCODE_Message_In is not registered, for example when
    // ProvideCompanion was never called.
    ASSERT_NE(in, nullptr);
    game().console.setCvar(*in, raw);
}

}  // namespace testing_support
