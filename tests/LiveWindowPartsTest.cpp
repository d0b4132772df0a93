// The live window's parts that need no display: scripts played on the game clock (the console's
// script runner with a hold hook, as the window gives it), the follow camera's aim, the figures
// of the stats command, and the table of keys.
#include <gmock/gmock.h>
#include <unistd.h>

#include <fstream>

#include "host/commands/Commands.h"
#include "host/window/CameraControls.h"
#include "host/window/FrameStats.h"
#include "host/window/KeyBindings.h"
#include "sim/Game.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using travenor::host::Host;

// A host whose scripts hold on "wait" and "tick" as the window's do: the hook only notes the ticks.
class HeldScripts : public testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("korvane-held-scripts-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        host = std::make_unique<Host>(folder);
        travenor::host::InstallCommands(*host);
        host->scripts.setHoldHook([this](long ticks) { held.push_back(ticks); });
    }
    void TearDown() override {
        host.reset();
        travenor::sim::ResetGame();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path Script(const std::string& name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
        return folder / name;
    }
    std::vector<std::string> said() const {
        std::vector<std::string> lines;
        for (auto& line : travenor::sim::CurrentGame().console.history) lines.push_back(line.shown());
        return lines;
    }

    std::filesystem::path folder;
    std::unique_ptr<Host> host;
    std::vector<long> held;                              // the ticks each hold asked for
};

TEST_F(HeldScripts, WaitAndTickHoldTheLinesAfterThemUntilResumed) {
    EXPECT_TRUE(host->runText("echo one\nwait 0.5\necho two\ntick 3\necho three\ntick\necho four\n", "live"));
    EXPECT_THAT(said(), ElementsAre("one"));
    EXPECT_THAT(held, ElementsAre(60));
    EXPECT_TRUE(host->scripts.holding());
    host->scripts.resume();
    EXPECT_THAT(said(), ElementsAre("one", "two"));
    EXPECT_THAT(held, ElementsAre(60, 3));
    host->scripts.resume();
    EXPECT_THAT(held, ElementsAre(60, 3, 1));
    host->scripts.resume();
    EXPECT_THAT(said(), ElementsAre("one", "two", "three", "four"));
    EXPECT_TRUE(host->scripts.finished());
    EXPECT_TRUE(host->scripts.lastRunOk());
    EXPECT_EQ(travenor::sim::CurrentGame().ticks, 0);   // the runner never runs the game itself
    // Outside a script the same lines run the game at once.
    EXPECT_TRUE(host->execute("wait 0.5"));
    EXPECT_EQ(travenor::sim::CurrentGame().ticks, 60);
    EXPECT_THAT(held, ElementsAre(60, 3, 1));
}

// A wait or tick the console refuses is refused in a held script too, by the command's own checks,
// and holds nothing.
struct RefusedWait {
    std::string line;
    std::string answer;
};

void PrintTo(const RefusedWait& r, std::ostream* os) { *os << r.line; }

class HeldScriptsRefuse : public HeldScripts, public testing::WithParamInterface<RefusedWait> {};

TEST_P(HeldScriptsRefuse, AsTheConsoleDoes) {
    const RefusedWait& refused = GetParam();
    EXPECT_FALSE(host->runText(refused.line + "\necho after\n", "live"));
    EXPECT_THAT(said(), ElementsAre(refused.answer, "live:1: failed: " + refused.line, "after"));
    EXPECT_TRUE(held.empty());
    EXPECT_TRUE(host->scripts.finished());
    EXPECT_FALSE(host->scripts.lastRunOk());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HeldScriptsRefuse,
    testing::Values(RefusedWait{"tick 1000000000", "tick: N must be a whole number from 0 to 432000, not \"1000000000\""},
                    RefusedWait{"tick 1.5", "tick: N must be a whole number from 0 to 432000, not \"1.5\""},
                    RefusedWait{"wait -1", "wait: SECONDS must be a number from 0 to 3600, not \"-1\""},
                    RefusedWait{"wait soon", "wait: SECONDS must be a number from 0 to 3600, not \"soon\""},
                    RefusedWait{"wait 1e9", "wait: SECONDS must be a number from 0 to 3600, not \"1e9\""},
                    RefusedWait{"wait", "usage: wait SECONDS"}));

TEST_F(HeldScripts, AHoldForFramesAndQuitStopTheScript) {
    // A window's screenshot holds the script until the frame that writes it; this command stands in.
    host->addCommands({{"frame-hold", "frame-hold", "hold for a frame", [this](const travenor::host::Args&) {
                            host->scripts.hold();
                            return travenor::host::Outcome::Done;
                        }}});
    EXPECT_TRUE(host->runText("echo one\nframe-hold\necho two\nquit\necho never\n", "live"));
    EXPECT_THAT(said(), ElementsAre("one"));
    EXPECT_TRUE(held.empty());
    host->scripts.resume();
    EXPECT_THAT(said(), ElementsAre("one", "two"));
    EXPECT_TRUE(host->quitRequested());
    EXPECT_TRUE(host->scripts.finished());
}

// A script run by a held script is one more level of it: its wait holds both, and its failed line
// fails the exec line once it ends. Each script is named as it was given.
TEST_F(HeldScripts, ANestedScriptHoldsItsCallerAndItsFailureReachesTheExecLine) {
    const auto inner = Script("inner.cfg", "echo inner\nwait 1\nnosuch\necho inner end\n");
    const auto outer = Script("outer.cfg", "echo outer\nexec " + inner.generic_string() + "\necho outer again\n");
    EXPECT_TRUE(host->runScript(outer));
    EXPECT_THAT(said(), ElementsAre("outer", "inner"));
    EXPECT_THAT(held, ElementsAre(120));
    host->scripts.resume();
    EXPECT_THAT(said(), ElementsAre("outer", "inner", "Unknown command: nosuch (type \"help\")",
                                    inner.generic_string() + ":3: failed: nosuch", "inner end",
                                    outer.string() + ":2: failed: exec " + inner.generic_string(), "outer again"));
    EXPECT_TRUE(host->scripts.finished());
    EXPECT_FALSE(host->scripts.lastRunOk());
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

// The window, the key list (F1), the status line and `window press` all read one table of keys.
TEST(KeyBindings, NoKeyOrLabelIsBoundTwice) {
    using travenor::host::kKeyBindings;
    for (std::size_t i = 0; i < kKeyBindings.size(); ++i)
        for (std::size_t j = i + 1; j < kKeyBindings.size(); ++j) {
            EXPECT_NE(kKeyBindings[i].label, kKeyBindings[j].label);
            if (kKeyBindings[i].key != travenor::host::kNoKey) {
                EXPECT_NE(kKeyBindings[i].key, kKeyBindings[j].key) << kKeyBindings[i].label << ", " << kKeyBindings[j].label;
            }
        }
}

TEST(KeyBindings, TheKeyListShowsEveryBindingWithItsDescriptionsInOneColumn) {
    using travenor::host::kKeyBindings;
    const std::vector<std::string> lines = travenor::host::KeyOverlayLines();
    ASSERT_EQ(lines.size(), kKeyBindings.size());
    const std::size_t column = lines[0].size() - kKeyBindings[0].does.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_THAT(lines[i], testing::StartsWith(std::string(kKeyBindings[i].label) + " "));
        EXPECT_EQ(lines[i].substr(column), kKeyBindings[i].does) << lines[i];
    }
    EXPECT_THAT(lines, testing::Contains(testing::MatchesRegex("F1 +show or hide this list of keys")));
    EXPECT_THAT(lines, testing::Contains(testing::MatchesRegex("F3 +plugins panel and settings pages")));
}

TEST(KeyBindings, TheStatusLineNamesTheKeyListAndThePanels) {
    EXPECT_EQ(travenor::host::StatusKeys(), "F1 keys  ` console  F3 plugins");
}

}  // namespace
