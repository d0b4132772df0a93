// The game's hooks for the host: several subscribers, each gone with its handle, even while a hook
// runs or after the game it came from was replaced.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "sim/Game.h"
#include "travenor/PlayerRelayWrapper.h"
#include "travenor/Sdk.h"

using testing::ElementsAre;
using travenor::sim::Subscription;

namespace {

class Subscriptions : public testing::Test {
protected:
    void TearDown() override { travenor::sim::ResetGame(); }
    travenor::sim::Game& game() { return travenor::sim::CurrentGame(); }
};

TEST_F(Subscriptions, EverySubscriberRunsUntilItsHandleGoes) {
    std::vector<std::string> ran;
    Subscription first = game().afterTick.subscribe([&] { ran.push_back("first"); });
    {
        Subscription second = game().afterTick.subscribe([&] { ran.push_back("second"); });
        game().tick();
    }
    game().tick();
    Subscription moved = std::move(first);  // the subscription goes with the handle, not with the variable
    game().tick();
    EXPECT_THAT(ran, ElementsAre("first", "second", "first", "first"));
    first = game().afterTick.subscribe([&] { ran.push_back("third"); });
    moved = std::move(first);  // the handle it held is dropped: "first" runs no more
    game().tick();
    EXPECT_THAT(ran, ElementsAre("first", "second", "first", "first", "third"));
    EXPECT_EQ(game().afterTick.size(), 1u);
}

TEST_F(Subscriptions, ChangesWhileTheHookRunsTakeEffectOnItsNextRun) {
    std::vector<std::string> ran;
    Subscription dropped, added, own;
    Subscription dropping = game().afterTick.subscribe([&] {
        ran.push_back("dropping");
        dropped.reset();
        if (!added.active()) added = game().afterTick.subscribe([&] { ran.push_back("added"); });
    });
    dropped = game().afterTick.subscribe([&] { ran.push_back("dropped"); });
    own = game().afterTick.subscribe([&] {
        ran.push_back("own");
        own.reset();  // its own handle, from inside its own call
    });
    game().tick();
    game().tick();
    EXPECT_THAT(ran, ElementsAre("dropping", "own", "dropping", "added"));
}

TEST_F(Subscriptions, AHandleMayOutliveItsGame) {
    int ran = 0;
    Subscription ticks = game().afterTick.subscribe([&] { ++ran; });
    Subscription frames = game().subscribeFrames(1, [&](travenor::sim::Canvas&) { ++ran; });
    travenor::sim::ResetGame();
    game().tick();
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(game().afterTick.empty());
    EXPECT_EQ(game().frameSubscribers(), 0u);
    EXPECT_FALSE(ticks.active());
    ticks.reset();  // and its game's hooks are long gone
}

// A frame is drawn on a tick any subscriber wants one, and handed only to those that do.
TEST_F(Subscriptions, FramesAreDrawnWhenAnySubscriberWantsOne) {
    int drawn = 0;
    game().events.addDrawable(0, [&](CanvasWrapper) { ++drawn; });
    std::vector<long> everySecond, everyThird;
    Subscription second = game().subscribeFrames(2, [&](travenor::sim::Canvas&) { everySecond.push_back(game().ticks); });
    Subscription third = game().subscribeFrames(3, [&](travenor::sim::Canvas&) { everyThird.push_back(game().ticks); });
    for (int i = 0; i < 6; ++i) game().tick();
    EXPECT_THAT(everySecond, ElementsAre(2, 4, 6));
    EXPECT_THAT(everyThird, ElementsAre(3, 6));
    EXPECT_EQ(drawn, 4);  // ticks 2, 3, 4 and 6; tick 6 once for both
    second.reset();
    third.reset();
    for (int i = 0; i < 6; ++i) game().tick();
    EXPECT_EQ(drawn, 4);
}

TEST_F(Subscriptions, RelayReachesEverySubscriberAndFailsWithNone) {
    travenor::sim::Session session("Companion");
    PlayerRelayWrapper relay(session.address());
    EXPECT_FALSE(relay.send("before"));
    std::vector<std::string> link, watcher;
    Subscription linked = game().relay.subscribe([&](std::uintptr_t, const std::string& text) { link.push_back(text); });
    Subscription watching =
        game().relay.subscribe([&](std::uintptr_t from, const std::string& text) {
            if (from == session.address()) watcher.push_back(text);
        });
    EXPECT_TRUE(relay.send("hello"));
    linked.reset();
    watching.reset();
    EXPECT_FALSE(relay.send("after"));
    EXPECT_THAT(link, ElementsAre("hello"));
    EXPECT_THAT(watcher, ElementsAre("hello"));
}

}  // namespace
