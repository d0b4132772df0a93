#include "host/window/LiveWindow.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <iostream>

#include "host/DemoScripts.h"
#include "host/Limits.h"
#include "host/console/Arguments.h"
#include "host/console/GameClock.h"
#include "host/console/GameConsole.h"
#include "host/picture/RgbImage.h"
#include "host/picture/SceneView.h"
#include "host/window/CameraControls.h"
#include "host/window/ConsolePanel.h"
#include "host/window/FrameStats.h"
#include "host/window/GlWindow.h"
#include "host/window/KeyBindings.h"
#include "host/window/PluginsPanel.h"
#include "host/window/SceneRenderer.h"
#include "host/window/StatusLine.h"
#include "sim/Game.h"
#include "sim/Physics.h"

namespace travenor::host {
namespace {

constexpr double kLaunchSpeed = 3000;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The console line that sends ball `index` from where it is toward the middle of a net's mouth.
std::optional<std::string> LaunchAtNet(const sim::Game& game, int index, float netY) {
    if (!game.server || index >= static_cast<int>(game.server->balls.size()) || !game.server->balls[index]) {
        Say("launch: the match has no ball " + std::to_string(index));
        return std::nullopt;
    }
    const Vector at = game.server->balls[index]->location;
    const double dx = -at.x, dy = netY - at.y, length = std::hypot(dx, dy);
    if (!(length > 1)) return std::nullopt;
    char line[128];
    std::snprintf(line, sizeof line, "ball %d launch %.1f %.1f 0", index, dx / length * kLaunchSpeed,
                  dy / length * kLaunchSpeed);
    return line;
}

// Starts one script run: built-in text or a file.
using ScriptStart = std::function<bool(Host& host)>;

class LiveSession {
public:
    LiveSession(Host& host, std::unique_ptr<GlWindow> window, std::deque<ScriptStart> scripts)
        : queued_(std::move(scripts)), host_(host), window_(std::move(window)) {
        registerCommands();
        // A script's "wait" and "tick" take their time on the game clock, frame by frame.
        host_.scripts.setHoldHook([this](long ticks) { resumeAt_ = TheGame().ticks + ticks; });
    }
    ~LiveSession() {
        host_.scripts.setHoldHook(nullptr);
        // The commands outlive the window in the console; they say so instead of reaching for it.
        auto commands = windowCommands();
        for (auto& command : commands)
            command.run = [name = command.name](const Args&) {
                Say(name + ": no window is open");
                return Outcome::Failed;
            };
        host_.addCommands(std::move(commands));
    }

    // Plays the scripts and the game until the window is closed or the console says "quit"; the
    // program's exit status: 1 when a line of the scripts failed.
    int run() {
        double last = window_->now();
        while (!window_->closeRequested() && !host_.quitRequested()) {
            const double start = window_->now();
            const double elapsed = std::min(start - last, 0.25);
            last = start;
            playScripts();
            advanceGame();
            feedTypedInput();
            window_->beginFrame();
            handleKeys(elapsed);
            const double drawables = drawFrame();
            window_->render(kSky);
            if (!screenshotFile_.empty()) writeScreenshot();
            window_->present();
            runRequests();
            const double end = window_->now();
            stats_.add(start, end, drawables, TheGame().ticks);
        }
        // Scripts still open end with the window; one of its own counts as it stands.
        host_.scripts.abandon();
        if (playing_) scriptsOk_ = scriptsOk_ && host_.scripts.lastRunOk();
        return scriptsOk_ ? 0 : 1;
    }

private:
    // A held script goes on once the game has reached the tick it waits for and the frames that
    // finish a screenshot or typed text are drawn; then the next script starts when one ends.
    void playScripts() {
        auto& scripts = host_.scripts;
        if (framesPending() || TheGame().ticks < resumeAt_) return;
        scripts.resume();
        if (playing_ && scripts.finished()) {
            scriptsOk_ = scriptsOk_ && scripts.lastRunOk();
            playing_ = false;
        }
        while (!playing_ && scripts.finished() && !queued_.empty() && !host_.quitRequested()) {
            const bool ok = queued_.front()(host_);
            queued_.pop_front();
            if (scripts.finished()) scriptsOk_ = scriptsOk_ && ok;
            else playing_ = true;
        }
    }

    bool framesPending() const { return !screenshotFile_.empty() || !typing_.empty(); }

    void advanceGame() {
        auto& game = TheGame();
        if (paused_) {
            clock_ = GameClock(game.ticks, timeScale_);
        } else {
            const long owed = clock_.owed(game.ticks);
            // A held script goes on at exactly its tick: the game does not run past it in this frame.
            auto scriptWaits = [&] { return host_.scripts.holding() && game.ticks >= resumeAt_; };
            const long due = std::min(owed, limits::kWindowTicksPerFrame);
            for (long i = 0; i < due && !host_.quitRequested() && !scriptWaits(); ++i) game.tick();
            // A slow frame drops what is owed past a frame's worth instead of racing to catch up.
            if (owed > limits::kWindowTicksPerFrame) clock_ = GameClock(game.ticks, timeScale_);
        }
        if (stepOnce_) game.tick();
        stepOnce_ = false;
    }

    void handleKeys(double elapsed) {
        const ImGuiIO& io = ImGui::GetIO();
        for (const KeyBinding& binding : kKeyBindings) {
            if (binding.held || binding.key == kNoKey || (io.WantCaptureKeyboard && !binding.whileTyping)) continue;
            if (ImGui::IsKeyPressed(binding.key, false)) act(binding.action);
        }
        if (!io.WantCaptureMouse) camera_.scroll(io.MouseWheel);
        camera_.update(window_->handle(), !io.WantCaptureKeyboard, !io.WantCaptureMouse, TheGame(), elapsed);
    }

    // What a key pressed once does; held keys and the mouse steer the camera instead.
    void act(KeyAction action) {
        using P = sim::Pitch;
        switch (action) {
            case KeyAction::ShowKeys: showKeys_ = !showKeys_; break;
            case KeyAction::Console: console_.toggle(); break;
            case KeyAction::Plugins: plugins_.open = !plugins_.open; break;
            case KeyAction::Follow: camera_.followNext(TheGame()); break;
            case KeyAction::Pause: paused_ = !paused_; break;
            case KeyAction::Step: paused_ = true, stepOnce_ = true; break;
            case KeyAction::Slower: setTimeScale(std::max(timeScale_ / 2, 0.125)); break;
            case KeyAction::Faster: setTimeScale(std::min(timeScale_ * 2, 4.0)); break;
            case KeyAction::LaunchBlue:
                if (auto line = LaunchAtNet(TheGame(), 0, -P::kEndWallY)) requests_.push_back(*line);
                break;
            case KeyAction::LaunchOrange:
                if (auto line = LaunchAtNet(TheGame(), 1, P::kEndWallY)) requests_.push_back(*line);
                break;
            default: break;
        }
    }

    void setTimeScale(double scale) {
        timeScale_ = scale;
        clock_ = GameClock(TheGame().ticks, timeScale_);
    }

    // The game's frame through every plugin's drawable, then the view and the panels; returns the
    // time the drawables took.
    double drawFrame() {
        auto& game = TheGame();
        const Vector2 size = window_->framebufferSize();
        if (size.x > 0 && size.y > 0) game.canvasSize = size;
        const auto before = std::chrono::steady_clock::now();
        auto canvas = game.drawFrame();
        const double drawables = Seconds(std::chrono::steady_clock::now() - before);
        // drawFrame runs plugin code, which may have switched the current context.
        ImGui::SetCurrentContext(window_->gui());
        const SceneView scene = ViewScene(*canvas, game);
        ballsInView_ = scene.balls.size();
        const float scale = game.canvasSize.x > 0 ? ImGui::GetIO().DisplaySize.x / game.canvasSize.x : 1.0f;
        DrawSceneView(*ImGui::GetBackgroundDrawList(), scene, *canvas, game, scale);

        DrawStatusLine(game, {stats_.stepsPerSecond(), stats_.framesPerSecond(), timeScale_, paused_, camera_.describe()});
        plugins_.draw(host_.loader, window_->gui(), pluginRequests_);
        console_.draw(game.console, typedLines_);
        if (showKeys_) DrawKeyOverlay();
        return drawables;
    }

    void writeScreenshot() {
        const RgbImage image = window_->readBackBuffer();
        if (image.writePng(screenshotFile_)) Say("Screenshot written to " + screenshotFile_);
        else Say("screenshot: cannot write " + screenshotFile_);
        screenshotFile_.clear();
    }

    // Console lines from the panels and keys, outside any Dear ImGui frame, in the order asked; a line
    // typed into the console panel is echoed first, as a game console does.
    void runRequests() {
        std::vector<std::string> asked, typed;
        std::vector<std::function<void()>> plugins;
        asked.swap(requests_);
        typed.swap(typedLines_);
        plugins.swap(pluginRequests_);
        for (auto& call : plugins) {
            if (host_.quitRequested()) return;
            call();
        }
        for (const std::string& line : asked) {
            if (host_.quitRequested()) return;
            host_.execute(line);
        }
        for (const std::string& line : typed) {
            if (host_.quitRequested()) return;
            Say("] " + line);
            host_.execute(line);
        }
    }

    // Text a script asked to type: characters, then Enter pressed and released, each step in its
    // own frame, through the same backend calls GLFW's events take.
    void feedTypedInput() {
        if (typing_.empty()) return;
        ImGui::SetCurrentContext(window_->gui());
        auto step = std::move(typing_.front());
        typing_.pop_front();
        step();
    }

    void type(const std::string& text) {
        if (!console_.open) console_.toggle();
        GLFWwindow* window = window_->handle();
        // The console's input line takes the focus over the next frames first.
        for (int frame = 0; frame < 3; ++frame) typing_.push_back([] {});
        typing_.push_back([window, text] {
            for (unsigned char c : text) ImGui_ImplGlfw_CharCallback(window, c);
        });
        press(GLFW_KEY_ENTER);
    }

    // A key pressed in one frame and released in the next, through the same backend call GLFW's
    // events take.
    void press(int key) {
        GLFWwindow* window = window_->handle();
        typing_.push_back([window, key] { ImGui_ImplGlfw_KeyCallback(window, key, 0, GLFW_PRESS, 0); });
        typing_.push_back([window, key] { ImGui_ImplGlfw_KeyCallback(window, key, 0, GLFW_RELEASE, 0); });
    }

    std::string statsLine() const {
        const Vector2 size = window_->framebufferSize();
        std::string plugins;
        for (auto& name : host_.loader.loadedNames()) plugins += (plugins.empty() ? "" : ", ") + name;
        char text[400];
        std::snprintf(text, sizeof text,
                      "stats: %dx%d, plugins [%s], %zu balls in view: %.1f frames/s (median frame %.3f ms); plugin "
                      "drawables median %.3f ms, %.2f%% of frame time; %.1f physics steps/s over %zu frames",
                      size.x, size.y, plugins.c_str(), ballsInView_, stats_.framesPerSecond(),
                      stats_.medianFrameSeconds() * 1e3, stats_.medianDrawableSeconds() * 1e3,
                      stats_.drawableShare() * 100, stats_.stepsPerSecond(), stats_.frames());
        return text;
    }

    void registerCommands() { host_.addCommands(windowCommands()); }

    std::vector<ConsoleCommand> windowCommands() {
        return {
            {"screenshot", "screenshot FILE.png", "write the window's image after its next frame",
             [this](const Args& args) {
                 if (args.size() != 2) return Outcome::WrongArguments;
                 if (auto why = host_.loader.whyNotWritable(args[1]))
                     return Refuse("screenshot: refused to write " + args[1] + ": " + *why);
                 screenshotFile_ = args[1];
                 host_.scripts.hold();
                 return Outcome::Done;
             }},
            {"stats", "stats", "frames a second and the plugin drawables' share of a frame",
             [this](const Args&) {
                 Say(statsLine());
                 return Outcome::Done;
             }},
            {"window", "window plugins | window console | window type TEXT | window press KEY | window pages",
             "toggle a panel, type a line into the console panel, press a key, or print each settings page shown",
             [this](const Args& args) {
                 if (args.size() == 2 && args[1] == "plugins") {
                     plugins_.open = !plugins_.open;
                 } else if (args.size() == 2 && args[1] == "console") {
                     console_.toggle();
                 } else if (args.size() >= 3 && args[1] == "type") {
                     std::string text = args[2];
                     for (std::size_t i = 3; i < args.size(); ++i) text += " " + args[i];
                     type(text);
                     host_.scripts.hold();
                 } else if (args.size() == 3 && args[1] == "press") {
                     const KeyBinding* binding = FindKey(args[2]);
                     if (!binding || binding->held || binding->key == kNoKey) {
                         Say("window press: no key \"" + args[2] + "\" acts on a press (F1 lists the keys)");
                         return Outcome::Failed;
                     }
                     press(binding->key);
                     host_.scripts.hold();
                 } else if (args.size() == 2 && args[1] == "pages") {
                     for (auto& [name, text] : plugins_.pageText()) Say("Page \"" + name + "\" shows: " + text);
                 } else {
                     return Outcome::WrongArguments;
                 }
                 return Outcome::Done;
             }},
        };
    }

    std::deque<ScriptStart> queued_;                     // the scripts not started yet
    bool playing_ = false;                               // one of them has started and not ended
    bool scriptsOk_ = true;
    long resumeAt_ = 0;                                  // the game tick a held script goes on at
    Host& host_;
    std::unique_ptr<GlWindow> window_;
    CameraControls camera_;
    PluginsPanel plugins_;
    ConsolePanel console_;
    FrameStats stats_;
    std::vector<std::string> requests_, typedLines_;
    std::vector<std::function<void()>> pluginRequests_;   // the plugins panel's calls to the loader
    std::deque<std::function<void()>> typing_;
    std::string screenshotFile_;
    std::size_t ballsInView_ = 0;
    double timeScale_ = 1;
    GameClock clock_{TheGame().ticks};
    bool paused_ = false, stepOnce_ = false, showKeys_ = false;
};

}  // namespace

int RunLiveWindow(Host& host, const std::vector<StartupScript>& given) {
    // Every script file is checked before the window opens, as it will be when it runs.
    for (const StartupScript& script : given)
        if (!script.demo && !ScriptRunner::CanRun(script.file)) return 1;
    std::deque<ScriptStart> scripts;
    for (const StartupScript& script : given)
        scripts.push_back([script](Host& host) { return RunStartupScript(host, script); });
    std::string error;
    auto window = GlWindow::open(kWindowWidth, kWindowHeight, "Travenor host", error);
    if (!window) {
        std::cerr << "travenor-host: --window: " << error << std::endl;
        return 1;
    }
    return LiveSession(host, std::move(window), std::move(scripts)).run();
}

}  // namespace travenor::host
