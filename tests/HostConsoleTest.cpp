// The host's console as a user meets it: what each line answers, that a line which fails says so
// in one line and changes nothing, whose line is whose, and the bounds on scripts.
#include <gmock/gmock.h>

#include <chrono>
#include <fstream>

#include "host/Limits.h"
#include "host/console/GameClock.h"
#include "tests/support/HostFixture.h"

using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing_support::HostTest;
using testing_support::ShownLinesSince;

using namespace std::string_literals;

namespace {

// One console line as a test case: the text typed, every line the console should answer, and the
// result `execute` should return. The same struct drives the Commands, Changes, Balls and Plugins
// suites.
struct Answer {
    std::string line;
    std::vector<std::string> lines;  // what the console answers, exactly
    bool ok;                         // whether the line counts as succeeded
};

// googletest finds this overload by argument-dependent lookup and uses it to name a case in
// failure output. Only the first 60 bytes are printed, so the 5005-byte line or one with a NUL
// byte does not flood the report.
void PrintTo(const Answer& a, std::ostream* os) { *os << "\"" << a.line.substr(0, 60) << "\""; }

// The line runs, counts as succeeded or not, and the console answers exactly `expected`.
void ExpectAnswer(travenor::host::Host& host, const Answer& answer, const std::vector<std::string>& expected) {
    // The mark is taken before the line runs, so the comparison below sees only this line's answer
    // and not what the fixture printed while setting up.
    const std::size_t from = testing_support::ConsoleMark();
    EXPECT_EQ(host.execute(answer.line), answer.ok);
    // ElementsAreArray needs the same count in the same order, so an extra line such as a second
    // error fails the case as surely as a wrong word.
    EXPECT_THAT(testing_support::ConsoleLinesSince(from), ElementsAreArray(expected));
}

// A bare host with no match, so the ball commands in the Commands suite answer "no match is
// running".
class ConsoleAnswers : public HostTest, public testing::WithParamInterface<Answer> {};

// A match with two balls and a known canvas, so that a refused line can be seen to change nothing.
class ConsoleWithMatch : public HostTest {
protected:
    // Each case gets a fresh fixture: two balls, an 800 x 450 canvas and ball 0 at (100, 200,
    // 300). RefusedLinesChangeNothing checks exactly these values afterwards, and the Balls cases
    // count from these two balls.
    void SetUp() override {
        HostTest::SetUp();
        // The match has to start before the ball line, since `ball` is refused without a running
        // match. ASSERT_TRUE ends the case here if the setup itself fails.
        ASSERT_TRUE(host->execute("match start balls 2"));
        ASSERT_TRUE(host->execute("canvas 800 450"));
        ASSERT_TRUE(host->execute("ball 0 place 100 200 300"));
    }
};

class MatchAnswers : public ConsoleWithMatch, public testing::WithParamInterface<Answer> {};

// Korvane and its companion loaded from a host folder that holds both modules.
class PluginAnswers : public HostTest, public testing::WithParamInterface<Answer> {
protected:
    void SetUp() override {
        HostTest::SetUp();
        LoadKorvane();
        ASSERT_TRUE(host->execute("NETCODE_Log_Level 2"));
    }
    // "{plugins}" in an expected line stands for the host folder's plugins folder.
    std::string Expected(std::string line) const {
        // Appending an empty element gives the path a trailing separator. "{plugins}korvane.dll"
        // therefore joins into one path with no separator added by hand. The u8string result is
        // copied char by char into a std::string, because its character type may differ.
        const auto plugins = (folder / "plugins" / "").u8string();
        // Only the first "{plugins}" is replaced; 9 is the length of that marker.
        if (auto at = line.find("{plugins}"); at != std::string::npos)
            line.replace(at, 9, std::string(plugins.begin(), plugins.end()));
        return line;
    }
};

}  // namespace

// The answer checked is the case's own `lines`, verbatim, together with the `ok` flag.
TEST_P(ConsoleAnswers, ShowsWhatWentWrongInOneLine) {
    const Answer& answer = GetParam();
#if defined(_WIN32)
    // The /dev/zero case needs a device file, so it is skipped where there is none.
    if (answer.line.find("/dev/") != std::string::npos) GTEST_SKIP() << "Windows has no /dev devices";
#endif
    ExpectAnswer(*host, answer, answer.lines);
}

// Each refused line answers in exactly one line. Out-of-range, fractional, "nan", "inf" and
// 20-digit values are all refused with the text the user typed. The `s` suffix makes std::string
// literals, so the embedded NUL stays part of the line instead of ending it. The last case is 5
// bytes of "echo " plus 5000, hence 5005. The one valid multibyte line comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Commands, ConsoleAnswers,
    testing::Values(
        Answer{"nosuch 1 2", {"Unknown command: nosuch (type \"help\")"}, false},
        Answer{"help tick", {"usage: tick [N]", "  run N physics steps (120 a second; default 1)"}, true},
        Answer{"help nosuch", {"help: no command or variable nosuch (type \"help\" for the list)"}, false},
        Answer{"plugin", {"usage: plugin load NAME | plugin unload NAME | plugin settings NAME | plugin list"}, false},
        Answer{"plugin fetch Korvane", {"usage: plugin load NAME | plugin unload NAME | plugin settings NAME | plugin list"}, false},
        Answer{"plugin list", {"No plugins are loaded"}, true},
        Answer{"plugin settings Korvane", {"plugin settings: Korvane is not loaded"}, false},
        Answer{"trv_install -1", {"usage: trv_install N"}, false},
        Answer{"trv_install 99999999999999999999", {"usage: trv_install N"}, false},
        Answer{"match start balls 99", {"match start: balls must be a whole number from 0 to 16, not \"99\""}, false},
        Answer{"match start cars -1", {"match start: cars must be a whole number from 0 to 4, not \"-1\""}, false},
        Answer{"match start balls", {"usage: match start [online] [playlist N] [balls N] [cars N] | match end"}, false},
        Answer{"ball 0 place 1 2 3", {"ball: no match is running"}, false},
        Answer{"balls", {"balls: no match is running"}, false},
        Answer{"tick -1", {"tick: N must be a whole number from 0 to 432000, not \"-1\""}, false},
        Answer{"tick 1e300", {"tick: N must be a whole number from 0 to 432000, not \"1e300\""}, false},
        Answer{"tick nan", {"tick: N must be a whole number from 0 to 432000, not \"nan\""}, false},
        Answer{"tick 2.5", {"tick: N must be a whole number from 0 to 432000, not \"2.5\""}, false},
        Answer{"wait inf", {"wait: SECONDS must be a number from 0 to 3600, not \"inf\""}, false},
        Answer{"wait -0.5", {"wait: SECONDS must be a number from 0 to 3600, not \"-0.5\""}, false},
        Answer{"wait 1e9", {"wait: SECONDS must be a number from 0 to 3600, not \"1e9\""}, false},
        Answer{"canvas 0 0", {"canvas: W must be a whole number from 1 to 7680, not \"0\""}, false},
        Answer{"canvas 800 -450", {"canvas: H must be a whole number from 1 to 4320, not \"-450\""}, false},
        Answer{"canvas 3e9 1", {"canvas: W must be a whole number from 1 to 7680, not \"3e9\""}, false},
        Answer{"camera 0 0 0 1e10 0 0", {"camera: a rotator component must be a number from -2147483647 to 2147483647, not \"1e10\""}, false},
        Answer{"camera 1e39 0 0 0 0 0", {"camera: a coordinate must be a number from -1000000 to 1000000, not \"1e39\""}, false},
        Answer{"camera 0 0 0 0 0 0 180", {"camera: FOV must lie between 0 and 180 degrees"}, false},
        Answer{"frame out.txt", {"frame: the image's name must end in .png: out.txt"}, false},
        Answer{"screenshot shot.png", {"screenshot: only the live window has this command; run travenor-host --window"}, false},
        Answer{"stats", {"stats: only the live window has this command; run travenor-host --window"}, false},
        Answer{"window plugins", {"window: only the live window has this command; run travenor-host --window"}, false},
        Answer{"frames 0", {"frames: EVERY must be a whole number from 1 to 432000, not \"0\""}, false},
        Answer{"link host 70000", {"link: PORT must be a whole number from 0 to 65535, not \"70000\""}, false},
        Answer{"link close", {"link: this game is not linked; use link host or link join first"}, false},
        Answer{"exec", {"usage: exec FILE"}, false},
        Answer{"exec /nonexistent/script.cfg", {"cannot run script /nonexistent/script.cfg: no such file"}, false},
        Answer{"exec /dev/zero", {"cannot run script /dev/zero: not a regular file"}, false},
        Answer{"quit now", {"usage: quit"}, false},
        Answer{"echo a\0b"s, {"line refused: it holds a NUL byte"}, false},
        Answer{"exec \"script\0.cfg\""s, {"line refused: it holds a NUL byte"}, false},
        Answer{"echo \xC3\x28", {"line refused: it is not valid UTF-8"}, false},
        Answer{"echo \xED\xA0\x80", {"line refused: it is not valid UTF-8"}, false},
        Answer{"echo \xF4\x90\x80\x80", {"line refused: it is not valid UTF-8"}, false},
        Answer{"echo caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8F\x8E", {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8F\x8E"}, true},
        Answer{"echo " + std::string(5000, 'x'), {"line refused: 5005 bytes, at most 4096"}, false}));

// A line that changes something says what it is now.
INSTANTIATE_TEST_SUITE_P(
    Changes, ConsoleAnswers,
    testing::Values(
        Answer{"camera 10 20 30 0 16384 0", {"Camera at (10.0, 20.0, 30.0), turned (0, 16384, 0), FOV 90 degrees"}, true},
        Answer{"camera 0 0 0 0 0 0 75.5", {"Camera at (0.0, 0.0, 0.0), turned (0, 0, 0), FOV 75.5 degrees"}, true},
        Answer{"camera none", {"Camera removed: frames are drawn without a view"}, true},
        Answer{"canvas 640 360", {"Canvas: 640 x 360 pixels"}, true},
        Answer{"frames off", {"Frames off"}, true}));

// Each Balls case starts from ConsoleWithMatch's two-ball match, so its answer can be checked
// against that known state.
TEST_P(MatchAnswers, SayWhatChanged) { ExpectAnswer(*host, GetParam(), GetParam().lines); }

// "ball add" answers index 2 because balls 0 and 1 already exist. Rotating by 16384.9 answers
// 16384, so the fraction is dropped. Removing ball 0 leaves 1 of the 2 balls.
INSTANTIATE_TEST_SUITE_P(
    Balls, MatchAnswers,
    testing::Values(
        Answer{"ball 1 place 1 -2 3.5", {"Ball 1 placed at (1.0, -2.0, 3.5)"}, true},
        Answer{"ball 0 launch 0 -3000 0", {"Ball 0 launched: moving (0.0, -3000.0, 0.0)"}, true},
        Answer{"ball 0 rotate 1 16384.9 -3", {"Ball 0 rotated to (1, 16384, -3)"}, true},
        Answer{"ball add 0 0 100", {"Ball 2 added at (0.0, 0.0, 100.0)"}, true},
        Answer{"ball 0 remove", {"Ball 0 removed; the match has 1 ball(s)"}, true}));

TEST_F(ConsoleWithMatch, RefusedLinesChangeNothing) {
    // The tick count is read before the refused lines, so "tick -5" and "wait nan" can be seen to
    // run no steps.
    const auto ticks = game().ticks;
    // Each line here fails in a different argument. It may name a ball that does not exist, give a
    // value that is not a number or out of range, or have a negative count. Every field they would
    // touch is compared with the SetUp values below.
    for (const char* line : {"canvas 0 0", "canvas 1e300 5", "match start balls 99", "match start playlist nan",
                             "ball 7 place 1 2 3", "ball 0 place 1 2 inf", "ball 0 place 1 2 1e39",
                             "ball 0 rotate 1 1 3e9", "ball -1 remove", "tick -5", "wait nan", "frames -1 x",
                             "camera 0 0 0 0 0 0 -90"}) {
        // A fresh mark for each line, so the one-line count is per refused line and not a running
        // total.
        std::size_t from = mark();
        EXPECT_FALSE(host->execute(line)) << line;
        EXPECT_EQ(linesSince(from).size(), 1u) << line;
    }
    // Still the 800 x 450 from SetUp, although "canvas 0 0" and "canvas 1e300 5" were both tried.
    EXPECT_EQ(game().canvasSize.x, 800);
    EXPECT_EQ(game().canvasSize.y, 450);
    ASSERT_TRUE(game().server);
    ASSERT_EQ(game().server->balls.size(), 2u);
    // Still 200 from "ball 0 place 100 200 300". The inf and 1e39 coordinates were refused whole,
    // with no part of them applied.
    EXPECT_EQ(game().server->balls[0]->location.y, 200);
    // "ball 0 rotate 1 1 3e9" did not touch the roll either.
    EXPECT_EQ(game().server->balls[0]->rotation.roll, 0);
    EXPECT_EQ(game().ticks, ticks);
    // "frames -1 x" was refused before any frame subscriber was registered.
    EXPECT_EQ(game().frameSubscribers(), 0u);
}

TEST_F(ConsoleWithMatch, BallsAreBoundedAndSaySo) {
    // The loop starts at 2 because the fixture already holds two balls, so it adds kBalls - 2
    // more.
    for (int i = 2; i < travenor::host::limits::kBalls; ++i) ASSERT_TRUE(host->execute("ball add 0 0 100"));
    // The first add past the bound is refused. The second, through `run`, shows the message, which
    // names 16, so this case assumes kBalls is 16. The count stays at 16 after both.
    EXPECT_FALSE(host->execute("ball add 0 0 100"));
    EXPECT_THAT(run("ball add 0 0 100"), ElementsAre("ball add: the match has 16 balls, the most it may have"));
    EXPECT_EQ(game().server->balls.size(), 16u);
}

TEST_F(ConsoleWithMatch, UnwritableOutputIsReportedNeverWritten) {
    // A regular file stands where a folder is needed. Any path beneath it cannot be created,
    // whatever the process's permissions.
    std::ofstream(folder / "a-file") << "not a folder";
    const std::string blocked = (folder / "a-file" / "frame.png").generic_string();
    // The frame is drawn before the write fails, so the answer is the drawing line followed by the
    // one failure line.
    EXPECT_THAT(run("frame " + blocked), ElementsAre("Frame drawn: 0 lines", "frame: cannot write " + blocked));
    EXPECT_THAT(run("dump " + blocked), ElementsAre("dump: cannot write " + blocked));
    // The frames failure ends in a reason after ": ", whose wording is not fixed here, so only the
    // start is compared.
    auto answer = run("frames 12 " + blocked);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_THAT(answer[0], testing::StartsWith("frames: cannot create " + blocked + ": "));
    EXPECT_EQ(game().frameSubscribers(), 0u);

    // The same command with a writable path succeeds. This shows the failure above came from the
    // path alone.
    const std::string fine = (folder / "frame.png").generic_string();
    EXPECT_THAT(run("frame " + fine), ElementsAre("Frame drawn: 0 lines", "Frame written to " + fine));
    EXPECT_TRUE(std::filesystem::is_regular_file(fine));
}

TEST_P(PluginAnswers, FindPluginsByWhatUsersType) {
    const Answer& answer = GetParam();
#if defined(_WIN32)
    // A lowercase name finds the module where file names ignore case, so the did-you-mean answer
    // cannot appear there.
    if (answer.line == "plugin load korvane") GTEST_SKIP() << "Windows finds a file whatever the case of its name";
#endif
    std::vector<std::string> expected;
    for (auto& line : answer.lines) expected.push_back(Expected(line));
    ExpectAnswer(*host, answer, expected);
}

// Help names match case exactly, so "spawnballs" is unknown. One ".dll" is accepted and stripped,
// but "Korvane.dll.dll" is not reduced to Korvane. A name that differs only in case gets a
// suggestion; the doubled suffix gets only the list of available modules.
INSTANTIATE_TEST_SUITE_P(
    Plugins, PluginAnswers,
    testing::Values(
        Answer{"help spawnBalls", {"spawnBalls: a command of Korvane", "  DESCRIPTION"}, true},
        Answer{"help NETCODE_Log_Level",
               {"NETCODE_Log_Level = \"2\": a variable of NetcodePlugin (\"NETCODE_Log_Level VALUE\" sets it)",
                "  log level of plugins that message through NetcodePlugin"},
               true},
        Answer{"help spawnballs", {"help: no command or variable spawnballs (type \"help\" for the list)"}, false},
        Answer{"plugin load Korvane.dll", {"plugin load: Korvane is already loaded"}, false},
        Answer{"plugin unload NetcodePlugin.dll", {"Unloaded plugin NetcodePlugin"}, true},
        Answer{"plugin load korvane",
               {"plugin load: no module {plugins}korvane.dll; did you mean Korvane? (available: Korvane, NetcodePlugin)"},
               false},
        Answer{"plugin load Korvane.dll.dll",
               {"plugin load: no module {plugins}Korvane.dll.dll (available: Korvane, NetcodePlugin)"}, false}));

// No modules are installed here, so ".dll" is appended to the name typed and the answer says the
// folder is empty instead of listing modules.
TEST_F(HostTest, WithNoModulesPluginLoadSaysTheFolderIsEmpty) {
    const auto plugins = (folder / "plugins" / "Korvane.dll").u8string();
    EXPECT_THAT(run("plugin load Korvane"),
                ElementsAre("plugin load: no module " + std::string(plugins.begin(), plugins.end()) +
                            "; the plugins folder holds no modules"));
}

// Host commands first, then each plugin's own under its name, in load order.
TEST_F(HostTest, HelpListsEachPluginsCommandsAndVariablesUnderItsName) {
    LoadKorvane();
    auto lines = run("help");
    // Gives a line's index, or lines.size() when it is absent. ASSERT_LT below guards the indexing
    // into `lines` that follows.
    auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
    const auto companion = at("NetcodePlugin's commands and variables:");
    const auto korvane = at("Korvane's commands and variables:");
    ASSERT_LT(korvane, static_cast<long>(lines.size()));
    // The companion's section comes after the host's "wait" line.
    EXPECT_GT(companion, at("  wait        run the game for that long"));
    EXPECT_LT(companion, korvane);
    // The variable's line sits directly under the companion's header, and its value "2" is shown.
    EXPECT_EQ(at("  NETCODE_Log_Level = \"2\" log level of plugins that message through NetcodePlugin"), companion + 1);
    EXPECT_EQ(lines[korvane + 1], "  spawnBalls  DESCRIPTION");
    // Korvane's section holds exactly one entry. The line after it is the last line of the output,
    // the console-variables line that ends the listing.
    EXPECT_EQ(lines[korvane + 2], lines.back());
}

TEST_F(HostTest, HelpListsEveryCommandAndTheVariables) {
    auto lines = run("help");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Commands (\"help NAME\" shows how one is used):");
    EXPECT_EQ(lines.back(), "Console variables: NAME [VALUE] shows or sets one; \"cvars\" lists them all.");
    // The name is followed by a space in the match, so "ball" cannot be satisfied by the "balls"
    // line.
    for (const char* name : {"ball", "balls", "camera", "canvas", "cvars", "dump", "echo", "exec", "frame", "frames",
                             "help", "link", "match", "pace", "plugin", "quit", "tick", "trv_install", "wait"})
        EXPECT_THAT(lines, Contains(testing::StartsWith("  "s + name + " "))) << name;
}

TEST_F(HostTest, CvarsListsValuesAndOwners) {
    // Before any plugin is loaded, the answer is a single line.
    EXPECT_THAT(run("cvars"), ElementsAre("No console variables are registered"));
    LoadKorvane();
    ASSERT_TRUE(host->execute("NETCODE_Log_Level 2"));
    auto lines = run("cvars");
    EXPECT_THAT(lines, Contains("  NETCODE_Log_Level = \"2\" (NetcodePlugin)"));
    // An unset variable is shown with an empty quoted value.
    EXPECT_THAT(lines, Contains("  NETCODE_Message_In = \"\" (NetcodePlugin)"));
    // The whole answer is in std::string order, by byte.
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
}

// The plugin's own texts stay as written; the console shows whose they are.
TEST_F(HostTest, PluginLinesAndCommandsCarryThePluginsTag) {
    // The companion is installed but not loaded. Korvane's load-time request through it therefore
    // fails, and that failure becomes the first answer line.
    Install(Companion::InstalledOnly);
    std::size_t from = mark();
    ASSERT_TRUE(host->execute("plugin load Korvane"));
    EXPECT_THAT(ShownLinesSince(from),
                ElementsAre("[Korvane] NetcodeManager function (NetcodeManager::NetcodeLoadLoop) failed. "
                            "NetcodePlugin is not loaded.",
                            "Loaded plugin Korvane (Korvane)"));
    // The raw history keeps the plugin's text without the tag; only the shown form carries
    // "[Korvane] ".
    EXPECT_THAT(linesSince(from).front(), testing::StartsWith("NetcodeManager function"));

    // The user loads the companion before Korvane's own request runs: its answer is Korvane's.
    ASSERT_TRUE(host->execute("plugin load NetcodePlugin"));
    from = mark();
    // The tick runs Korvane's queued request. The request is echoed after "> ", and its answer
    // comes under Korvane's tag.
    ASSERT_TRUE(host->execute("tick 1"));
    auto shown = ShownLinesSince(from);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], "[Korvane] > plugin load NetcodePlugin");
    EXPECT_EQ(shown[1], "[Korvane] plugin load: NetcodePlugin is already loaded");
    // Index 1 is the answer after the echoed request, and the stored text has no tag.
    EXPECT_EQ(linesSince(from)[1], "plugin load: NetcodePlugin is already loaded");

    from = mark();
    ASSERT_TRUE(host->execute("echo typed by the user"));
    // A line the user typed gets no tag.
    EXPECT_THAT(ShownLinesSince(from), ElementsAre("typed by the user"));
}

class ConsoleScripts : public HostTest {
protected:
    // Writes (or overwrites) a script in the test's folder and returns its path for `runScript` or
    // `exec`.
    std::filesystem::path Script(const std::string& name, const std::string& text) {
        auto file = folder / name;
        std::ofstream(file, std::ios::binary) << text;  // the same bytes on every platform
        return file;
    }
};

TEST_F(ConsoleScripts, AFailedLineNamesScriptAndLineAndTheRestStillRuns) {
    auto file = Script("mixed.cfg", "echo one\n// a comment\nnosuch\ncanvas 0 0\necho four\n");
    std::size_t from = mark();
    // One failed line makes the whole run return false, yet "echo four" still runs after both
    // failures.
    EXPECT_FALSE(host->runScript(file));
    EXPECT_THAT(linesSince(from), ElementsAre("one", "Unknown command: nosuch (type \"help\")",
                                              file.string() + ":3: failed: nosuch",
                                              "canvas: W must be a whole number from 1 to 7680, not \"0\"",
                                              file.string() + ":4: failed: canvas 0 0", "four"));
    // A CRLF line end and a last line without a line break both run, and the run succeeds.
    EXPECT_TRUE(host->runScript(Script("fine.cfg", "echo fine\r\necho no final line break")));
}

TEST_F(ConsoleScripts, ARecursiveScriptStopsAtTheDepthBound) {
    auto file = folder / "self.cfg";
    // Each level echoes "in" before it runs itself again. The number of "in" lines therefore
    // equals the depth reached.
    Script("self.cfg", "echo in\nexec " + file.generic_string() + "\n");
    std::size_t from = mark();
    EXPECT_FALSE(host->execute("exec " + file.generic_string()));
    auto lines = linesSince(from);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "in"), travenor::host::limits::kScriptDepth);
    EXPECT_THAT(lines, Contains("cannot run script " + file.generic_string() + ": scripts nest at most 8 deep"));
    EXPECT_TRUE(host->execute("echo still here"));
}

TEST_F(ConsoleScripts, AScriptThatMultipliesItselfStopsAtTheLineBound) {
    auto file = folder / "fan.cfg";
    std::string text;
    // Ten self-execs per level would give about 10 to the power of the depth in lines. At depth 8
    // that is far beyond 100000, so the line bound stops the run first.
    for (int i = 0; i < 10; ++i) text += "exec " + file.generic_string() + "\n";
    Script("fan.cfg", text);
    std::size_t from = mark();
    EXPECT_FALSE(host->runScript(file));
    auto lines = linesSince(from);
    EXPECT_THAT(lines, Contains(HasSubstr("script stopped: one script run takes at most 100000 lines")));
    // The stop is reported once, not again at each nesting level it unwinds through.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.find("script stopped") != l.npos; }), 1);
    // The next run starts with a fresh allowance.
    EXPECT_TRUE(host->runScript(Script("after.cfg", "echo after\n")));
}

TEST_F(ConsoleScripts, AVeryLongLineIsRefusedWithoutStoppingTheScript) {
    // 1 << 20 is 1048576 bytes of "y". With the 5 bytes of "echo " that makes 1048581, the size
    // the refusal quotes.
    auto file = Script("long.cfg", "echo " + std::string(1 << 20, 'y') + "\necho next\n");
    std::size_t from = mark();
    EXPECT_FALSE(host->runScript(file));
    // A refused line is reported in one line prefixed with file and line number, and "echo next"
    // still runs.
    EXPECT_THAT(linesSince(from), ElementsAre(file.string() + ":1: line refused: 1048581 bytes, at most 4096",
                                              "next"));
}

TEST_F(HostTest, TheConsoleKeepsOnlyItsLatestLines) {
    const std::size_t limit = travenor::host::limits::kHistoryLines;
    // 50 lines past the limit, so the first 50 echoes must have been dropped from the history.
    for (std::size_t i = 0; i < limit + 50; ++i) host->execute("echo line " + std::to_string(i));
    EXPECT_EQ(game().console.history.size(), limit);
    // The numbering starts at 0, so the last echo is "line limit+49".
    EXPECT_EQ(game().console.history.back().text, "line " + std::to_string(limit + 49));
    std::size_t from = mark();
    EXPECT_THAT(run("echo one more"), ElementsAre("one more"));
    // Starting two lines before the mark must give the two last echoes and the new line. This
    // shows marks still line up with the history once it is full and being trimmed.
    EXPECT_THAT(linesSince(from - 2), ElementsAre("line " + std::to_string(limit + 48),
                                                  "line " + std::to_string(limit + 49), "one more"));
}

// The pacing clock: ticks owed as wall-clock time passes, at the speed it was started with.
struct ClockCase {
    double speed;
    double secondsLater;
    long tick;     // where the game is
    // The ticks the clock owes at that moment. It is negative when the game has run past the tick
    // then due, as in the 1070 case.
    long owed;
};

void PrintTo(const ClockCase& c, std::ostream* os) {
    *os << "speed " << c.speed << ", " << c.secondsLater << " s later, at tick " << c.tick;
}

class GameClockOwes : public testing::TestWithParam<ClockCase> {};

TEST_P(GameClockOwes, OneTickPerStepOfWallClockTimesItsSpeed) {
    using travenor::host::GameClock;
    const ClockCase& c = GetParam();
    const auto start = GameClock::Clock::now();
    // The clock starts at tick 1000 at `start`, so the game is at its due point when no time has
    // passed.
    const GameClock clock(1000, c.speed, start);
    // Converting the double seconds to the clock's duration truncates to its resolution. The
    // bounds checked below account for that.
    const auto later = start + std::chrono::duration_cast<GameClock::Clock::duration>(
                                   std::chrono::duration<double>(c.secondsLater));
    EXPECT_EQ(clock.owed(c.tick, later), c.owed);
    // The tick the game is owed up to falls due no later than that moment, and the next one after it.
    EXPECT_LE(clock.dueAt(c.tick + c.owed), later);
    EXPECT_GT(clock.dueAt(c.tick + c.owed + 1), later);
}

// At speed 1 and 120 ticks a second, 0.5 s makes tick 1060 due. From 1000 that is 60 owed, from
// 1050 it is 10, and from 1070 it is -10. Speed 2 doubles that to 120, and speed 0.125 for 1 s
// gives 15. 3600 s at 120 a second is 432000, the largest `tick` accepts.
INSTANTIATE_TEST_SUITE_P(Cases, GameClockOwes, testing::Values(
    ClockCase{1, 0, 1000, 0}, ClockCase{1, 0.5, 1000, 60}, ClockCase{1, 0.5, 1050, 10}, ClockCase{1, 0.5, 1070, -10},
    ClockCase{2, 0.5, 1000, 120}, ClockCase{0.125, 1, 1000, 15}, ClockCase{1, 3600, 1000, 432000}));
