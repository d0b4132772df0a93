// The host's live window, driven by a script under a display server: what the screenshots show,
// the plugins panel with Korvane's page, a line typed into the console panel, a clean close.
#include <gmock/gmock.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "host/picture/FrameImage.h"
#include "host/picture/SceneView.h"
#include "host/window/LiveWindow.h"
#include "tests/support/Picture.h"

using testing::HasSubstr;
using testing_support::CheckRim;
using testing_support::Picture;
using travenor::host::Rgb;

namespace {

struct Session {
    int status = -1;
    std::vector<std::string> out;
    std::string err;
};

std::filesystem::path Scratch() {
    auto folder = std::filesystem::temp_directory_path() / ("korvane-window-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::filesystem::path ScriptFile() { return Scratch() / "script.cfg"; }

// travenor-host --window with that script file; environment is what goes before the program.
Session RunWindowOn(const std::string& scriptFile, const std::string& environment = "") {
    const auto folder = Scratch();
    const std::string command = environment + " timeout 120 " HOST_PROGRAM_PATH " --window --script " + scriptFile +
                                " >" + (folder / "out.txt").string() + " 2>" + (folder / "err.txt").string();
    Session run;
    const int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(ReadAll(folder / "out.txt"));
    for (std::string line; std::getline(lines, line);) run.out.push_back(line);
    run.err = ReadAll(folder / "err.txt");
    return run;
}

Session RunWindow(const std::string& script, const std::string& environment = "") {
    std::ofstream(ScriptFile()) << script;
    return RunWindowOn(ScriptFile().string(), environment);
}

std::vector<std::string> FailedLines(const Session& session) {
    std::vector<std::string> failed;
    for (auto& line : session.out)
        if (line.find(": failed: ") != std::string::npos) failed.push_back(line);
    return failed;
}

std::string WhyNoDisplay() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return "no display server: DISPLAY is not set (the window stage runs these under xvfb-run)";
    return "";
}

const travenor::sim::CameraView kCamera{{0, -3000, 300}, {0, 16384, 0}, 120};
constexpr Vector kBlueAt{-1000, -2200, 92.75f};          // near the right edge of the wide view
constexpr Vector kOrangeAt{0, -1000, 92.75f};

// One session for the checks below: the window opened once, its screenshots and console kept.
class LiveWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!WhyNoDisplay().empty()) return;
        const auto folder = Scratch();
        session_ = new Session(RunWindow(
            "plugin load NetcodePlugin\n"
            "plugin load Korvane\n"
            "match start balls 2\n"
            "camera 0 -3000 300 0 16384 0 120\n"
            "ball 0 place -1000 -2200 92.75\n"
            "ball 1 place 0 -1000 92.75\n"
            "wait 0.3\n"
            "screenshot " + (folder / "view.png").string() + "\n"
            "window plugins\n"
            "wait 0.3\n"
            "window pages\n"
            "screenshot " + (folder / "plugins.png").string() + "\n"
            "window plugins\n"
            "ball 1 launch 1000 0 0\n"
            "wait 0.5\n"
            "balls\n"
            "window type match end\n"
            "window type echo back`quote\n"
            "wait 0.3\n"
            "balls\n"
            "stats\n"
            "quit\n"));
        view_.read(folder / "view.png");
        plugins_.read(folder / "plugins.png");
    }
    static void TearDownTestSuite() {
        delete session_;
        session_ = nullptr;
        std::filesystem::remove_all(Scratch());
    }
    void SetUp() override {
        if (auto why = WhyNoDisplay(); !why.empty()) GTEST_SKIP() << why;
        if (session_->err.find("--window: no display") != std::string::npos) GTEST_SKIP() << session_->err;
        // The one line that fails is the script's own "balls" after the typed "match end".
        ASSERT_EQ(session_->status, 1) << session_->err;
        ASSERT_THAT(FailedLines(*session_), testing::ElementsAre(ScriptFile().string() + ":20: failed: balls"));
    }
    static bool Said(const std::string& line) {
        return std::find(session_->out.begin(), session_->out.end(), line) != session_->out.end();
    }
    static Session* session_;
    static Picture view_, plugins_;
};

Session* LiveWindowTest::session_ = nullptr;
Picture LiveWindowTest::view_, LiveWindowTest::plugins_;

constexpr Rgb kBlue{0, 0, 255}, kOrange{255, 165, 0};

TEST_F(LiveWindowTest, EachBallIsOutlinedInItsColourWhereItIs) {
    ASSERT_EQ(view_.width, travenor::host::kWindowWidth);
    ASSERT_EQ(view_.height, travenor::host::kWindowHeight);
    const travenor::sim::CameraProjection projection(kCamera, {view_.width, view_.height});
    const Vector2F blue = projection.project(kBlueAt), orange = projection.project(kOrangeAt);
    EXPECT_GT(view_.count(blue.x, blue.y, 40, kBlue, 8), 100);
    EXPECT_EQ(view_.count(blue.x, blue.y, 40, kOrange, 8), 0);
    EXPECT_GT(view_.count(orange.x, orange.y, 25, kOrange, 8), 50);
    EXPECT_EQ(view_.count(orange.x, orange.y, 25, kBlue, 8), 0);
}

TEST_F(LiveWindowTest, ABallAtTheEdgeOfTheViewIsTheRimItsOutlineSurrounds) {
    const travenor::sim::CameraProjection projection(kCamera, {view_.width, view_.height});
    auto rim = travenor::host::SphereRim(projection, kCamera.location, kBlueAt, 92.75f);
    ASSERT_TRUE(rim.has_value());
    auto check = CheckRim(view_, *rim, 3, travenor::host::kFieldGreen, travenor::host::kBallGrey);
    ASSERT_GT(check.points, 80);
    EXPECT_GE(check.ballInside, check.points * 9 / 10);
    EXPECT_GE(check.fieldOutside, check.points * 9 / 10);
}

TEST_F(LiveWindowTest, PluginsPanelShowsKorvanesOwnSettingsPage) {
    EXPECT_TRUE(Said("Page \"Korvane\" shows: Korvane plugin settings"));
    // The panel's text, bright on dark, where the plain view had none.
    auto bright = [](const Picture& p) {
        int n = 0;
        for (int y = 34; y < 334; ++y)
            for (int x = 10; x < 390; ++x) n += Picture::near(p.at(x, y), {255, 255, 255}, 30);
        return n;
    };
    EXPECT_EQ(bright(view_), 0);
    EXPECT_GT(bright(plugins_), 300);
}

TEST_F(LiveWindowTest, TheGameRunsOnItsOwnAndATypedLineRunsAsFromStandardInput) {
    // 0.5 s of game time at 1000 units a second without anyone typing "tick".
    const std::regex moved(R"(  ball 1 at \((4[5-9][0-9]|5[0-4][0-9])\.\d, -1000\.0, 92\.8\) moving .*)");
    EXPECT_TRUE(std::any_of(session_->out.begin(), session_->out.end(),
                            [&](const std::string& line) { return std::regex_match(line, moved); }));
    auto typed = std::find(session_->out.begin(), session_->out.end(), "] match end");
    ASSERT_NE(typed, session_->out.end());
    EXPECT_THAT(std::vector<std::string>(typed, session_->out.end()),
                testing::IsSupersetOf({"Match ended", "balls: no match is running"}));
    EXPECT_TRUE(Said("] echo backquote"));               // the key that toggles the panel types nothing
}

TEST_F(LiveWindowTest, StatsGiveFramesAndTheDrawablesShare) {
    const std::regex stats(R"(stats: 1280x720, plugins \[NetcodePlugin, Korvane\], 0 balls in view: [0-9.]+ frames/s .*)"
                           R"(plugin drawables median [0-9.]+ ms, [0-9.]+% of frame time; .*)");
    EXPECT_TRUE(std::any_of(session_->out.begin(), session_->out.end(),
                            [&](const std::string& line) { return std::regex_match(line, stats); }));
}

TEST_F(LiveWindowTest, QuittingUnloadsEveryPlugin) {
    ASSERT_GE(session_->out.size(), 2u);
    EXPECT_EQ(session_->out[session_->out.size() - 2], "Unloaded plugin Korvane");
    EXPECT_EQ(session_->out.back(), "Unloaded plugin NetcodePlugin");
}

}  // namespace

// The console's guards hold in a window's script: a failed line is named and the program fails.
TEST(LiveWindowScript, RefusesWhatTheConsoleRefusesAndExitsOneAfterAFailedLine) {
    if (auto why = WhyNoDisplay(); !why.empty()) GTEST_SKIP() << why;
    const Session run = RunWindow("echo first\n"
                                  "tick 1000000000\n"
                                  "echo " + std::string(5000, 'x') + "\n"
                                  "wait 0.1\n"
                                  "echo last\n"
                                  "quit\n");
    if (run.err.find("--window: no display") != std::string::npos) GTEST_SKIP() << run.err;
    const std::string script = ScriptFile().string();
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_THAT(run.out, testing::IsSupersetOf(std::vector<std::string>{
                             "tick: N must be a whole number from 0 to 432000, not \"1000000000\"",
                             script + ":2: failed: tick 1000000000",
                             script + ":3: line refused: 5005 characters, at most 4096",
                             "last"}));
    EXPECT_EQ(FailedLines(run).size(), 1u);

    EXPECT_EQ(RunWindow("echo fine\nwait 0.1\nquit\n").status, 0);
    std::filesystem::remove_all(Scratch());
}

// A device as a script is refused before any window opens, display or not.
TEST(LiveWindowScript, ANonRegularFileIsRefusedBeforeTheWindowOpens) {
    const Session run = RunWindowOn("/dev/urandom", "env -u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.out, testing::ElementsAre("cannot run script /dev/urandom: not a regular file"));
    EXPECT_EQ(run.err, "");                              // no window was asked for
    std::filesystem::remove_all(Scratch());
}

TEST(LiveWindowWithoutDisplay, SaysSoInOneLineAndFails) {
    const Session run = RunWindow("echo never\n", "env -u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_NE(run.status, 0);
    EXPECT_THAT(run.err, testing::MatchesRegex("travenor-host: --window: no display: [^\n]*\n"));
    EXPECT_THAT(run.out, testing::Not(testing::Contains("never")));
    std::filesystem::remove_all(Scratch());
}
