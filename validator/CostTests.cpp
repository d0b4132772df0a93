// What the plugin costs the game: a full 4v4 in its team ball playlist, a frame drawn every tick, each
// call into the plugin timed. The longer the strictness, the longer the match, so that a fault on
// the ten-thousandth hook, timer or drawable call is reached.
#include <cstdio>

#include "validator/Breadcrumb.h"
#include "validator/Sanitizer.h"
#include "validator/Sandbox.h"

namespace travenor::validator {
namespace {

constexpr long kTicksPerMinute = 120L * 60;
constexpr long kTicksPerFrame = 30;  // 4 frames a second of game: a frame costs the host far more than a tick
constexpr double kFrameNanoseconds = 1e9 / 240;  // one frame at 240 frames a second
// From this strictness on, a plugin whose median frame takes more than kMostFrameShare of a
// 240 fps frame fails: the game has to draw everything else in what is left.
constexpr int kCostJudgedFrom = 8;
constexpr double kMostFrameShare = 0.10;

std::string Microseconds(std::int64_t nanoseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f µs", static_cast<double>(nanoseconds) / 1000);
    return text;
}

Outcome FrameCost(const RunContext& context) {
    Sandbox box(context);
    if (!box.loadBesideCompanion(context.plugin)) return Fail("load failed: " + box.lastLine());
    sim::MatchOptions options;
    options.carsPerTeam = 4;
    options.balls = 2;
    options.playlistId = 24;
    auto& game = box.game();
    game.startMatch(options);
    game.camera->location = {0, -7000, 1200};
    game.camera->rotation = {-1400, 16384, 0};
    game.camera->fov = 90.0f;

    const long minutes = 6L * context.strictness;
    CostFigures frames;
    const PluginCalls& calls = ThePluginCalls();
    for (long tick = 0; tick < minutes * kTicksPerMinute; ++tick) {
        if (tick % kTicksPerMinute == 0)
            Step("minute " + std::to_string(tick / kTicksPerMinute + 1) + " of " + std::to_string(minutes) + " of a 4v4");
        const sim::Faults before = game.observed;
        game.tick();
        if (tick % kTicksPerFrame == 0) {
            const std::int64_t drawnBefore = calls.drawableNanoseconds();
            game.drawFrame();
            frames.add(calls.drawableNanoseconds() - drawnBefore);
        }
        if (auto fault = NewFault(before, game.observed); !fault.empty())
            return Fail("at tick " + std::to_string(tick + 1) + " of a 4v4, " + fault);
    }
    const CostFigures& hooks = calls.hookCalls();
    // A plugin that never runs in a frame or a hook has no cost here to measure: a figure of zero
    // would read as a measured one.
    if (hooks.count() == 0 && frames.worst() == 0)
        return NothingToCheck("it registered no hook and no drawable; " + std::to_string(minutes) +
                              " minutes of a 4v4 kept every invariant");
    const std::string figures = "per drawn frame median " + Microseconds(frames.median()) + ", worst " +
                                Microseconds(frames.worst()) + "; per hook call median " +
                                Microseconds(hooks.median()) + ", worst " + Microseconds(hooks.worst()) + " (" +
                                std::to_string(hooks.count()) + " calls)";
    const auto most = static_cast<std::int64_t>(kFrameNanoseconds * kMostFrameShare);
    if (kBuildSlowness == 1 && context.strictness >= kCostJudgedFrom && frames.median() > most)
        return Fail("its drawing takes more than " + std::to_string(static_cast<int>(kMostFrameShare * 100)) +
                    " % of a 240 fps frame (" + Microseconds(most) + "): " + figures);
    return Pass(std::to_string(minutes) + " minutes of a 4v4, " + std::to_string(frames.count()) + " frames drawn: " + figures);
}
const TestDeclaration kFrameCost{{"frame-cost", 1,
                                  "a 4v4 in playlist 24 for 6 minutes of game per strictness level (an hour at 10), a frame every "
                                  "30 ticks: its cost per drawn frame and per hook call (median, worst); from strictness 8 a median "
                                  "frame above 10 % of a 240 fps frame (417 µs) fails (optimized builds only)",
                                  &FrameCost, 30, 20, 95}};

}  // namespace
}  // namespace travenor::validator
