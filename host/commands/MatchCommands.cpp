// Console commands that act on the match: starting and ending it, its balls, and its clock.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/Host.h"
#include "host/commands/Commands.h"
#include "host/Limits.h"
#include "host/console/Arguments.h"
#include "host/link/MatchLink.h"
#include "sim/Game.h"

namespace travenor::host {
namespace {

// Narrows each checked double to float for the simulation's vector.
Vector ToVector(const double (&v)[3]) { return {float(v[0]), float(v[1]), float(v[2])}; }

// Reads "match end", or "match start" with options in any order. A repeated option overwrites the
// earlier value, e.g. "balls 2 balls 4" starts with 4.
Outcome Match(Host&, const Args& args) {
    auto& game = TheGame();
    if (args.size() == 2 && args[1] == "end") {
        game.endMatch();
        Say("Match ended");
        return Outcome::Done;
    }
    if (args.size() < 2 || args[1] != "start") return Outcome::WrongArguments;
    sim::MatchOptions options;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "online") {
            options.online = true;
            continue;
        }
        // Each option name is paired with the MatchOptions field it writes and its upper bound;
        // the lower bound is 0 for all three.
        struct Option { const char* name; int* value; int max; };
        const Option known[] = {{"playlist", &options.playlistId, limits::kPlaylistId},
                                {"balls", &options.balls, limits::kBalls},
                                {"cars", &options.carsPerTeam, limits::kCarsPerTeam}};
        auto option = std::find_if(std::begin(known), std::end(known), [&](auto& o) { return args[i] == o.name; });
        // An unknown word, or a known name with no value after it, makes the whole line wrong
        // before anything starts.
        if (option == std::end(known) || i + 1 >= args.size()) return Outcome::WrongArguments;
        // ++i consumes the value word, so the loop resumes at the next option name.
        auto value = WholeArgument(args[++i], std::string("match start: ") + option->name, 0, option->max);
        if (!value) return Outcome::Failed;
        *option->value = *value;
    }
    // Options the line did not name keep MatchOptions' defaults.
    game.startMatch(options);
    Say("Match started: " + std::to_string(options.balls) + " ball(s)" + (options.online ? ", as a client" : "") +
        (options.playlistId ? ", playlist " + std::to_string(options.playlistId) : ""));
    return Outcome::Done;
}

// The forms differ in word order: "ball add X Y Z" has the verb second, and every other form has
// the index second and the verb third.
Outcome Ball(Host&, const Args& args) {
    auto& game = TheGame();
    if (args.size() < 3) return Outcome::WrongArguments;
    if (!game.server) return Refuse("ball: no match is running");
    auto& balls = game.server->balls;
    double v[3];
    if (args[1] == "add") {
        if (args.size() != 5) return Outcome::WrongArguments;
        // Adding is refused once the count reaches kBalls, the same bound as match start's balls
        // option.
        if (balls.size() >= static_cast<std::size_t>(limits::kBalls))
            return Refuse("ball add: the match has " + std::to_string(balls.size()) + " balls, the most it may have");
        if (!NumberArguments(args, 2, 3, v, "ball add: a coordinate", -limits::kCoordinate, limits::kCoordinate))
            return Outcome::Failed;
        game.addBall(ToVector(v));
        Say("Ball " + std::to_string(balls.size() - 1) + " added at " + Describe(ToVector(v)));
        return Outcome::Done;
    }
    const std::string& verb = args[2];
    const bool known = (verb == "remove" && args.size() == 3) ||
                       ((verb == "place" || verb == "launch" || verb == "rotate") && args.size() == 6);
    if (!known) return Outcome::WrongArguments;
    // last is an int, so an empty list gives -1 instead of wrapping. It is also the upper bound of
    // the index check.
    const int last = static_cast<int>(balls.size()) - 1;
    if (last < 0) return Refuse("ball: the match has no balls");
    // The index is checked only after the verb and word count pass, e.g. "ball 2 remove" with
    // three balls: last is 2, so 2 is accepted.
    auto index = WholeArgument(args[1], "ball: the index", 0, last);
    if (!index) return Outcome::Failed;
    sim::Ball* ball = balls[*index].get();
    // A slot may hold a null pointer; such a ball is reported, not used.
    if (!ball) return Refuse("ball: ball " + args[1] + " is gone");
    if (verb == "remove") {
        // Removal matches by pointer; entries after the removed one shift down one index, so
        // indices shown earlier change.
        std::erase_if(balls, [ball](auto& b) { return b.get() == ball; });
        Say("Ball " + args[1] + " removed; the match has " + std::to_string(balls.size()) + " ball(s)");
        return Outcome::Done;
    }
    const bool rotate = verb == "rotate";
    // Rotations have their own bound; place and launch both use the coordinate bound.
    const double bound = rotate ? limits::kRotatorComponent : limits::kCoordinate;
    if (!NumberArguments(args, 3, 3, v, "ball " + verb + ": a component", -bound, bound)) return Outcome::Failed;
    const std::string which = "Ball " + std::to_string(*index);
    if (verb == "place") {
        ball->location = ToVector(v);
        Say(which + " placed at " + Describe(ball->location));
    }
    if (verb == "launch") {
        ball->velocity = ToVector(v);
        Say(which + " launched: moving " + Describe(ball->velocity));
    }
    if (rotate) {
        // Rotator components are whole numbers, so each is truncated toward zero: 90.9 becomes 90
        // and -90.9 becomes -90.
        ball->rotation = {int(std::trunc(v[0])), int(std::trunc(v[1])), int(std::trunc(v[2]))};
        Say(which + " rotated to " + Describe(ball->rotation));
    }
    return Outcome::Done;
}

Outcome Balls(Host& host, const Args& args) {
    if (args.size() != 1) return Outcome::WrongArguments;
    auto& game = TheGame();
    if (!game.server) return Refuse("balls: no match is running");
    // An empty list still prints this line and returns Done; the loop then does nothing.
    if (game.server->balls.empty()) Say("The match has no balls");
    // A client's balls are its own objects, listed in its own order: which of the match host's each is.
    const MatchClient* client = host.link ? host.link->asClient() : nullptr;
    for (std::size_t i = 0; i < game.server->balls.size(); ++i) {
        auto* ball = game.server->balls[i].get();
        const std::string which = "  ball " + std::to_string(i);
        if (!ball) {
            Say(which + " is gone");
            continue;
        }
        // The host's index is looked up only on a linked client; a negative result leaves the
        // suffix out.
        const int hostIndex = client ? client->hostIndexOf(ball->address()) : -1;
        Say(which + (hostIndex >= 0 ? " (the match host's ball " + std::to_string(hostIndex) + ")" : "") + " at " +
            Describe(ball->location) + " moving " + Describe(ball->velocity));
    }
    return Outcome::Done;
}

Outcome Tick(Host& host, const Args& args) {
    if (args.size() > 2) return Outcome::WrongArguments;
    // Without N a single step runs; N may be 0, which asks runTicks for no steps.
    auto count = args.size() == 2 ? WholeArgument(args[1], "tick: N", 0, limits::kTicksPerLine) : std::optional<int>(1);
    if (!count) return Outcome::Failed;
    return host.runTicks(*count) ? Outcome::Done : Outcome::Failed;
}

Outcome Wait(Host& host, const Args& args) {
    if (args.size() != 2) return Outcome::WrongArguments;
    auto seconds = NumberArgument(args[1], "wait: SECONDS", 0, limits::kWaitSeconds);
    if (!seconds) return Outcome::Failed;
    // Seconds become a step count rounded to nearest: if a step is 1/120 s, as tick's usage says,
    // 0.5 seconds runs 60 steps and 0.001 runs none.
    return host.runTicks(std::lround(*seconds / sim::Game::kStepSeconds)) ? Outcome::Done : Outcome::Failed;
}

Outcome Pace(Host& host, const Args& args) {
    if (args.size() != 2 || (args[1] != "on" && args[1] != "off")) return Outcome::WrongArguments;
    // The message reads back host.paced() instead of the argument, so it reports the state the
    // host ended in.
    host.setPaced(args[1] == "on");
    Say(host.paced() ? "The game runs in real time, also while the console waits for a line"
                     : "The game runs only when told to (tick, wait)");
    return Outcome::Done;
}

}  // namespace

std::vector<ConsoleCommand> MatchCommands(Host& host) {
    return BindTo(host, {
        {"match", "match start [online] [playlist N] [balls N] [cars N] | match end",
         "set up a new match (online: as a client) or end it", Match},
        {"ball", "ball I place X Y Z | ball I launch VX VY VZ | ball I rotate P Y R | ball add X Y Z | ball I remove",
         "move, push, turn, add or remove a ball of the match", Ball},
        {"balls", "balls", "list the balls of the match with their locations and velocities", Balls},
        {"tick", "tick [N]", "run N physics steps (120 a second; default 1)", Tick},
        {"wait", "wait SECONDS", "run the game for that long", Wait},
        {"pace", "pace on | pace off", "run the game in real time, so that plugin timers fire on their own", Pace},
    });
}

}  // namespace travenor::host
