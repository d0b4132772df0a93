/*
 * Builds a plugin object wired to a simulated session of its own, and on teardown releases the
 * plugin and its log handle before dropping that session's event and console registrations from
 * the current game.
 */
#include "tests/support/DirectKorvane.h"

#include "plugin/ModuleState.h"

namespace testing_support {

DirectKorvane::DirectKorvane()
    : session(std::make_unique<travenor::sim::Session>("Korvane")), plugin(std::make_shared<Korvane>()) {
    plugin->cvarManager = std::make_shared<CVarManagerWrapper>(session->address());
    plugin->gameWrapper = std::make_shared<GameWrapper>(session->address());
    logCvarManager = plugin->cvarManager;
}

DirectKorvane::~DirectKorvane() {
    plugin.reset();
    logCvarManager.reset();
    auto& game = travenor::sim::CurrentGame();
    game.events.dropOwner(session->address());
    game.console.dropOwner(session->address());
}

}  // namespace testing_support
