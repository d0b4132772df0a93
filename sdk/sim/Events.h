// Game-function hooks, drawables and timers that plugins register with the game.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/Console.h"
#include "travenor/GameWrapper.h"

namespace travenor::sim {

class TRAVENOR_API Events {
public:
    void hook(Owner owner, const std::string& function, bool after, GameWrapper::FunctionHook callback);
    void addDrawable(Owner owner, GameWrapper::Drawable drawable);
    void setTimeout(Owner owner, double due, GameWrapper::Timeout callback);

    void callFunction(const std::string& function, const std::function<void()>& body);  // hooks around body
    void draw(CanvasWrapper canvas);                     // every drawable, in registration order
    void runDueTimers(double now);                       // each timer due at or before now, once

    void dropOwner(Owner owner);                         // forget every registration of that session
    std::size_t pendingTimers() const { return timers_.size(); }
    std::size_t hookCount(const std::string& function, bool after) const;

private:
    struct Hook { Owner owner; std::string function; bool after; GameWrapper::FunctionHook callback; bool live = true; };
    struct Drawable { Owner owner; GameWrapper::Drawable callback; bool live = true; };
    struct Timer { Owner owner; double due; GameWrapper::Timeout callback; bool live = true; };
    std::vector<std::shared_ptr<Hook>> hooks_;
    std::vector<std::shared_ptr<Drawable>> drawables_;
    std::vector<std::shared_ptr<Timer>> timers_;
};

}  // namespace travenor::sim
