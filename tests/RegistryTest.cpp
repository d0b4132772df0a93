// The object registry behind every wrapper call: only live objects of the asked kind are found, and
// an address, once its object is gone, never names anything again.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "sim/Canvas.h"
#include "sim/World.h"
#include "travenor/Sdk.h"

using namespace travenor::sim;

TEST(Registry, FindsOnlyLiveObjectsOfTheAskedKind) {
    Ball ball;
    Camera camera;
    ball.radius = 91.25f;
    EXPECT_EQ(Find<Ball>(ball.address()), &ball);
    EXPECT_EQ(Find<Camera>(ball.address()), nullptr);
    EXPECT_EQ(Find<Ball>(camera.address()), nullptr);
    EXPECT_EQ(BallWrapper(ball.address()).GetRadius(), 91.25f);
    EXPECT_TRUE(BallWrapper(camera.address()).IsNull());
    EXPECT_FALSE(ActorWrapper(camera.address()).IsNull());  // a camera is an actor, not a ball

    const std::uintptr_t live = ball.address();
    for (std::uintptr_t address : {std::uintptr_t{0}, std::uintptr_t{1}, live - 1, live + 1,
                                   live ^ (std::uintptr_t{1} << 40), ~std::uintptr_t{0}, std::uintptr_t{0x1000}})
        EXPECT_EQ(FindObject(address), nullptr) << std::hex << address;
}

TEST(Registry, AddressesOfGoneObjectsAreNeverReused) {
    std::set<std::uintptr_t> seen;
    std::vector<std::uintptr_t> stale;
    for (int round = 0; round < 200; ++round) {
        std::vector<std::unique_ptr<Ball>> balls;
        for (int i = 0; i < 1 + round % 7; ++i) {
            balls.push_back(std::make_unique<Ball>());
            EXPECT_TRUE(seen.insert(balls.back()->address()).second) << "address handed out twice";
        }
        for (auto& ball : balls) stale.push_back(ball->address());
    }
    Ball fresh;  // takes a slot a gone ball had
    for (std::uintptr_t address : stale) {
        ASSERT_EQ(FindObject(address), nullptr);
        EXPECT_NE(address, fresh.address());
        BallWrapper old(address);
        EXPECT_TRUE(old.IsNull());
        EXPECT_EQ(old.GetRadius(), 0.0f);
        old.SetVelocity({1, 2, 3});  // harmless: nothing lives there
    }
    EXPECT_EQ(fresh.velocity.x, 0.0f);
}

TEST(Registry, CanvasGoneMidFrameDrawsNothing) {
    auto canvas = std::make_unique<Canvas>(Vector2{640, 480}, CameraView{});
    CanvasWrapper wrapper(canvas->address());
    wrapper.DrawLine({1, 2}, {3, 4});
    EXPECT_EQ(canvas->calls.size(), 1u);
    canvas.reset();
    Canvas next({640, 480}, CameraView{});
    wrapper.DrawLine({1, 2}, {3, 4});
    EXPECT_TRUE(next.calls.empty());
    EXPECT_EQ(wrapper.GetSize().x, 0);
}
