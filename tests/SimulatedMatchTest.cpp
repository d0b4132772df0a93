// Short matches played through our host with the real module: what a user of the mode sees.
#include <gmock/gmock.h>

#include <algorithm>

#include "tests/support/HostFixture.h"

using testing::Contains;
using testing::HasSubstr;
using testing::Not;
using testing_support::HostTest;

namespace {

// True when any line contains the text as a substring, so an empty list gives false.
bool AnyLineHas(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](auto& l) { return l.find(text) != std::string::npos; });
}

}  // namespace

class SimulatedMatch : public HostTest {
protected:
    // Shoots ball `index` along Y at `speed` from Y = `from`, plays `seconds`, and returns the
    // console lines and the ball's extreme Y on the way.
    std::vector<std::string> Shoot(int index, float from, float speed, double seconds, float& extremeY) {
        auto& ball = *game().server->balls.at(index);
        ball.location = {0, from, ball.radius};
        ball.velocity = {0, speed, 0};
        // Only lines printed after this mark are returned, so earlier ticks' output does not leak
        // into a shot's result.
        std::size_t start = mark();
        extremeY = from;
        // One call to tick per 1/120 second, so 1.5 seconds plays 180 ticks.
        for (long t = 0; t < static_cast<long>(seconds * 120); ++t) {
            game().tick();
            // The extreme follows the shot's direction: the lowest Y for a negative speed, the
            // highest otherwise (a speed of zero counts as positive).
            extremeY = speed < 0 ? std::min(extremeY, ball.location.y) : std::max(extremeY, ball.location.y);
        }
        return linesSince(start);
    }
};

TEST_F(SimulatedMatch, EachTeamsBallComesBackOutOfItsOwnNet) {
    LoadKorvane();
    host->execute("match start balls 1");
    // The first tick after the match start is the one that spawns the balls.
    auto first = run("tick");
    EXPECT_THAT(first, Contains("Spawning balls..."));
    ASSERT_EQ(game().server->balls.size(), 2u);

    float extreme;
    auto lines = Shoot(0, -3000, -3000, 1.5, extreme);
    EXPECT_THAT(lines, Contains("bouncing blue"));
    EXPECT_TRUE(AnyLineHas(lines, "shot taken at blue net ")) << testing::PrintToString(lines);
    EXPECT_FALSE(AnyLineHas(lines, "GOAL"));
    EXPECT_GT(extreme, -5120 - 92.75f);  // never wholly past the goal line
    // A positive Y velocity after the shot toward negative Y means the ball was sent back out of
    // the blue net.
    EXPECT_GT(game().server->balls[0]->velocity.y, 0);

    lines = Shoot(1, 3000, 2500, 1.5, extreme);
    EXPECT_THAT(lines, Contains("bouncing orange"));
    EXPECT_TRUE(AnyLineHas(lines, "shot taken at orange net "));
    EXPECT_FALSE(AnyLineHas(lines, "GOAL"));
    EXPECT_LT(game().server->balls[1]->velocity.y, 0);
}

// The same shot as above, with no module loaded, to show the goal is stopped only by the module.
TEST_F(SimulatedMatch, WithoutKorvaneTheSameShotScores) {
    host->execute("match start balls 2");
    float extreme;
    auto lines = Shoot(0, -3000, -3000, 1.5, extreme);
    EXPECT_THAT(lines, Contains("GOAL: a ball went into the blue net"));
}

TEST_F(SimulatedMatch, ATeamsBallMayScoreInTheOtherNet) {
    LoadKorvane();
    host->execute("match start balls 2");
    // One tick before shooting, since the module's ball pair is set only after a tick, as
    // AMatchStartForgetsThePair checks.
    game().tick();
    float extreme;
    auto lines = Shoot(0, 3000, 3000, 1.5, extreme);  // the blue ball into the orange net
    EXPECT_THAT(lines, Contains("GOAL: a ball went into the orange net"));
    EXPECT_THAT(lines, Not(Contains(HasSubstr("shot taken"))));
}

TEST_F(SimulatedMatch, AMatchStartForgetsThePair) {
    LoadKorvane();
    host->execute("match start balls 2");
    game().tick();
    ASSERT_NE(korvane().blueBall, 0u);
    // Set by hand so that the second match start clearing it can be observed.
    korvane().ballRequestPending = true;
    host->execute("match start balls 2");
    EXPECT_EQ(korvane().blueBall, 0u);
    EXPECT_EQ(korvane().orangeBall, 0u);
    EXPECT_FALSE(korvane().ballRequestPending);
}
