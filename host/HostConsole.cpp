/*
 * Builds the host program's console: construction resets the process's game and registers the host
 * commands as lambdas on that game's console. The commands parse their words with Number, Whole
 * and Numbers. They act on the current game: its server's balls, the camera, the canvas size and
 * frame drawing, the plugin loader and settings pages, and the MatchLink for play between
 * processes. Scripts run line by line through execute, and scriptDepth_ bounds exec inside exec.
 * writeFrames installs a frame callback that captures this Host, so the destructor clears it.
 */
#include "host/HostConsole.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "host/FrameImage.h"
#include "host/MatchLink.h"
#include "host/PathText.h"
#include "sim/Game.h"

namespace travenor::host {
namespace {

using Args = std::vector<std::string>;

// Every command acts on whichever game sim::CurrentGame returns, the one the constructor reset.
sim::Game& TheGame() { return sim::CurrentGame(); }
// Each message of a command goes to the game's console log.
void Say(const std::string& line) { TheGame().console.log(line); }

// Parses the whole text as a double: trailing characters or a non-finite result give nullopt, so
// "2.5" gives 2.5 while "2.5m", "" and "inf" give none.
std::optional<double> Number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<int> Whole(const std::string& text) {
    auto value = Number(text);
    // Accepts only whole values within plus or minus 1e9, so the cast to int cannot overflow; "3",
    // "3.0" and "1e3" give 3, 3 and 1000, while "3.5" gives none.
    if (!value || *value != std::floor(*value) || std::fabs(*value) > 1e9) return std::nullopt;
    return static_cast<int>(*value);
}

// Reads args[from..from+count) as numbers, or says how the command is used.
bool Numbers(const Args& args, std::size_t from, std::size_t count, double* out, const std::string& usage) {
    // Too few words are reported before any is parsed; words after the range are ignored.
    if (args.size() < from + count) {
        Say("usage: " + usage);
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        auto value = Number(args[from + i]);
        if (!value) {
            Say("not a number: \"" + args[from + i] + "\"; usage: " + usage);
            return false;
        }
        // out needs room for count values; it may be partly filled when a later word fails.
        out[i] = *value;
    }
    return true;
}

// Returns null, having said why, when no match is running or the index is not a whole number in
// range; a removed ball's entry is empty, so it is reported and also gives null.
sim::Ball* BallAt(const std::string& index) {
    auto& game = TheGame();
    if (!game.server) {
        Say("ball: no match is running");
        return nullptr;
    }
    auto i = Whole(index);
    if (!i || *i < 0 || *i >= static_cast<int>(game.server->balls.size())) {
        Say("ball: no ball " + index + " (the match has " + std::to_string(game.server->balls.size()) + ")");
        return nullptr;
    }
    if (!game.server->balls[*i]) Say("ball: ball " + index + " is gone");
    return game.server->balls[*i].get();
}

std::string Describe(const Vector& v) {
    char text[96];
    // One decimal per axis, e.g. "(1.0, -2.5, 93.2)".
    std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f)", v.x, v.y, v.z);
    return text;
}

}  // namespace

Host::Host(std::filesystem::path hostFolder) {
    sim::ResetGame();
    TheGame().hostFolder = std::move(hostFolder);
    registerCommands();
}

Host::~Host() {
    // The link goes before the plugins are unloaded; onFrame is cleared because the lambda
    // writeFrames sets captures this.
    link.reset();
    loader.unloadAll();
    TheGame().onFrame = nullptr;
}

void Host::execute(const std::string& line) { TheGame().console.execute(line); }

bool Host::runScript(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        Say("exec: cannot read " + file.string());
        return false;
    }
    // The file is opened before depth is checked; up to eight scripts nest, and the ninth, say
    // from a script that execs itself, is refused with a message instead of recursing without end.
    if (scriptDepth_ >= 8) {
        Say("exec: scripts nested too deeply at " + file.string());
        return false;
    }
    ++scriptDepth_;
    runLines(in);
    --scriptDepth_;
    // True once the file was read, whatever its lines did.
    return true;
}

void Host::runLines(std::istream& in) {
    std::string line;
    while (!quit_ && std::getline(in, line)) execute(line);
}

void Host::writeFrames(int every, const std::filesystem::path& folder) {
    auto& game = TheGame();
    std::error_code error;
    // An empty folder means draw only: there is nothing to create, and error stays clear.
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    if (error) {
        Say("frames: cannot create " + folder.string() + ": " + error.message());
        return;
    }
    // frameEvery changes only once the folder exists; if creation fails, the earlier setting
    // stays.
    game.frameEvery = every;
    if (folder.empty()) {
        // Draw-only mode also drops any callback that an earlier "frames EVERY FOLDER" set.
        game.onFrame = nullptr;
        return Say("Drawing a frame every " + std::to_string(every) + " ticks");
    }
    game.onFrame = [this, folder](sim::Canvas& canvas) {
        char name[32];
        // framesWritten_ is never reset, so numbering carries on across folders and calls: the
        // third frame written in a run is frame_00002.png.
        std::snprintf(name, sizeof name, "frame_%05ld.png", framesWritten_++);
        if (!WriteFramePng(canvas, TheGame(), folder / name)) Say("frames: cannot write " + (folder / name).string());
    };
    Say("Writing a frame every " + std::to_string(every) + " ticks to " + std::filesystem::absolute(folder).string());
}

void Host::registerCommands() {
    auto& console = TheGame().console;
    // Registers each command with its help line, which "help" prints.
    auto add = [&](const std::string& name, const std::string& help, sim::Console::Command command) {
        console.addHostCommand(name, std::move(command), help);
    };

    add("help", "help: list the host's commands", [](const Args&) {
        // Prints the stored help lines, not the bare names.
        for (auto& [name, help] : TheGame().console.hostCommandHelp) Say("  " + help);
    });
    add("echo", "echo TEXT: print TEXT", [](const Args& args) {
        std::string text;
        for (std::size_t i = 1; i < args.size(); ++i) text += (i > 1 ? " " : "") + args[i];
        Say(text);
    });
    // Only sets the flag; runLines and the caller's loop stop at it.
    add("quit", "quit: stop reading console lines", [this](const Args&) { quit_ = true; });
    add("exec", "exec FILE: run the console lines of a script", [this](const Args& args) {
        if (args.size() != 2) return Say("usage: exec FILE");
        // exec nests through runScript, so the depth limit applies.
        runScript(args[1]);
    });

    add("plugin", "plugin load|unload|settings NAME, plugin list: manage plugin modules", [this](const Args& args) {
        const std::string usage = "usage: plugin load NAME | plugin unload NAME | plugin settings NAME | plugin list";
        // list takes no name; every other verb takes exactly one.
        if (args.size() == 2 && args[1] == "list") {
            for (auto& name : loader.loadedNames()) Say("  " + name);
            return;
        }
        if (args.size() != 3) return Say(usage);
        if (args[1] == "load") {
            loader.load(args[2]);
        } else if (args[1] == "unload") {
            loader.unload(args[2]);
        } else if (args[1] == "settings") {
            auto plugin = loader.plugin(args[2]);
            // Only a plugin that is a PluginSettingsWindow has a page; the dynamic_cast gives null
            // for any other plugin, and for a null pointer too.
            auto* window = dynamic_cast<Travenor::Plugin::PluginSettingsWindow*>(plugin.get());
            if (!window) return Say("plugin settings: " + args[2] + " has no settings page");
            Say("Settings page \"" + window->GetSettingsName() + "\":");
            Say(settings.draw(*window));
        } else {
            Say(usage);
        }
    });

    add("trv_install", "trv_install N: install package N from the host's packages folder, then load it",
        [this](const Args& args) {
            // Whole alone would accept "+3", "3.0" or "1e2"; the digit check keeps N to plain
            // digits, so the folder name is exactly the text given.
            if (args.size() != 2 || !Whole(args[1]) || *Whole(args[1]) < 0 ||
                args[1].find_first_not_of("0123456789") != std::string::npos)
                return Say("usage: trv_install N (N a package number)");
            auto package = TheGame().hostFolder / "packages" / args[1];
            std::error_code error;
            if (!std::filesystem::is_directory(package, error)) return Say("trv_install: no package " + args[1]);
            Say("trv_install: installing package " + args[1]);
            // An installer finishes later; the package's plugins load on the next tick.
            TheGame().afterTicks(1, [this, package] {
                std::error_code copyError;
                auto plugins = TheGame().hostFolder / "plugins";
                std::filesystem::create_directories(plugins, copyError);
                for (auto& entry : std::filesystem::directory_iterator(package, copyError)) {
                    // Only .dll files are copied; anything else in the package is left where it
                    // is.
                    if (entry.path().extension() != ".dll") continue;
                    std::filesystem::copy_file(entry.path(), plugins / entry.path().filename(),
                                               std::filesystem::copy_options::overwrite_existing, copyError);
                    // The first failed copy stops the rest; files copied before it stay in
                    // plugins.
                    if (copyError) return Say("trv_install: cannot install " + entry.path().string());
                    // Each plugin loads by its file stem, and only when it is not loaded already,
                    // so reinstalling a package copies the files without loading anything twice.
                    if (!loader.isLoaded(PathText(entry.path().stem()))) loader.load(PathText(entry.path().stem()));
                }
            });
        });

    add("match", "match start [online] [playlist N] [balls N] [cars N], match end: set up or end a match",
        [](const Args& args) {
            const std::string usage = "usage: match start [online] [playlist N] [balls N] [cars N] | match end";
            auto& game = TheGame();
            // end takes no other word.
            if (args.size() == 2 && args[1] == "end") {
                game.endMatch();
                return Say("Match ended");
            }
            if (args.size() < 2 || args[1] != "start") return Say(usage);
            sim::MatchOptions options;
            // After start, options come as name-value pairs, except online, which stands alone;
            // e.g. "match start balls 3 online" gives 3 balls as a client.
            for (std::size_t i = 2; i < args.size(); ++i) {
                if (args[i] == "online") {
                    options.online = true;
                    continue;
                }
                auto value = i + 1 < args.size() ? Whole(args[i + 1]) : std::nullopt;
                // A missing or negative value, an unknown option, more than 16 balls or more than
                // 4 cars rejects the whole line before any match starts.
                if (!value || *value < 0) return Say(usage);
                if (args[i] == "playlist") options.playlistId = *value;
                else if (args[i] == "balls" && *value <= 16) options.balls = *value;
                else if (args[i] == "cars" && *value <= 4) options.carsPerTeam = *value;
                else return Say(usage);
                // Skips the value just used.
                ++i;
            }
            game.startMatch(options);
            Say("Match started: " + std::to_string(options.balls) + " ball(s)" + (options.online ? ", as a client" : "") +
                (options.playlistId ? ", playlist " + std::to_string(options.playlistId) : ""));
        });

    add("ball", "ball I place X Y Z | ball I launch VX VY VZ | ball I rotate P Y R | ball add X Y Z | ball I remove",
        [](const Args& args) {
            const std::string usage = "ball I place X Y Z | ball I launch VX VY VZ | ball I rotate P Y R | "
                                      "ball add X Y Z | ball I remove";
            double v[3];
            // add is the only form without an index.
            if (args.size() >= 2 && args[1] == "add") {
                if (!TheGame().server) return Say("ball: no match is running");
                if (!Numbers(args, 2, 3, v, usage)) return;
                TheGame().addBall({float(v[0]), float(v[1]), float(v[2])});
                return;
            }
            // Every indexed form needs at least the index and the verb.
            if (args.size() < 3) return Say("usage: " + usage);
            sim::Ball* ball = BallAt(args[1]);
            if (!ball) return;
            if (args[2] == "remove") {
                // The entry is erased by pointer, so the balls after it each move down one index.
                std::erase_if(TheGame().server->balls, [ball](auto& b) { return b.get() == ball; });
            } else if (args[2] == "place" && Numbers(args, 3, 3, v, usage)) {
                ball->location = {float(v[0]), float(v[1]), float(v[2])};
            } else if (args[2] == "launch" && Numbers(args, 3, 3, v, usage)) {
                ball->velocity = {float(v[0]), float(v[1]), float(v[2])};
            } else if (args[2] == "rotate" && Numbers(args, 3, 3, v, usage)) {
                // Pitch, yaw and roll are truncated to int.
                ball->rotation = {int(v[0]), int(v[1]), int(v[2])};
            } else if (args[2] != "place" && args[2] != "launch" && args[2] != "rotate") {
                Say("usage: " + usage);
            }
        });

    add("balls", "balls: list the balls of the match", [](const Args&) {
        auto& game = TheGame();
        if (!game.server) return Say("balls: no match is running");
        for (std::size_t i = 0; i < game.server->balls.size(); ++i) {
            if (!game.server->balls[i]) {
                Say("  ball " + std::to_string(i) + " is gone");
                continue;
            }
            auto& ball = *game.server->balls[i];
            Say("  ball " + std::to_string(i) + " at " + Describe(ball.location) + " moving " + Describe(ball.velocity));
        }
    });

    add("tick", "tick [N]: run N physics steps (120 a second)", [](const Args& args) {
        auto count = args.size() > 1 ? Whole(args[1]) : std::optional<int>(1);
        // "tick 0" runs nothing; Whole caps the count at 1e9.
        if (!count || *count < 0) return Say("usage: tick [N]");
        for (int i = 0; i < *count; ++i) TheGame().tick();
    });
    add("wait", "wait SECONDS: run the game for that long", [](const Args& args) {
        double seconds;
        // A word that is not a number gets the usage line; seconds outside 0 to 3600 are dropped
        // without a message.
        if (!Numbers(args, 1, 1, &seconds, "wait SECONDS") || seconds < 0 || seconds > 3600) return;
        TheGame().advance(seconds);
    });

    add("camera", "camera X Y Z PITCH YAW ROLL [FOV] | camera none: place the view camera", [](const Args& args) {
        auto& game = TheGame();
        if (args.size() == 2 && args[1] == "none") {
            game.camera.reset();
            return;
        }
        // FOV defaults to 90 and is read only when the line has all seven numbers; any words after
        // the seventh are ignored.
        double v[7] = {0, 0, 0, 0, 0, 0, 90};
        const std::string usage = "camera X Y Z PITCH YAW ROLL [FOV] | camera none";
        if (!Numbers(args, 1, args.size() >= 8 ? 7 : 6, v, usage)) return;
        // The camera is created on first use and kept, so a later line moves the same one; "camera
        // none" removes it.
        if (!game.camera) game.camera = std::make_unique<sim::Camera>();
        game.camera->location = {float(v[0]), float(v[1]), float(v[2])};
        game.camera->rotation = {int(v[3]), int(v[4]), int(v[5])};
        game.camera->fov = float(v[6]);
    });
    add("canvas", "canvas W H: size of the drawn frames in pixels", [](const Args& args) {
        double v[2];
        if (!Numbers(args, 1, 2, v, "canvas W H")) return;
        // Both numbers are truncated to whole pixels.
        TheGame().canvasSize = {int(v[0]), int(v[1])};
    });
    add("frame", "frame [FILE.png]: draw one frame (and write it)", [](const Args& args) {
        auto canvas = TheGame().drawFrame();
        std::size_t lines = 0;
        // Only DrawLine calls are counted; colour changes are not lines.
        for (auto& call : canvas->calls) lines += call.type == sim::DrawCall::Type::DrawLine;
        Say("Frame drawn: " + std::to_string(lines) + " lines");
        // The frame is drawn and counted even when no file is given.
        if (args.size() > 1 && !WriteFramePng(*canvas, TheGame(), args[1])) Say("frame: cannot write " + args[1]);
    });
    add("frames", "frames EVERY [FOLDER] | frames off: draw (and write) a frame every EVERY ticks",
        [this](const Args& args) {
            if (args.size() == 2 && args[1] == "off") {
                // off sets frameEvery to 0 and leaves onFrame and framesWritten_ as they are.
                TheGame().frameEvery = 0;
                return;
            }
            // EVERY must be a positive whole number; a third word names the folder, and without
            // one writeFrames only draws.
            auto every = args.size() == 2 || args.size() == 3 ? Whole(args[1]) : std::nullopt;
            if (!every || *every <= 0) return Say("usage: frames EVERY [FOLDER] | frames off");
            writeFrames(*every, args.size() == 3 ? std::filesystem::path(args[2]) : std::filesystem::path());
        });
    add("dump", "dump FILE: draw a frame and write, as text, where each ball is on it and every call drawn",
        [this](const Args& args) {
            if (args.size() != 2) return Say("usage: dump FILE");
            auto& game = TheGame();
            // The frame is drawn before the file opens, so it is drawn even when the file cannot
            // be written.
            auto canvas = game.drawFrame();
            std::ofstream out(args[1]);
            if (!out) return Say("dump: cannot write " + args[1]);
            if (game.server) {
                for (std::size_t i = 0; i < game.server->balls.size(); ++i) {
                    auto* ball = game.server->balls[i].get();
                    if (!ball) continue;
                    Vector2F at = canvas->projection.project(ball->location);
                    // With a joined link, the second number comes from link->hostIndexOf for the
                    // ball's address; otherwise it repeats the local index.
                    int hostIndex = link && link->isJoined() ? link->hostIndexOf(ball->address()) : int(i);
                    // Each ball line gives the local index, that second index, the projected
                    // screen x and y, then the ball's apparent radius.
                    out << "ball " << i << " " << hostIndex << " " << at.x << " " << at.y << " "
                        << canvas->projection.apparentRadius(ball->location, ball->radius) << "\n";
                }
            }
            // Calls follow the ball lines in the canvas's order; a SetColor call writes a colour
            // line, and any other call is written as a line segment.
            for (auto& call : canvas->calls) {
                if (call.type == sim::DrawCall::Type::SetColor)
                    out << "color " << call.color.R << " " << call.color.G << " " << call.color.B << " " << call.color.A << "\n";
                else
                    out << "line " << call.start.x << " " << call.start.y << " " << call.end.x << " " << call.end.y << "\n";
            }
        });

    add("link", "link host PORT [NAME] | join PORT [NAME] | wait N SECONDS | bot NAME | say NAME TEXT | "
                "follow SECONDS | pace on|off | close: online play between host processes on this machine",
        [this](const Args& args) {
            const std::string usage = "usage: link host PORT [NAME] | link join PORT [NAME] | link wait N SECONDS | "
                                      "link bot NAME | link say NAME TEXT | link follow SECONDS | link pace on|off | "
                                      "link close";
            if (args.size() < 2) return Say(usage);
            const std::string& verb = args[1];
            // For host and join, the third word is read as a whole number and used as the port.
            auto port = args.size() > 2 ? Whole(args[2]) : std::nullopt;
            if (verb == "host" || verb == "join") {
                const int portNumber = port.value_or(-1);
                // A missing port, or one outside 0 to 65535, gets the usage line before anything
                // is opened.
                if (portNumber < 0 || portNumber > 65535) return Say(usage);
                if (link) return Say("link: this game is linked already");
                auto made = std::make_unique<MatchLink>();
                // Without a NAME, the player is called Host or Guest according to the verb.
                std::string name = args.size() > 3 ? args[3] : (verb == "host" ? "Host" : "Guest");
                bool ok = verb == "host" ? made->hostMatch(static_cast<std::uint16_t>(portNumber), name)
                                         : made->join(static_cast<std::uint16_t>(portNumber), name, 10);
                // The link is kept only when hosting or joining succeeded, so a failed attempt
                // leaves the game unlinked and can be tried again.
                if (ok) link = std::move(made);
                return;
            }
            if (!link) return Say("link: this game is not linked; use link host or link join first");
            // wait needs both a whole count and a number of seconds; its seconds, like those of
            // follow, are capped at 600.
            if (verb == "wait" && args.size() == 4 && Whole(args[2]) && Number(args[3])) {
                link->waitForPlayers(*Whole(args[2]), std::min(*Number(args[3]), 600.0));
            } else if (verb == "bot" && args.size() == 3 && link->isHost()) {
                link->addBot(args[2]);
            } else if (verb == "say" && args.size() >= 4 && link->isHost()) {
                // The text is every word after NAME, joined by single spaces.
                std::string text = args[3];
                for (std::size_t i = 4; i < args.size(); ++i) text += " " + args[i];
                link->say(args[2], text);
            } else if (verb == "follow" && args.size() == 3 && Number(args[2]) && link->isJoined()) {
                link->follow(std::min(*Number(args[2]), 600.0));
            } else if (verb == "pace" && args.size() == 3 && (args[2] == "on" || args[2] == "off")) {
                link->setPace(args[2] == "on");
            } else if (verb == "close" && link->isHost()) {
                link->close();
            } else {
                Say(usage);
            }
        });
}

}  // namespace travenor::host
