// Game states, console lines and messages no sane match produces, with the host's observations
// checked after every step.
#include <algorithm>
#include <climits>
#include <initializer_list>
#include <optional>

#include "validator/Breadcrumb.h"
#include "validator/Chaos.h"
#include "validator/Sandbox.h"

namespace travenor::validator {
namespace {

// Loads the companion (when there is one) and the plugin, and names what the plugin registered of
// the given kinds. An outcome when the test cannot or need not run.
std::optional<Outcome> Prepare(Sandbox& box, const RunContext& context, std::initializer_list<Registered> kinds,
                               std::vector<std::string>& names, const char* nothingToCheck) {
    // A load failure is reported with the last console line the sandbox saw.
    if (!box.loadBesideCompanion(context.plugin)) return Fail("load failed: " + box.lastLine());
    for (Registered kind : kinds)
        for (auto& name : box.registered(context.plugin, kind)) names.push_back(name);
    // When kinds are given but the plugin registered none of them, there is nothing to fuzz. With
    // an empty list, as GameStateChaos passes, this never happens.
    if (kinds.size() > 0 && names.empty()) return NothingToCheck(nothingToCheck);
    return std::nullopt;
}

std::string ClassOf(Sandbox& box, const std::string& plugin) {
    // The class comes from the first loaded entry with this name that has a descriptor with a
    // class. Otherwise the plugin's own name is used.
    for (auto& loaded : box.game().pluginManager.loaded)
        if (loaded && loaded->name == plugin && loaded->descriptor && loaded->descriptor->pluginClass)
            return loaded->descriptor->pluginClass;
    return plugin;
}

// One random change to the game state; returns what it did, for the report.
std::string ChangeGameState(sim::Game& game, Chaos& chaos) {
    // Cases 0 to 7 each come up 10 % of the time; the default covers 8 and 9, so ticking gets 20
    // %.
    switch (chaos.below(10)) {
        case 0: {
            sim::MatchOptions options;
            // 10 % of match starts use 40 balls, the rest 0 to 4.
            options.balls = chaos.chance(10) ? 40 : chaos.below(5);
            options.online = chaos.chance(25);
            // Playlist 24 half the time, otherwise 0 to 2.
            options.playlistId = chaos.chance(50) ? 24 : chaos.below(3);
            options.carsPerTeam = chaos.below(5);
            game.startMatch(options);
            return "a match start with " + std::to_string(options.balls) + " balls";
        }
        case 1:
            game.endMatch();
            return "the match's end";
        case 2:
            // The ball and reset cases need a running match and report "nothing" without one.
            if (!game.server) return "nothing";
            game.addBall(chaos.anyVector());
            return "a ball added";
        case 3: {
            if (!game.server || game.server->balls.empty()) return "nothing";
            auto& balls = game.server->balls;
            const int index = chaos.below(static_cast<int>(balls.size()));
            // Erasing shrinks the list, while reset leaves a null entry in place, which later
            // steps and the plugin then meet.
            if (chaos.chance(50)) balls.erase(balls.begin() + index);
            else balls[index].reset();
            return "a ball removed";
        }
        case 4: {
            if (!game.server || game.server->balls.empty()) return "nothing";
            auto& ball = game.server->balls[chaos.below(static_cast<int>(game.server->balls.size()))];
            // An entry nulled by case 3 is skipped.
            if (!ball) return "nothing";
            ball->location = chaos.anyVector();
            if (chaos.chance(50)) ball->velocity = chaos.anyVector();
            if (chaos.chance(30)) ball->radius = chaos.anyFloat();
            if (chaos.chance(30)) ball->rotation = chaos.anyRotator();
            return "a ball moved, launched, resized or turned to extreme values";
        }
        case 5:
            if (chaos.chance(20)) {
                game.camera.reset();
                return "no camera";
            }
            if (!game.camera) game.camera = std::make_unique<sim::Camera>();
            // Half the time the usual view over the pitch, so outlines are really drawn.
            game.camera->location = chaos.chance(50) ? Vector{0, -7000, 1200} : chaos.anyVector();
            game.camera->rotation = chaos.chance(50) ? Rotator{-1400, 16384, 0} : chaos.anyRotator();
            game.camera->fov = chaos.chance(50) ? 90.0f : chaos.anyFov();
            return "a camera with FOV " + std::to_string(game.camera->fov);
        case 6:
            game.canvasSize = chaos.anyCanvasSize();
            return "a canvas of " + std::to_string(game.canvasSize.x) + "x" + std::to_string(game.canvasSize.y);
        case 7:
            if (!game.server) return "nothing";
            // 10 % of the time INT_MAX balls are asked for before resetBalls runs.
            game.server->totalGameBalls = chaos.chance(10) ? INT_MAX : chaos.below(6);
            game.server->resetBalls();
            return "the balls reset";
        default: {
            // Between 1 and 5 ticks.
            const int ticks = 1 + chaos.below(5);
            for (int i = 0; i < ticks; ++i) game.tick();
            return std::to_string(ticks) + " ticks";
        }
    }
}

std::size_t LinesDrawn(sim::Game& game) {
    // Only DrawLine calls are counted; other draw calls on the canvas are ignored.
    auto canvas = game.drawFrame();
    return std::count_if(canvas->calls.begin(), canvas->calls.end(),
                         [](auto& call) { return call.type == sim::DrawCall::Type::DrawLine; });
}

Outcome GameStateChaos(const RunContext& context) {
    Sandbox box(context);
    Chaos chaos(context.seed);
    std::vector<std::string> none;
    // With no kinds asked for, Prepare only loads, so the test can stop early only on a failed
    // load.
    if (auto early = Prepare(box, context, {}, none, "")) return *early;
    // The step count scales with strictness: strictness 3 gives 900 steps.
    const int steps = 300 * context.strictness;
    std::size_t lines = 0;
    for (int step = 1; step <= steps; ++step) {
        // The step is recorded before the change, so a crash during the change or the draw reports
        // this step.
        Step("game state " + std::to_string(step) + " of " + std::to_string(steps));
        // A snapshot of the observed faults, so NewFault reports only faults raised during this
        // step.
        const sim::Faults before = box.game().observed;
        const std::string change = ChangeGameState(box.game(), chaos);
        // Every state is drawn, so the plugin's drawables run against each one.
        lines += LinesDrawn(box.game());
        if (auto fault = NewFault(before, box.game().observed); !fault.empty())
            return Fail("at step " + std::to_string(step) + " (after " + change + "), " + fault);
    }
    return Pass(std::to_string(steps) + " random game states, each drawn (" + std::to_string(lines) +
                " lines in all), kept every invariant");
}
const TestDeclaration kGameStateChaos{{"game-state-chaos", 1,
                                 "random match starts and ends, 0 to 256 balls added and removed, non-finite and huge locations, velocities, radii and rotations, no camera or any FOV, any canvas size",
                                 &GameStateChaos, 20, 2, 70}};

Outcome ConsoleChaos(const RunContext& context) {
    Sandbox box(context);
    Chaos chaos(context.seed);
    std::vector<std::string> names;
    if (auto early = Prepare(box, context, {Registered::Command, Registered::Variable}, names,
                             "it registers no console command or variable"))
        return *early;
    // At strictness 2 there are 400 lines.
    const int steps = 200 * context.strictness;
    for (int step = 1; step <= steps; ++step) {
        // One line in ten first changes the game state, so commands also run in odd states.
        if (chaos.chance(10)) ChangeGameState(box.game(), chaos);
        // names holds both commands and variables; Prepare has already returned when it was empty.
        std::string line = names[chaos.below(static_cast<int>(names.size()))];
        const int words = chaos.below(5);
        for (int i = 0; i < words; ++i)
            line += " " + (chaos.chance(50) ? chaos.anyNumberText() : chaos.anyText(chaos.chance(5) ? 1 << 16 : 40));
        Step("console line " + std::to_string(step) + " of " + std::to_string(steps));
        const sim::Faults before = box.game().observed;
        box.game().console.execute(line);
        // The tick and the frame run after the line, so any effects those steps perform are
        // checked too.
        box.game().tick();
        box.game().drawFrame();
        if (auto fault = NewFault(before, box.game().observed); !fault.empty())
            return Fail("at console line " + std::to_string(step) + " (into " + line.substr(0, line.find(' ')) + "), " + fault);
    }
    return Pass(std::to_string(steps) + " random lines into its " + std::to_string(names.size()) +
                " commands and variables kept every invariant");
}
const TestDeclaration kConsoleChaos{{"console-chaos", 2,
                                 "random lines (huge and odd numbers, invalid UTF-8, NUL bytes, long texts) into its own commands and variables",
                                 &ConsoleChaos, 20, 2, 80}};

Outcome MessageChaos(const RunContext& context) {
    Sandbox box(context);
    Chaos chaos(context.seed);
    std::vector<std::string> heard;
    if (auto early = Prepare(box, context, {Registered::Listener}, heard, "it listens to no console variable"))
        return *early;
    // Most messages are prefixed with the plugin's class, so they look addressed to it.
    const std::string ownClass = ClassOf(box, context.plugin);
    const int steps = 200 * context.strictness;
    auto& game = box.game();
    for (int step = 1; step <= steps; ++step) {
        // A new match starts 15 % of the time, and always when none is running.
        if (chaos.chance(15) || !game.server) {
            sim::MatchOptions options;
            options.balls = chaos.below(4);
            options.online = chaos.chance(60);
            options.playlistId = chaos.chance(70) ? 24 : 0;
            game.startMatch(options);
            // The first player becomes the match host; with no players the host is 0.
            game.matchHostPlayer = game.players.empty() ? 0 : game.players.front()->address();
        }
        // Every kind of sender: none, the match host, another player, one that just left, a number
        // that names nothing.
        std::string sender;
        switch (chaos.below(6)) {
            case 0: break;
            case 1: sender = std::to_string(game.matchHostPlayer); break;
            case 2: sender = game.players.empty() ? "0" : std::to_string(game.players.back()->address()); break;
            case 3: {
                // The leaver's address is taken before it is popped off the list, so the sender
                // names a player no longer there.
                auto& left = game.addPlayer("Leaver", 99);
                sender = std::to_string(left.address());
                game.players.pop_back();
                break;
            }
            case 4: sender = chaos.anyNumberText(); break;
            default: sender = chaos.anyText(30); break;
        }
        std::string text;
        // The message is laid out as [CLASS][SENDER]BODY, and each bracketed part can be left out.
        if (chaos.chance(85)) text = "[" + (chaos.chance(90) ? ownClass : chaos.anyText(20)) + "]";
        if (chaos.chance(80)) text += "[" + sender + "]";
        // 3 % of bodies are up to 1 << 20 bytes, otherwise up to 200; 30 % are exactly "ball_loc".
        text += chaos.chance(30) ? "ball_loc" : chaos.anyText(chaos.chance(3) ? 1 << 20 : 200);
        const std::string& variable = heard[chaos.below(static_cast<int>(heard.size()))];
        Step("message " + std::to_string(step) + " of " + std::to_string(steps));
        const sim::Faults before = game.observed;
        // If the variable cannot be found, nothing is written, but the tick and the frame still
        // run.
        if (sim::CVar* cvar = game.console.findCvar(variable)) game.console.setCvar(*cvar, text);
        game.tick();
        game.drawFrame();
        if (auto fault = NewFault(before, game.observed); !fault.empty())
            return Fail("at message " + std::to_string(step) + " (written to " + variable + "), " + fault);
    }
    return Pass(std::to_string(steps) + " random messages from every kind of sender kept every invariant");
}
const TestDeclaration kMessageChaos{{"message-chaos", 2,
                                 "random texts up to 1 MB into every variable it listens to, from no sender, the match host, another player, a player who just left, or a number naming nothing",
                                 &MessageChaos, 20, 3, 90}};

}  // namespace

}  // namespace travenor::validator
