// Each team's ball is sent back out of its own net, and the shot that sent it there is logged.
#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "mode/ShotSpeed.h"
#include "tests/support/PluginFixture.h"

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing_support::PluginTest;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// This compares bytes, so a NaN component matches itself. A y negated from 0 to −0, which == would
// accept, counts as a change.
bool SameBits(Vector a, Vector b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Each case is one call of the guard. It gives the ball's radius and y (x is 25 and z is 300), its
// velocity, the exact log lines in order, and whether the y velocity comes back negated.
struct GuardCase {
    const char* name;
    int ball;  // 0 blue, 1 orange
    float radius, y;
    Vector velocity;
    std::vector<std::string> lines;
    bool sentBack;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

class GuardCases : public PluginTest, public testing::WithParamInterface<GuardCase> {
protected:
    // Every case starts from a two-ball match with the balls spawned.
    void SetUp() override {
        PluginTest::SetUp();
        Match(2);
        plugin->SpawnBalls(true);
    }
};

}  // namespace

TEST_P(GuardCases, SendsBackOnlyShotsIntoTheirOwnNet) {
    const GuardCase& c = GetParam();
    auto& ball = BallAt(c.ball);
    ball.radius = c.radius;
    ball.location = {25, c.y, 300};
    ball.velocity = c.velocity;

    std::size_t from = mark();
    plugin->GuardOwnNets();
    EXPECT_THAT(linesSince(from), ElementsAreArray(c.lines));
    Vector expected = c.sentBack ? Vector{c.velocity.x, -c.velocity.y, c.velocity.z} : c.velocity;
    EXPECT_TRUE(SameBits(ball.velocity, expected)) << ball.velocity.x << " " << ball.velocity.y << " " << ball.velocity.z;
    EXPECT_EQ(std::memcmp(&ball.location.y, &c.y, sizeof c.y), 0);  // never moved
}

// For blue with radius 100, y at −5030 logs nothing, and one float step past it logs the bounce.
// The velocity is negated and the shot logged only past −5040, and only while the y velocity
// points into the net. A NaN velocity still logs the bounce without a send-back, a NaN location or
// radius logs nothing, and a ball at the other team's end is left alone. Orange mirrors all of
// this at positive y.
INSTANTIATE_TEST_SUITE_P(
    OwnGoalGuard, GuardCases,
    testing::Values(
        GuardCase{"BlueShot", 0, 100, -5100, {0, -2000, 0}, {"bouncing blue", "shot taken at blue net 72.500000"}, true},
        GuardCase{"BlueLeaving", 0, 100, -5100, {0, 500, 0}, {"bouncing blue"}, false},
        GuardCase{"BlueStoppedInY", 0, 100, -5100, {300, 0, 0}, {"bouncing blue"}, false},
        GuardCase{"BluePastPlaneBeforeShotLine", 0, 100, -5035, {0, -2000, 0}, {"bouncing blue"}, false},
        GuardCase{"BlueOnShotLine", 0, 100, -5040, {0, -2000, 0}, {"bouncing blue"}, false},
        GuardCase{"BlueOnGuardBound", 0, 100, -5030, {0, -2000, 0}, {}, false},
        GuardCase{"BlueJustPastGuardBound", 0, 100, std::nextafter(-5030.0f, -6000.0f), {0, -2000, 0},
                  {"bouncing blue"}, false},
        GuardCase{"BlueObliqueShot", 0, 92.75f, -5100, {300, -2000, 400},
                  {"bouncing blue", "shot taken at blue net " + ShotSpeedText(ShotSpeedKmh({300, -2000, 400}))}, true},
        GuardCase{"BlueHardShot", 0, 92.75f, -5100, {0, -3000, 0}, {"bouncing blue", "shot taken at blue net 108.499992"}, true},
        GuardCase{"BlueNaNVelocity", 0, 100, -5100, {0, kNaN, 0}, {"bouncing blue"}, false},
        GuardCase{"BlueNaNLocation", 0, 100, kNaN, {0, -2000, 0}, {}, false},
        GuardCase{"BlueNaNRadius", 0, kNaN, -5100, {0, -2000, 0}, {}, false},
        GuardCase{"OrangeShot", 1, 100, 5100, {0, 2000, 0}, {"bouncing orange", "shot taken at orange net 72.500000"}, true},
        GuardCase{"OrangeLeaving", 1, 100, 5100, {0, -500, 0}, {"bouncing orange"}, false},
        GuardCase{"OrangeOnShotLine", 1, 100, 5040, {0, 2000, 0}, {"bouncing orange"}, false},
        GuardCase{"OrangeOnGuardBound", 1, 100, 5030, {0, 2000, 0}, {}, false},
        GuardCase{"BlueBallAtOrangeEnd", 0, 100, 5100, {0, 2000, 0}, {}, false},
        GuardCase{"OrangeBallAtBlueEnd", 1, 100, -5100, {0, -2000, 0}, {}, false}),
    [](const auto& info) { return info.param.name; });

// The shot line goes out through the plugin object's own console manager; every other line of the
// guard through the module's log manager. Given two different managers, each line shows whose it is.
class ShotLineSource : public PluginTest, public testing::WithParamInterface<int> {};

// A separate session named logCvarManager takes the log role, so each shown line carries its
// source in brackets.
TEST_P(ShotLineSource, ShotThroughThePluginsManagerTheRestThroughTheLogManager) {
    const bool blue = GetParam() == 0;
    travenor::sim::Session logSession("logCvarManager");
    logCvarManager = std::make_shared<CVarManagerWrapper>(logSession.address());
    Match(2);
    plugin->SpawnBalls(true);
    auto& ball = BallAt(GetParam());
    ball.location = {0, blue ? -5100.0f : 5100.0f, 300};
    ball.velocity = {0, blue ? -2000.0f : 2000.0f, 0};

    // Unlike mark and linesSince, these lines keep the name of the manager that printed them.
    std::size_t from = testing_support::ConsoleMark();
    plugin->GuardOwnNets();
    const std::string team = blue ? "blue" : "orange";
    EXPECT_THAT(testing_support::ShownLinesSince(from),
                ElementsAre("[logCvarManager] bouncing " + team, "[Korvane] shot taken at " + team + " net 72.500000"));
    // This runs even if the expectation fails, and it runs before logSession, whose address the
    // replacement holds, goes out of scope.
    logCvarManager = plugin->cvarManager;
}

// The parameter is the ball index: 0 is blue and 1 is orange.
INSTANTIATE_TEST_SUITE_P(OwnGoalGuard, ShotLineSource, testing::Values(0, 1),
                         [](const auto& info) { return std::string(info.param == 0 ? "Blue" : "Orange"); });

// The figure depends on the speed alone: (1200, 0, 1600) has length 2000 and reads the same as (0,
// 2000, 0). A zero velocity still reads 0.500000, and the float prints with six decimals, so a
// value near 108.5 shows as 108.499992.
TEST(ShotSpeed, SinglePrecisionFigureWrittenAsPercentF) {
    struct { Vector velocity; const char* text; } cases[] = {
        {{0, 2000, 0}, "72.500000"}, {{0, -3000, 0}, "108.499992"}, {{0, 0, 0}, "0.500000"}, {{1200, 0, 1600}, "72.500000"}};
    for (auto& c : cases) EXPECT_EQ(ShotSpeedText(ShotSpeedKmh(c.velocity)), c.text);
}

// With the blue ball gone, the guard stops at blueBall NULL. The orange ball, heading into its own
// net from y 5100, keeps its velocity, though the OrangeShot case shows it would otherwise be sent
// back.
TEST_F(PluginTest, GuardWithAGoneBlueBallLeavesOrangeAlone) {
    auto& server = Match(2);
    server.balls[0].reset();
    BallAt(1).location = {0, 5100, 300};
    BallAt(1).velocity = {0, 2000, 0};
    std::size_t from = mark();
    plugin->GuardOwnNets();
    EXPECT_THAT(linesSince(from), ElementsAre("nuLL ball", "2 balls found, game expects 2", "NULL firstBall, LENGTH 1",
                                              "blueBall NULL"));
    EXPECT_EQ(BallAt(1).velocity.y, 2000);
}

// A missing orange ball does not stop blue: blue is sent back and logged first, and orangeBall
// NULL comes last.
TEST_F(PluginTest, GuardWithAGoneOrangeBallStillGuardsBlue) {
    auto& server = Match(2);
    BallAt(0).location = {0, -5100, 300};
    BallAt(0).velocity = {0, -2000, 0};
    server.balls[1].reset();
    std::size_t from = mark();
    plugin->GuardOwnNets();
    EXPECT_THAT(linesSince(from),
                ElementsAre("nuLL ball", "2 balls found, game expects 2", "NULL secondBall, LENGTH 1", "bouncing blue",
                            "shot taken at blue net 72.500000", "orangeBall NULL"));
    EXPECT_EQ(BallAt(0).velocity.y, 2000);
}

// The first call finds the pair and logs its count; once the pair is valid, further calls are
// silent.
TEST_F(PluginTest, GuardFindsThePairItselfAndDoesNothingOnline) {
    Match(2);
    std::size_t from = mark();
    plugin->GuardOwnNets();
    EXPECT_THAT(linesSince(from), ElementsAre("2 balls found, game expects 2"));
    plugin->GuardOwnNets();  // the pair is valid now: silent
    EXPECT_EQ(linesSince(from).size(), 1u);

    // Online, the guard returns with no lines, no send-back and no ball request, even after the
    // server is gone.
    Match(2, /*online=*/true);
    BallAt(0).location = {0, -5100, 300};
    BallAt(0).velocity = {0, -2000, 0};
    from = mark();
    plugin->GuardOwnNets();
    EXPECT_TRUE(linesSince(from).empty());
    EXPECT_EQ(BallAt(0).velocity.y, -2000);
    EXPECT_FALSE(plugin->ballRequestPending);  // the pair was not even looked at
    game().server.reset();                    // offline this would log "NULL sERVER"
    plugin->GuardOwnNets();
    EXPECT_TRUE(linesSince(from).empty());
}
