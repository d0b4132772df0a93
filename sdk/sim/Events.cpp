/*
 * Keeps four lists of plugin registrations (hooks, drawables, timers, text receivers), each entry
 * a shared pointer tagged with its session and carrying a live flag. Every dispatch method walks a
 * copy of its list, so a callback may register or drop entries without disturbing the walk in
 * progress. dropOwner clears the live flag before erasing, so an entry already in a copy is
 * skipped once its session goes. Each call into a plugin is bracketed by a WatchedCall, so the
 * validator's watch, when set, is told about it before and after.
 */
#include "sim/Events.h"

#include <algorithm>

#include "sim/Game.h"

namespace travenor::sim {

void Events::hook(Owner owner, const std::string& function, bool after, GameWrapper::FunctionHook callback) {
    hooks_.push_back(std::make_shared<Hook>(Hook{owner, function, after, std::move(callback)}));
}

void Events::addDrawable(Owner owner, GameWrapper::Drawable drawable) {
    drawables_.push_back(std::make_shared<Drawable>(Drawable{owner, std::move(drawable)}));
}

void Events::setTimeout(Owner owner, double due, GameWrapper::Timeout callback) {
    timers_.push_back(std::make_shared<Timer>(Timer{owner, due, std::move(callback)}));
}

void Events::addTextReceiver(Owner owner, PlayerRelayWrapper::Receiver receiver) {
    textReceivers_.push_back(std::make_shared<TextReceiver>(TextReceiver{owner, std::move(receiver)}));
}

void Events::callFunction(const std::string& function, const std::function<void()>& body) {
    // Callbacks may register or drop others; walk a snapshot and skip the dropped ones.
    auto run = [&](bool after) {
        auto hooks = hooks_;
        for (auto& hook : hooks)
            if (hook->live && hook->after == after && hook->function == function) {
                // The guard lives for the whole callback, so its destructor reports leaving even
                // when the callback throws.
                WatchedCall call(CurrentGame().observed.watch, hook->owner, after ? "hook after" : "hook before", function);
                hook->callback(function);
            }
    };
    run(false);
    if (body) body();
    run(true);
}

void Events::draw(CanvasWrapper canvas) {
    auto drawables = drawables_;
    for (auto& drawable : drawables)
        if (drawable->live) {
            WatchedCall call(CurrentGame().observed.watch, drawable->owner, "drawable", {});
            drawable->callback(canvas);
        }
}

void Events::runDueTimers(double now) {
    // Due timers are collected and erased before any of them runs. A timer a callback adds that is
    // already due waits for the next call, and no timer can run twice.
    std::vector<std::shared_ptr<Timer>> due;
    for (auto& timer : timers_)
        if (timer->due <= now) due.push_back(timer);
    std::erase_if(timers_, [&](auto& t) { return t->due <= now; });
    for (auto& timer : due) {
        if (!timer->live) continue;
        // The wrapper carries the timer's own session and lives only for the duration of the
        // callback.
        GameWrapper game(timer->owner);
        WatchedCall call(CurrentGame().observed.watch, timer->owner, "timer", {});
        timer->callback(&game);
    }
}

bool Events::deliverText(std::uintptr_t senderPri, const std::string& text) {
    auto receivers = textReceivers_;
    bool taken = false;
    for (auto& receiver : receivers)
        if (receiver->live) {
            WatchedCall call(CurrentGame().observed.watch, receiver->owner, "text receiver", {});
            receiver->callback(PriWrapper(senderPri), text);
            // Reports delivery as soon as any live receiver exists, whatever that receiver does
            // with the text.
            taken = true;
        }
    return taken;
}

void Events::dropOwner(Owner owner) {
    auto drop = [owner](auto& list) {
        for (auto& item : list)
            if (item->owner == owner) item->live = false;
        std::erase_if(list, [owner](auto& item) { return item->owner == owner; });
    };
    drop(hooks_);
    drop(drawables_);
    drop(timers_);
    drop(textReceivers_);
}

std::size_t Events::hookCount(const std::string& function, bool after) const {
    return std::count_if(hooks_.begin(), hooks_.end(),
                         [&](auto& h) { return h->function == function && h->after == after; });
}

}  // namespace travenor::sim
