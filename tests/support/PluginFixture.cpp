#include "tests/support/PluginFixture.h"

extern "C" const Travenor::Plugin::PluginDescriptor exports;

namespace testing_support {

void PluginTest::SetUp() {
    travenor::sim::ResetGame();
    session = std::make_unique<travenor::sim::Session>("Korvane");
    plugin = std::make_shared<Korvane>();
    plugin->cvarManager = std::make_shared<CVarManagerWrapper>(session->address());
    plugin->gameWrapper = std::make_shared<GameWrapper>(session->address());
    logCvarManager = plugin->cvarManager;
}

void PluginTest::TearDown() {
    plugin.reset();
    logCvarManager.reset();
    session.reset();
    companion.reset();
    travenor::sim::ResetGame();
}

travenor::sim::Server& PluginTest::Match(int balls, bool online, int playlist) {
    travenor::sim::MatchOptions options;
    options.balls = balls;
    options.online = online;
    options.playlistId = playlist;
    return game().startMatch(options);
}

void PluginTest::ProvideCompanion(bool logLevel, bool messageIn, bool messageOut) {
    companion = std::make_unique<travenor::sim::Session>("NetcodePlugin");
    CVarManagerWrapper companionConsole(companion->address());
    if (logLevel) companionConsole.registerCvar("NETCODE_Log_Level", "0");
    if (messageIn) companionConsole.registerCvar("NETCODE_Message_In", "");
    if (messageOut) {
        CVarWrapper out = companionConsole.registerCvar("NETCODE_Message_Out", "");
        out.addOnValueChanged([this](std::string, CVarWrapper cvar) { sent.push_back(cvar.getStringValue()); });
    }
    companionDescriptor_.pluginClass = "NetcodePlugin";
    game().pluginManager.loaded.push_back(
        std::make_shared<Travenor::Plugin::LoadedPlugin>(Travenor::Plugin::LoadedPlugin{&companionDescriptor_, "NetcodePlugin"}));
}

void PluginTest::CreateNetcode() {
    Korvane* self = plugin.get();
    plugin->netcode = std::make_shared<NetcodeManager>(
        plugin->cvarManager, plugin->gameWrapper, exports,
        [self](const std::string& message, PriWrapper sender) { self->OnNetcodeMessage(message, sender); });
}

void PluginTest::Deliver(const std::string& raw) {
    travenor::sim::CVar* in = game().console.findCvar("NETCODE_Message_In");
    ASSERT_NE(in, nullptr);
    game().console.setCvar(*in, raw);
}

}  // namespace testing_support
