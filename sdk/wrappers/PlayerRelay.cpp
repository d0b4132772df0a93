/*
 * Lets a plugin's session send text over the game's relay and take text back. Each call first
 * checks that the session is still live and answers false when it is not, or when nothing can
 * carry the text.
 */
#include "sim/Game.h"
#include "travenor/PlayerRelayWrapper.h"

using namespace travenor::sim;

bool PlayerRelayWrapper::send(const std::string& text) const {
    Game& game = CurrentGame();
    if (!Find<Session>(session) || game.relay.empty()) return false;
    game.relay(session, text);
    return true;
}

bool PlayerRelayWrapper::onReceive(Receiver receiver) const {
    if (!Find<Session>(session) || !receiver) return false;
    CurrentGame().events.addTextReceiver(session, std::move(receiver));
    return true;
}
