// The live window's parts that need no display: scripts played on the game clock, the follow
// camera's aim, and the figures of the stats command.
#include <gmock/gmock.h>

#include <sstream>

#include "host/commands/Commands.h"
#include "host/window/CameraControls.h"
#include "host/window/FrameStats.h"
#include "host/window/ScriptPlayer.h"
#include "sim/Game.h"

namespace {

using travenor::host::Host;
using travenor::host::ScriptPlayer;

class ScriptPlayerTest : public testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<Host>(std::filesystem::temp_directory_path());
        travenor::host::InstallCommands(*host);
    }
    void TearDown() override {
        host.reset();
        travenor::sim::ResetGame();
    }
    void add(const std::string& lines) {
        std::istringstream in(lines);
        player.add(in);
    }
    std::vector<std::string> said() const {
        std::vector<std::string> lines;
        for (auto& line : travenor::sim::CurrentGame().console.history) lines.push_back(line.shown());
        return lines;
    }

    std::unique_ptr<Host> host;
    ScriptPlayer player;
};

TEST_F(ScriptPlayerTest, WaitAndTickHoldTheLinesAfterThemUntilTheGameClockGetsThere) {
    add("echo one\nwait 0.5\necho two\ntick 3\necho three\ntick\necho four\n");
    player.play(*host, 0, [] { return false; });
    EXPECT_THAT(said(), testing::ElementsAre("one"));
    EXPECT_EQ(player.resumesAt(), 60);
    player.play(*host, 59, [] { return false; });
    EXPECT_THAT(said(), testing::ElementsAre("one"));
    player.play(*host, 60, [] { return false; });
    EXPECT_THAT(said(), testing::ElementsAre("one", "two"));
    EXPECT_EQ(player.resumesAt(), 63);
    player.play(*host, 63, [] { return false; });
    EXPECT_EQ(player.resumesAt(), 64);
    player.play(*host, 64, [] { return false; });
    EXPECT_THAT(said(), testing::ElementsAre("one", "two", "three", "four"));
    EXPECT_TRUE(player.finished());
    EXPECT_EQ(travenor::sim::CurrentGame().ticks, 0);   // the player never runs the game itself
}

TEST_F(ScriptPlayerTest, MalformedWaitsRunAsConsoleLinesAndSayHowTheyAreUsed) {
    add("wait -1\nwait soon\ntick 1.5\nwait 1e9\necho after\n");
    player.play(*host, 0, [] { return false; });
    EXPECT_EQ(player.resumesAt(), 0);
    EXPECT_EQ(said().back(), "after");
    EXPECT_THAT(said(), testing::Contains(testing::HasSubstr("tick: N must be a whole number")));
    EXPECT_THAT(said(), testing::Contains(testing::HasSubstr("not \"soon\"")));
}

TEST_F(ScriptPlayerTest, AHeldFrameAndQuitStopTheScript) {
    add("echo one\necho two\nquit\necho never\n");
    bool hold = true;
    player.play(*host, 0, [&] { return hold; });
    EXPECT_TRUE(said().empty());
    hold = false;
    player.play(*host, 0, [&] { return hold; });
    EXPECT_THAT(said(), testing::ElementsAre("one", "two"));
    EXPECT_TRUE(host->quitRequested());
}

// The aim puts its target in the middle of the picture, wherever the target lies.
class LookAtTest : public testing::TestWithParam<Vector> {};

TEST_P(LookAtTest, PutsTheTargetInTheMiddleOfTheView) {
    const Vector eye{100, -2000, 500};
    const travenor::sim::CameraView view{eye, travenor::host::LookAt(eye, GetParam()), 90};
    const travenor::sim::CameraProjection projection(view, {800, 600});
    ASSERT_GT(projection.depth(GetParam()), 0);
    const Vector2F at = projection.project(GetParam());
    EXPECT_NEAR(at.x, 400, 1.0);
    EXPECT_NEAR(at.y, 300, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Targets, LookAtTest, testing::Values(
    Vector{1100, -2000, 500}, Vector{100, 3000, 92}, Vector{-3000, -4000, 0}, Vector{100, -2100, -400},
    Vector{-900, -900, 1800}));

TEST(FrameStats, FiguresComeFromTheLastFewSecondsOfFrames) {
    travenor::host::FrameStats stats;
    EXPECT_EQ(stats.framesPerSecond(), 0);
    // 10 s of frames every 20 ms taking 10 ms each, 1 ms of it in the drawables, 120 steps a second.
    for (int i = 0; i <= 500; ++i)
        stats.add(i * 0.02, i * 0.02 + 0.010, i % 2 ? 0.001 : 0.0015, i * 12 / 5);
    EXPECT_NEAR(stats.framesPerSecond(), 50, 0.5);
    EXPECT_NEAR(stats.stepsPerSecond(), 120, 1);
    EXPECT_NEAR(stats.medianFrameSeconds(), 0.010, 1e-9);
    EXPECT_NEAR(stats.drawableShare(), 0.125, 0.01);
    EXPECT_LT(stats.frames(), 200u);                    // older frames are forgotten
}

}  // namespace
