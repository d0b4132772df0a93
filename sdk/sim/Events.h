// Game-function hooks, drawables, timers and receivers of linked players' texts that plugins
// register with the game.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/Console.h"
#include "travenor/GameWrapper.h"
#include "travenor/PlayerRelayWrapper.h"

namespace travenor::sim {

class TRAVENOR_API Events {
public:
    void hook(Owner owner, const std::string& function, bool after, GameWrapper::FunctionHook callback);
    void addDrawable(Owner owner, GameWrapper::Drawable drawable);
    void setTimeout(Owner owner, double due, GameWrapper::Timeout callback);
    void addTextReceiver(Owner owner, PlayerRelayWrapper::Receiver receiver);

    void callFunction(const std::string& function, const std::function<void()>& body);  // hooks around body
    void draw(CanvasWrapper canvas);                     // every drawable, in registration order
    void runDueTimers(double now);                       // each timer due at or before now, once
    // A text from another player's game to every receiver; false when none takes texts here.
    [[nodiscard]] bool deliverText(std::uintptr_t senderPri, const std::string& text);

    void dropOwner(Owner owner);                         // forget every registration of that session
    std::size_t pendingTimers() const { return timers_.size(); }
    std::size_t hookCount(const std::string& function, bool after) const;

private:
    struct Hook { Owner owner; std::string function; bool after; GameWrapper::FunctionHook callback; bool live = true; };
    struct Drawable { Owner owner; GameWrapper::Drawable callback; bool live = true; };
    struct Timer { Owner owner; double due; GameWrapper::Timeout callback; bool live = true; };
    struct TextReceiver { Owner owner; PlayerRelayWrapper::Receiver callback; bool live = true; };
    std::vector<std::shared_ptr<Hook>> hooks_;
    std::vector<std::shared_ptr<Drawable>> drawables_;
    std::vector<std::shared_ptr<Timer>> timers_;
    std::vector<std::shared_ptr<TextReceiver>> textReceivers_;
};

}  // namespace travenor::sim
