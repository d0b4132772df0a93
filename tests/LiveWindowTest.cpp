// The host's live window, driven by a script under a display server: what the screenshots show,
// the plugins panel with Korvane's page, a line typed into the console panel, a clean close.
#include <gmock/gmock.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "host/picture/FrameImage.h"
#include "host/picture/SceneView.h"
#include "host/window/LiveWindow.h"
#include "host/window/SceneRenderer.h"
#include "tests/support/HostProgram.h"
#include "tests/support/Picture.h"

using testing::HasSubstr;
using testing_support::CheckRim;
using testing_support::HostProgram;
using testing_support::ProgramRun;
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

// A path as the host's console reads it in a script line or an argument: with forward slashes, which
// Windows takes too (a backslash is the console's escape).
std::string Written(const std::filesystem::path& path) { return path.generic_string(); }

std::string ScriptFile() { return Written(Scratch() / "script.cfg"); }

// travenor-host --window with that script file.
Session RunWindowOn(const std::string& scriptFile) {
    const ProgramRun run = HostProgram("--window --script \"" + scriptFile + "\"").run();
    Session session{run.exitCode, {}, run.err};
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) session.out.push_back(line);
    return session;
}

Session RunWindow(const std::string& script) {
    std::ofstream(ScriptFile()) << script;
    return RunWindowOn(ScriptFile());
}

std::vector<std::string> FailedLines(const Session& session) {
    std::vector<std::string> failed;
    for (auto& line : session.out)
        if (line.find(": failed: ") != std::string::npos) failed.push_back(line);
    return failed;
}

#if defined(_WIN32)
// A Windows program always has a desktop to open its window on (under Wine, the display Wine uses).
std::string WhyNoDisplay() { return ""; }
#else
std::string WhyNoDisplay() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return "no display server: DISPLAY is not set (the window stage runs these under xvfb-run)";
    return "";
}

// The host program started while it lasts sees no display server.
class WithoutDisplay {
public:
    WithoutDisplay() {
        for (Saved& variable : saved_) {
            if (const char* value = std::getenv(variable.name)) variable.value = value;
            unsetenv(variable.name);
        }
    }
    ~WithoutDisplay() {
        for (const Saved& variable : saved_)
            if (variable.value) setenv(variable.name, variable.value->c_str(), 1);
    }
    WithoutDisplay(const WithoutDisplay&) = delete;
    WithoutDisplay& operator=(const WithoutDisplay&) = delete;

private:
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    Saved saved_[2]{{"DISPLAY", {}}, {"WAYLAND_DISPLAY", {}}};
};
#endif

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
            "screenshot " + Written(folder / "view.png") + "\n"
            "window press F3\n"
            "wait 0.3\n"
            "window pages\n"
            "screenshot " + Written(folder / "plugins.png") + "\n"
            "window plugins\n"
            "window press F1\n"
            "screenshot " + Written(folder / "keys.png") + "\n"
            "window press F1\n"
            "camera 0 3600 300 0 16384 0 90\n"
            "screenshot " + Written(folder / "car.png") + "\n"
            "camera 0 -3000 300 0 16384 0 120\n"
            "ball 1 launch 1000 0 0\n"
            "wait 0.5\n"
            "balls\n"
            "window type match end\n"
            "window type echo back`quote\n"
            "wait 0.3\n"
            "balls\n"
            "stats\n"
            "echo " + std::string(400, 'W') + "\n"
            "wait 0.2\n"
            "screenshot " + Written(folder / "console.png") + "\n"
            "quit\n"));
        view_.read(folder / "view.png");
        plugins_.read(folder / "plugins.png");
        keys_.read(folder / "keys.png");
        car_.read(folder / "car.png");
        console_.read(folder / "console.png");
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
        ASSERT_THAT(FailedLines(*session_), testing::ElementsAre(ScriptFile() + ":26: failed: balls"));
    }
    static bool Said(const std::string& line) {
        return std::find(session_->out.begin(), session_->out.end(), line) != session_->out.end();
    }
    static Session* session_;
    static Picture view_, plugins_, keys_, car_, console_;
};

Session* LiveWindowTest::session_ = nullptr;
Picture LiveWindowTest::view_, LiveWindowTest::plugins_, LiveWindowTest::keys_, LiveWindowTest::car_,
    LiveWindowTest::console_;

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
    auto check = CheckRim(view_, *rim, 3, travenor::host::kFloor, travenor::host::kBallGrey);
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

// Points of the plain view, each where only one surface of the arena can be seen.
struct Surface {
    const char* name;
    Vector at;
    Rgb colour;
};

TEST_F(LiveWindowTest, SkyFloorAndWallsEachShowTheirOwnShade) {
    using namespace travenor::host;
    const Surface surfaces[] = {
        {"sky above the far end wall", {0, 5120, 3000}, kSky},
        {"floor between the markings", {2000, 1500, 0}, kFloor},
        {"right side wall", {4096, 1000, 1000}, kSideWall},
        {"far end wall beside the net", {-2500, 5120, 1200}, kEndWall},
    };
    const travenor::sim::CameraProjection projection(kCamera, {view_.width, view_.height});
    for (const Surface& surface : surfaces) {
        const Vector2F p = projection.project(surface.at);
        EXPECT_EQ(view_.count(p.x, p.y, 2, surface.colour, 2), 25) << surface.name;
        for (const Surface& other : surfaces)
            if (&other != &surface) {
                EXPECT_FALSE(Picture::near(surface.colour, other.colour, 12)) << surface.name << ", " << other.name;
            }
    }
}

TEST_F(LiveWindowTest, EachBallCastsAShadowOnTheFloorUnderIt) {
    const travenor::sim::CameraProjection projection(kCamera, {view_.width, view_.height});
    // Just short of ball 1's foot, on the near side: seen past the ball, inside its shadow.
    const Vector2F under = projection.project({kOrangeAt.x, kOrangeAt.y - 70, 0});
    const Vector2F beyond = projection.project({kOrangeAt.x, kOrangeAt.y - 160, 0});
    EXPECT_GT(view_.count(under.x, under.y, 2, travenor::host::kBallShadow, 2), 5);
    EXPECT_EQ(view_.count(beyond.x, beyond.y, 2, travenor::host::kBallShadow, 2), 0);
    EXPECT_EQ(view_.count(beyond.x, beyond.y, 2, travenor::host::kFloor, 2), 25);
}

// The orange car where the match puts it, facing the blue end, seen from 1000 units in front of it:
// its box is 118 long, 84 wide and 53 high, standing on the floor.
TEST_F(LiveWindowTest, ACarIsASolidBoxOfItsRealSizeInItsTeamColour) {
    const travenor::sim::CameraView camera{{0, 3600, 300}, {0, 16384, 0}, 90};
    const travenor::sim::CameraProjection projection(camera, {car_.width, car_.height});
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (float x : {-42.0f, 42.0f})
        for (float y : {4541.0f, 4659.0f})
            for (float z : {0.0f, 53.0f}) {
                const Vector2F p = projection.project({x, y, z});
                left = std::min(left, p.x), right = std::max(right, p.x);
                top = std::min(top, p.y), bottom = std::max(bottom, p.y);
            }
    ASSERT_GT(right - left, 40);                         // about 57 pixels wide and 55 high
    auto orange = [&](float x, float y) {
        const Rgb c = car_.at(int(std::lround(x)), int(std::lround(y)));
        return c.r > 120 && c.r > c.g + 40 && c.g > c.b + 20;
    };
    // Solid: every pixel of the face toward the camera is the car, none is the floor behind it.
    const Vector2F faceCorner = projection.project({-42, 4541, 53}), otherCorner = projection.project({42, 4541, 0});
    const float faceLeft = std::min(faceCorner.x, otherCorner.x), faceRight = std::max(faceCorner.x, otherCorner.x);
    const float faceTop = std::min(faceCorner.y, otherCorner.y), faceBottom = std::max(faceCorner.y, otherCorner.y);
    int inside = 0, solid = 0;
    for (float y = faceTop + 3; y <= faceBottom - 3; y += 1)
        for (float x = faceLeft + 3; x <= faceRight - 3; x += 1) ++inside, solid += orange(x, y);
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(solid, inside);
    // Its size: the car 3 pixels inside each edge of its outline, the floor 3 pixels outside.
    const float middleX = (left + right) / 2, middleY = (faceTop + faceBottom) / 2;
    EXPECT_TRUE(orange(left + 3, middleY) && orange(right - 3, middleY));
    EXPECT_TRUE(orange(middleX, top + 3) && orange(middleX, bottom - 3));
    for (Vector2F outside : {Vector2F{left - 3, middleY}, Vector2F{right + 3, middleY}, Vector2F{middleX, top - 3},
                             Vector2F{middleX, bottom + 3}})
        EXPECT_EQ(car_.count(outside.x, outside.y, 0, travenor::host::kFloor, 2), 1) << outside.x << ", " << outside.y;
}

// Bright text in the middle of the window: the key overlay's, where the view has none.
int BrightInTheMiddle(const Picture& p) {
    int n = 0;
    for (int y = 200; y < 520; ++y)
        for (int x = 400; x < 880; ++x) n += Picture::near(p.at(x, y), {255, 255, 255}, 30);
    return n;
}

TEST_F(LiveWindowTest, F1ShowsEveryKeyInAnOverlayAndHidesItAgain) {
    EXPECT_EQ(BrightInTheMiddle(view_), 0);
    // About twenty lines of text: far more than a title alone would light.
    EXPECT_GT(BrightInTheMiddle(keys_), 3000);
    EXPECT_EQ(BrightInTheMiddle(car_), 0);               // taken after F1 was pressed again
}

TEST_F(LiveWindowTest, TheConsolePanelWrapsALongLineToItsWidth) {
    // The 400 characters of the last line fill three rows and more of the panel (1280 x 0.63 wide,
    // at 0.35 of the width): each of those rows has text near the panel's right edge.
    const int panelRight = 448 + 806;
    int rows = 0;
    bool inRow = false;
    for (int y = 440; y < 680; ++y) {
        bool lit = false;
        for (int x = panelRight - 80; x < panelRight - 20 && !lit; ++x)
            lit = Picture::near(console_.at(x, y), {255, 255, 255}, 30);
        rows += lit && !inRow;
        inRow = lit;
    }
    EXPECT_GE(rows, 3);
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
                                  "window press W\n"
                                  "window press F2\n"
                                  "quit\n");
    if (run.err.find("--window: no display") != std::string::npos) GTEST_SKIP() << run.err;
    const std::string script = ScriptFile();
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_THAT(run.out, testing::IsSupersetOf(std::vector<std::string>{
                             "tick: N must be a whole number from 0 to 432000, not \"1000000000\"",
                             script + ":2: failed: tick 1000000000",
                             script + ":3: line refused: 5005 bytes, at most 4096",
                             "last",
                             // Only a key that acts on a press can be pressed; held ones steer the camera.
                             "window press: no key \"W\" acts on a press (F1 lists the keys)",
                             script + ":6: failed: window press W",
                             "window press: no key \"F2\" acts on a press (F1 lists the keys)",
                             script + ":7: failed: window press F2"}));
    EXPECT_EQ(FailedLines(run).size(), 3u);

    EXPECT_EQ(RunWindow("echo fine\nwait 0.1\nquit\n").status, 0);
    std::filesystem::remove_all(Scratch());
}

// A device as a script is refused before any window opens, display or not. Windows' devices (NUL) are
// no files to the standard library at all; a folder is what is there and is not a regular file.
TEST(LiveWindowScript, ANonRegularFileIsRefusedBeforeTheWindowOpens) {
#if defined(_WIN32)
    const std::string notAFile = Written(Scratch());
#else
    const WithoutDisplay noDisplay;
    const std::string notAFile = "/dev/urandom";
#endif
    const Session run = RunWindowOn(notAFile);
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.out, testing::ElementsAre("cannot run script " + notAFile + ": not a regular file"));
    EXPECT_EQ(run.err, "");                              // no window was asked for
    std::filesystem::remove_all(Scratch());
}

TEST(LiveWindowWithoutDisplay, SaysSoInOneLineAndFails) {
#if defined(_WIN32)
    GTEST_SKIP() << "a Windows program always has a desktop: there is no run without a display";
#else
    const WithoutDisplay noDisplay;
    const Session run = RunWindow("echo never\n");
    EXPECT_NE(run.status, 0);
    EXPECT_THAT(run.err, testing::MatchesRegex("travenor-host: --window: no display: [^\n]*\n"));
    EXPECT_THAT(run.out, testing::Not(testing::Contains("never")));
    std::filesystem::remove_all(Scratch());
#endif
}
