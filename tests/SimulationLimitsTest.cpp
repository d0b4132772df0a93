// The simulated game given values no real match has: it neither overflows nor converts an
// out-of-range number, and it bounds what a plugin can make it allocate.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "sim/Game.h"
#include "sim/Physics.h"
#include "travenor/Sdk.h"

using travenor::sim::Ball;
using travenor::sim::StepBall;

namespace {

struct RollCase {
    const char* what;
    Vector velocity;
    float radius;
    Rotator start;
};

class BallRoll : public testing::TestWithParam<RollCase> {};

// Any turn keeps the rotator an int whose angle, modulo a full circle, is the exact sum.
TEST_P(BallRoll, TurnsStayInRange) {
    const RollCase& c = GetParam();
    Ball ball;
    ball.location = {0, 0, 500};
    ball.velocity = c.velocity;
    ball.radius = c.radius;
    ball.rotation = c.start;
    StepBall(ball, 1.0f / 120);
    const float turn = ball.velocity.x / 120 / c.radius * (65536.0f / 6.2831853f);
    if (!std::isfinite(turn)) {
        EXPECT_EQ(ball.rotation.roll, c.start.roll) << c.what;
    } else {
        const long long expected = (static_cast<long long>(c.start.roll) + static_cast<long long>(std::fmod(turn, 65536.0f)));
        EXPECT_EQ(((ball.rotation.roll - expected) % 65536 + 65536) % 65536, 0) << c.what;
    }
}

constexpr float kHuge = std::numeric_limits<float>::max();
INSTANTIATE_TEST_SUITE_P(
    Physics, BallRoll,
    testing::Values(RollCase{"huge velocity", {kHuge, kHuge, 0}, 92.75f, {}},
                    RollCase{"zero radius", {100, 100, 0}, 0.0f, {}},
                    RollCase{"tiny radius", {3000, -3000, 0}, 1e-30f, {}},
                    RollCase{"NaN velocity", {NAN, NAN, NAN}, 92.75f, {5, 6, 7}},
                    RollCase{"infinite velocity", {INFINITY, -INFINITY, 0}, 92.75f, {5, 6, 7}},
                    RollCase{"rotator at the top", {30000, -30000, 0}, 92.75f, {INT_MAX - 5, 0, INT_MAX - 5}},
                    RollCase{"rotator at the bottom", {-30000, 30000, 0}, 92.75f, {INT_MIN + 5, 0, INT_MIN + 5}}));

class Simulation : public testing::Test {
protected:
    void TearDown() override { travenor::sim::ResetGame(); }
    travenor::sim::Game& game() { return travenor::sim::CurrentGame(); }
};

TEST_F(Simulation, TimeSpansThatAreNoSpanRunNothing) {
    for (double seconds : {std::nan(""), -1.0, -1e300, 0.0}) {
        const long before = game().ticks;
        game().advance(seconds);
        EXPECT_EQ(game().ticks, before) << seconds;
    }
    bool ran = false;
    game().afterTicks(INT_MIN, [&] { ran = true; });
    game().tick();
    EXPECT_TRUE(ran);
}

TEST_F(Simulation, APluginCannotAskForUnboundedBalls) {
    travenor::sim::MatchOptions options;
    game().startMatch(options);
    travenor::sim::Session session("Test");
    ServerWrapper server = GameWrapper(session.address()).GetCurrentGameState();
    server.SetTotalGameBalls(INT_MAX);
    server.ResetBalls();
    EXPECT_EQ(game().server->balls.size(), static_cast<std::size_t>(travenor::sim::Server::kMostBalls));
}

TEST_F(Simulation, ProjectionOfFarPointsIsInfiniteNotUndefined) {
    travenor::sim::Canvas canvas({1920, 1080}, {{0, 0, 0}, {}, 90});
    const Vector2F far = CanvasWrapper(canvas.address()).ProjectF({1e-3f, kHuge, 0});
    EXPECT_TRUE(std::isinf(far.x));
}

// A line keeps its ends bit for bit, and one whose coordinates are not all finite is counted once,
// whichever coordinate it is and whether or not the frame's list had to grow for it.
TEST_F(Simulation, DrawnLinesKeepTheirEndsAndNonFiniteOnesAreCounted) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float spoilers[] = {NAN, -NAN, kInf, -kInf};
    const Vector2F finite[] = {{kHuge, -kHuge}, {-0.0f, std::numeric_limits<float>::denorm_min()}};
    for (bool roomMade : {false, true}) {
        travenor::sim::Canvas canvas({1920, 1080}, {{0, 0, 0}, {}, 90});
        if (roomMade) canvas.calls.reserve(64);
        CanvasWrapper wrapper(canvas.address());
        auto draws = [&](Vector2F start, Vector2F end) {
            if (!roomMade) canvas.calls.shrink_to_fit();  // full: this line makes it grow
            const long before = game().observed.nonFiniteLines;
            wrapper.DrawLine(start, end);
            const auto& call = canvas.calls.back();
            EXPECT_EQ(call.type, travenor::sim::DrawCall::Type::DrawLine);
            EXPECT_EQ(std::memcmp(&call.start, &start, sizeof start), 0);
            EXPECT_EQ(std::memcmp(&call.end, &end, sizeof end), 0);
            return game().observed.nonFiniteLines - before;
        };
        EXPECT_EQ(draws(finite[0], finite[1]), 0) << roomMade;
        for (float spoiler : spoilers)
            for (int coordinate = 0; coordinate < 4; ++coordinate) {
                float values[4] = {1, 2, 3, 4};
                values[coordinate] = spoiler;
                EXPECT_EQ(draws({values[0], values[1]}, {values[2], values[3]}), 1)
                    << spoiler << " as coordinate " << coordinate << (roomMade ? ", room made" : ", list growing");
            }
    }
}

// The host counts what a plugin should never do, for the validator to read.
TEST_F(Simulation, ObservationsCountFaultsOfPlugins) {
    travenor::sim::Canvas canvas({1920, 1080}, {{0, 0, 0}, {}, 90});
    CanvasWrapper wrapper(canvas.address());
    wrapper.DrawLine({0, 0}, {10, 10});
    wrapper.ProjectF({100, 0, 0});
    EXPECT_EQ(game().observed.nonFiniteLines, 0);
    EXPECT_EQ(game().observed.projectedBehind, 0);
    wrapper.DrawLine({0, NAN}, {10, 10});
    wrapper.ProjectF({-100, 0, 0});
    EXPECT_EQ(game().observed.nonFiniteLines, 1);
    EXPECT_EQ(game().observed.projectedBehind, 1);

    travenor::sim::MatchOptions options;
    game().startMatch(options);
    BallWrapper ball(game().server->balls[0]->address());
    ball.GetLocation();
    EXPECT_EQ(game().observed.staleActorUses, 0);
    game().server->resetBalls();
    EXPECT_TRUE(ball.IsNull());  // asking is fine
    EXPECT_EQ(game().observed.staleActorUses, 0);
    ball.GetLocation();
    EXPECT_EQ(game().observed.staleActorUses, 1);
}

// A plugin busy every tick for longer than the game keeps records: it keeps the latest of them,
// counts them all, and holds no timer that already ran.
TEST_F(Simulation, WhatPluginsDoEveryTickIsKeptBounded) {
    using travenor::sim::RecentEntries;
    travenor::sim::Session session("Busy");
    CVarManagerWrapper console(session.address());
    GameWrapper wrapper(session.address());
    const long ticks = RecentEntries::kKept + 500;
    for (long i = 0; i < ticks; ++i) {
        console.executeCommand("line " + std::to_string(i), false);
        wrapper.SetTimeout([](GameWrapper*) {}, 0.0f);
        game().tick();
    }
    const auto& issued = game().observed.issued;
    EXPECT_EQ(issued.total(), ticks);
    ASSERT_EQ(issued.latest().size(), RecentEntries::kKept);
    EXPECT_EQ(issued.latest().front(), "line 500");
    EXPECT_EQ(issued.latest().back(), "line " + std::to_string(ticks - 1));
    const auto& registrations = game().observed.registrations;
    EXPECT_EQ(registrations.total(), ticks);
    EXPECT_EQ(registrations.latest().size(), RecentEntries::kKept);
    EXPECT_EQ(registrations.latest().back(), "Busy: SetTimeout 0.000000");
    EXPECT_EQ(game().events.pendingTimers(), 0u);

    game().observed.issued.clear();  // a test's fresh start: the count goes on
    EXPECT_TRUE(issued.latest().empty());
    EXPECT_EQ(issued.total(), ticks);
}

}  // namespace
