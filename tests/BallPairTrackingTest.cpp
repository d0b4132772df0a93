// Which game ball is which team's: finding the pair, respawning two balls, noticing a stale pair.
#include <gmock/gmock.h>

#include <functional>

#include "tests/support/PluginFixture.h"

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing_support::PluginTest;

namespace {

// Both colours are set to this before each spawn case, so a colour that still holds it afterwards
// shows that SpawnBalls left that colour unassigned.
constexpr std::uint64_t kEarlier = 0x1234;  // a handle left from an earlier pair

// One scenario: the match's ball count, a change made to the server before spawning, the flag
// passed to SpawnBalls, the exact log lines in order, and where each colour's handle should come
// from.
struct SpawnCase {
    const char* name;
    int balls;
    std::function<void(travenor::sim::Server&)> arrange;
    bool spawnIfWrong;
    std::vector<std::string> lines;
    // First and Second are the handles of balls 0 and 1 read before the call. Fresh0 and Fresh1
    // are read after it, so they differ from First and Second only when the server's balls were
    // replaced.
    enum Expect { First, Second, Earlier, Fresh0, Fresh1 } blue, orange;
};

// Failure messages and listings then show the case's name instead of the struct's bytes.
void PrintTo(const SpawnCase& c, std::ostream* os) { *os << c.name; }

class SpawnBallsCases : public PluginTest, public testing::WithParamInterface<SpawnCase> {};

}  // namespace

TEST_P(SpawnBallsCases, LogsAndAssigns) {
    const SpawnCase& c = GetParam();
    auto& server = Match(c.balls);
    c.arrange(server);
    plugin->blueBall = plugin->orangeBall = kEarlier;
    // Yields 0 for an index past the end or for a slot reset to null, so a missing ball reads as 0
    // instead of being dereferenced.
    auto handle = [&](int i) -> std::uint64_t {
        return i < static_cast<int>(server.balls.size()) && server.balls[i] ? server.balls[i]->address() : 0;
    };
    // Read after arrange has run, so a ball that arrange removed is recorded as 0 here.
    const std::uint64_t before[2] = {handle(0), handle(1)};

    // Only the lines logged by this one SpawnBalls call are compared, and they must match in
    // order.
    std::size_t from = mark();
    plugin->SpawnBalls(c.spawnIfWrong);
    EXPECT_THAT(linesSince(from), ElementsAreArray(c.lines));

    auto expected = [&](SpawnCase::Expect e) -> std::uint64_t {
        switch (e) {
            case SpawnCase::First: return before[0];
            case SpawnCase::Second: return before[1];
            case SpawnCase::Earlier: return kEarlier;
            case SpawnCase::Fresh0: return handle(0);
            case SpawnCase::Fresh1: return handle(1);
        }
        return 0;
    };
    EXPECT_EQ(plugin->blueBall, expected(c.blue));
    EXPECT_EQ(plugin->orangeBall, expected(c.orange));
}

// In OneBallStillOneAfterRespawn, resetsLate leaves the count at 1 after the respawn, so the
// second check fails too and both colours keep kEarlier. ThreeBallsWithoutRespawn passes false, so
// the wrong count is only logged. Each "BallGone" case keeps kEarlier for the colour whose ball is
// null.
INSTANTIATE_TEST_SUITE_P(
    BallPair, SpawnBallsCases,
    testing::Values(
        SpawnCase{"TwoBalls", 2, [](auto&) {}, true, {"2 balls found, game expects 2"}, SpawnCase::First,
                  SpawnCase::Second},
        SpawnCase{"OneBallRespawnsTwo", 1, [](auto&) {}, true,
                  {"1 balls found, game expects 1", "Incorrect number of balls (1)", "Spawning balls...",
                   "2 balls found, game expects 2"},
                  SpawnCase::Fresh0, SpawnCase::Fresh1},
        SpawnCase{"OneBallStillOneAfterRespawn", 1, [](auto& s) { s.resetsLate = true; }, true,
                  {"1 balls found, game expects 1", "Incorrect number of balls (1)", "Spawning balls...",
                   "1 balls found, game expects 2", "Incorrect number of balls (1)"},
                  SpawnCase::Earlier, SpawnCase::Earlier},
        SpawnCase{"ThreeBallsWithoutRespawn", 3, [](auto&) {}, false,
                  {"3 balls found, game expects 3", "Incorrect number of balls (3)"}, SpawnCase::Earlier,
                  SpawnCase::Earlier},
        SpawnCase{"SecondBallGone", 2, [](auto& s) { s.balls[1].reset(); }, true,
                  {"2 balls found, game expects 2", "NULL secondBall, LENGTH 1"}, SpawnCase::First,
                  SpawnCase::Earlier},
        SpawnCase{"FirstBallGone", 2, [](auto& s) { s.balls[0].reset(); }, true,
                  {"2 balls found, game expects 2", "NULL firstBall, LENGTH 1"}, SpawnCase::Earlier,
                  SpawnCase::Earlier}),
    [](const auto& info) { return info.param.name; });

// Checks the server itself, not only the log: exactly two balls remain, and neither colour points
// at the ball that was there before.
TEST_F(PluginTest, RespawnReallyLeavesTwoFreshBalls) {
    auto& server = Match(1);
    const auto old = server.balls[0]->address();
    plugin->SpawnBalls(true);
    ASSERT_EQ(server.balls.size(), 2u);
    EXPECT_EQ(server.totalGameBalls, 2);
    EXPECT_NE(plugin->blueBall, old);
    EXPECT_NE(plugin->orangeBall, old);
    EXPECT_TRUE(plugin->AreBallsValid());
}

// AreBallsValid accepts the pair in either order and does not reassign colours. Once the game
// replaces its balls, the stored handles no longer match, and only another SpawnBalls restores a
// valid pair.
TEST_F(PluginTest, PairValidityFollowsTheGamesBalls) {
    auto& server = Match(2);
    EXPECT_FALSE(plugin->AreBallsValid());  // nothing assigned yet, and no line for it
    EXPECT_TRUE(linesSince(0).empty());
    plugin->SpawnBalls(true);
    EXPECT_TRUE(plugin->AreBallsValid());

    std::swap(server.balls[0], server.balls[1]);  // the same two in the other order
    const auto blue = plugin->blueBall;
    EXPECT_TRUE(plugin->AreBallsValid());
    EXPECT_EQ(plugin->blueBall, blue);

    server.resetBalls();  // the game replaced its balls: the pair is stale
    EXPECT_FALSE(plugin->AreBallsValid());
    plugin->SpawnBalls(true);
    EXPECT_EQ(plugin->blueBall, server.balls[0]->address());
    EXPECT_TRUE(plugin->AreBallsValid());
}

// A null ball among the game's balls makes the pair invalid and logs "nuLL ball". This holds even
// after a ball that matches neither handle.
TEST_F(PluginTest, PairWithAGoneBallIsInvalidAndSaysSo) {
    auto& server = Match(2);
    plugin->SpawnBalls(true);
    server.balls[1].reset();
    std::size_t from = mark();
    EXPECT_FALSE(plugin->AreBallsValid());
    EXPECT_THAT(linesSince(from), ElementsAre("nuLL ball"));

    // A ball that matches neither handle does not stop the walk: a gone ball after it is still logged.
    server.balls[0] = std::make_unique<travenor::sim::Ball>();
    from = mark();
    EXPECT_FALSE(plugin->AreBallsValid());
    EXPECT_THAT(linesSince(from), ElementsAre("nuLL ball"));
}

// With no match, each call gives up with its own line. The differing case tells which call wrote
// it: SpawnBalls writes the first line, AreBallsValid the second.
TEST_F(PluginTest, NoGameStateEndsEachOperationWithItsLine) {
    std::size_t from = mark();
    plugin->SpawnBalls(true);
    EXPECT_FALSE(plugin->AreBallsValid());
    EXPECT_THAT(linesSince(from), ElementsAre("NULL SERVER", "NULL sERVER"));
}

// Only the two handles and the pending request are cleared. shotLineY keeps 5040, and nothing is
// logged.
TEST_F(PluginTest, ForgetBallsClearsThePairAndTheRequestOnly) {
    plugin->blueBall = 5;
    plugin->orangeBall = 6;
    plugin->ballRequestPending = true;
    plugin->ForgetBalls();
    EXPECT_EQ(plugin->blueBall, 0u);
    EXPECT_EQ(plugin->orangeBall, 0u);
    EXPECT_FALSE(plugin->ballRequestPending);
    EXPECT_EQ(plugin->shotLineY, 5040);
    EXPECT_TRUE(linesSince(0).empty());
}

// Online, SpawnBalls only marks a request as pending. It logs nothing, assigns no colour and
// leaves the server's two balls in place.
TEST_F(PluginTest, OnlineSpawnBallsDoesNoHarmWithoutAMessenger) {
    Match(2, /*online=*/true);
    std::size_t from = mark();
    plugin->SpawnBalls(true);
    EXPECT_TRUE(linesSince(from).empty());
    EXPECT_TRUE(plugin->ballRequestPending);
    EXPECT_EQ(plugin->blueBall, 0u);
    EXPECT_EQ(game().server->balls.size(), 2u);
}
