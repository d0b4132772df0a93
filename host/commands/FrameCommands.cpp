// Console commands that act on what is seen: the view camera, the canvas size, and the frames drawn
// through the plugins' drawables (written as images or as text).
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "host/picture/FrameImage.h"
#include "host/Host.h"
#include "host/commands/Commands.h"
#include "host/Limits.h"
#include "host/link/MatchLink.h"
#include "host/console/Arguments.h"
#include "sim/Game.h"

namespace travenor::host {
namespace {

// Falls back to the path as given when it cannot be made absolute, so a message always names the
// file somehow.
std::string Absolute(const std::filesystem::path& path) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    return (error ? path : absolute).string();
}

// Takes X Y Z PITCH YAW ROLL and an optional FOV after the command name, or "none". Every number
// is range-checked before the camera is touched, so a bad argument leaves the old camera as it
// was.
Outcome Camera(Host&, const Args& args) {
    auto& game = TheGame();
    if (args.size() == 2 && args[1] == "none") {
        game.camera.reset();
        Say("Camera removed: frames are drawn without a view");
        return Outcome::Done;
    }
    if (args.size() != 7 && args.size() != 8) return Outcome::WrongArguments;
    double location[3], rotation[3];
    if (!NumberArguments(args, 1, 3, location, "camera: a coordinate", -limits::kCoordinate, limits::kCoordinate) ||
        !NumberArguments(args, 4, 3, rotation, "camera: a rotator component", -limits::kRotatorComponent,
                         limits::kRotatorComponent))
        return Outcome::Failed;
    // FOV defaults to 90; the check below refuses both ends, so 0 and 180 themselves are rejected.
    double fov = 90;
    if (args.size() == 8) {
        auto given = NumberArgument(args[7], "camera: FOV", 0, limits::kFovDegrees);
        if (!given) return Outcome::Failed;
        if (*given <= 0 || *given >= limits::kFovDegrees) return Refuse("camera: FOV must lie between 0 and 180 degrees");
        fov = *given;
    }
    // A camera is made only on first use; later calls move the same one.
    if (!game.camera) game.camera = std::make_unique<sim::Camera>();
    game.camera->location = {float(location[0]), float(location[1]), float(location[2])};
    // Rotator components are truncated to whole numbers: 16384.7 becomes 16384.
    game.camera->rotation = {int(rotation[0]), int(rotation[1]), int(rotation[2])};
    game.camera->fov = float(fov);
    char fovText[32];
    std::snprintf(fovText, sizeof fovText, "%g", fov);
    Say("Camera at " + Describe(game.camera->location) + ", turned " + Describe(game.camera->rotation) + ", FOV " +
        fovText + " degrees");
    return Outcome::Done;
}

Outcome Canvas(Host&, const Args& args) {
    if (args.size() != 3) return Outcome::WrongArguments;
    auto width = WholeArgument(args[1], "canvas: W", 1, limits::kCanvasWidth);
    // The height is read only when the width was valid, so one bad argument gives one message.
    auto height = width ? WholeArgument(args[2], "canvas: H", 1, limits::kCanvasHeight) : std::nullopt;
    if (!height) return Outcome::Failed;
    TheGame().canvasSize = {*width, *height};
    Say("Canvas: " + std::to_string(*width) + " x " + std::to_string(*height) + " pixels");
    return Outcome::Done;
}

std::size_t LinesDrawn(const sim::Canvas& canvas) {
    std::size_t lines = 0;
    // Only line calls count; color changes are not lines.
    for (auto& call : canvas.calls) lines += call.type == sim::DrawCall::Type::DrawLine;
    return lines;
}

// Every file a frame command writes is first cleared by the loader's one rule.
std::optional<std::string> WhyNotWritable(const Host& host, const std::string& command, const std::filesystem::path& file) {
    auto why = host.loader.whyNotWritable(file);
    if (why) return command + ": refused to write " + Absolute(file) + ": " + *why;
    return std::nullopt;
}

// The name and writability are checked before drawing, so a refused file costs no frame; without a
// file, the frame is drawn for the plugins and only its line count is reported.
Outcome Frame(Host& host, const Args& args) {
    if (args.size() > 2) return Outcome::WrongArguments;
    // The file is always a PNG image; another name would hide that.
    if (args.size() == 2 && !args[1].ends_with(".png")) return Refuse("frame: the image's name must end in .png: " + args[1]);
    if (args.size() == 2)
        if (auto why = WhyNotWritable(host, "frame", args[1])) return Refuse(*why);
    auto canvas = TheGame().drawFrame();
    Say("Frame drawn: " + std::to_string(LinesDrawn(*canvas)) + " lines");
    if (args.size() == 1) return Outcome::Done;
    if (!WriteFramePng(*canvas, TheGame(), args[1])) return Refuse("frame: cannot write " + Absolute(args[1]));
    Say("Frame written to " + Absolute(args[1]));
    return Outcome::Done;
}

// Spent once either count reaches its limit: with a 100000-file limit, the budget is gone as soon
// as the 100000th file is written, whatever the bytes.
std::optional<std::string> FrameBudgetSpent(const Host& host) {
    if (host.frameFilesWritten < host.frameFileLimit && host.frameBytesWritten < host.frameByteLimit) return std::nullopt;
    return "this run of the host has written " + std::to_string(host.frameFilesWritten) + " frames (" +
           std::to_string(host.frameBytesWritten) + " bytes); it writes at most " + std::to_string(host.frameFileLimit) +
           " frames and " + std::to_string(host.frameByteLimit) + " bytes";
}

Outcome Frames(Host& host, const Args& args) {
    auto& game = TheGame();
    if (args.size() == 2 && args[1] == "off") {
        host.frames.reset();
        Say("Frames off");
        return Outcome::Done;
    }
    if (args.size() != 2 && args.size() != 3) return Outcome::WrongArguments;
    // EVERY is from 1 to kTicksPerLine ticks between frames.
    auto every = WholeArgument(args[1], "frames: EVERY", 1, limits::kTicksPerLine);
    if (!every) return Outcome::Failed;
    if (args.size() == 2) {
        // Drawn for the plugins' drawables alone; nothing keeps the frame.
        host.frames = game.subscribeFrames(*every, [](sim::Canvas&) {});
        Say("Drawing a frame every " + std::to_string(*every) + " ticks");
        return Outcome::Done;
    }
    // In order: the folder must be writable, budget must be left, and the folder must be created;
    // only then does the new subscription replace any earlier one in host.frames.
    std::filesystem::path folder = args[2];
    if (auto why = WhyNotWritable(host, "frames", folder)) return Refuse(*why);
    if (auto why = FrameBudgetSpent(host)) return Refuse("frames: refused: " + *why);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return Refuse("frames: cannot create " + Absolute(folder) + ": " + error.message());
    // The host is captured by reference and the folder by value. framesWritten names the files and
    // grows even when a write is refused or fails, so names keep rising: frame_00007.png follows
    // frame_00006.png.
    host.frames = game.subscribeFrames(*every, [&host, folder](sim::Canvas& canvas) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05ld.png", host.framesWritten++);
        const auto file = folder / name;
        if (auto why = WhyNotWritable(host, "frames", file)) {
            Say(*why);
        } else if (!WriteFramePng(canvas, TheGame(), file)) {
            Say("frames: cannot write " + Absolute(file));
        } else {
            std::error_code sizeError;
            const auto size = std::filesystem::file_size(file, sizeError);
            // A file whose size cannot be read adds no bytes but still counts as a file.
            host.frameBytesWritten += sizeError ? 0 : size;
            ++host.frameFilesWritten;
        }
        // Game time bounds neither the disk nor the wall clock: the run's own budget does.
        if (auto why = FrameBudgetSpent(host)) {
            Say("frames: stopped: " + *why);
            // Once the budget is spent, frames stop, and later "frames" commands with a folder are
            // refused for the rest of the run.
            host.frames.reset();
        }
    });
    Say("Writing a frame every " + std::to_string(*every) + " ticks to " + Absolute(folder));
    return Outcome::Done;
}

// Writes one "ball" line per non-null ball: its local index, the index the link's client reports
// (or the same index when no client is joined), its projected x and y and its apparent radius.
// Then one line per draw call: "color" for SetColor, "line" for every other type.
Outcome Dump(Host& host, const Args& args) {
    if (args.size() != 2) return Outcome::WrongArguments;
    if (auto why = WhyNotWritable(host, "dump", args[1])) return Refuse(*why);
    auto& game = TheGame();
    auto canvas = game.drawFrame();
    // An existing file is truncated.
    std::ofstream out(args[1]);
    if (game.server) {
        for (std::size_t i = 0; i < game.server->balls.size(); ++i) {
            auto* ball = game.server->balls[i].get();
            if (!ball) continue;
            Vector2F at = canvas->projection.project(ball->location);
            const MatchClient* client = host.link ? host.link->asClient() : nullptr;
            int hostIndex = client ? client->hostIndexOf(ball->address()) : int(i);
            out << "ball " << i << " " << hostIndex << " " << at.x << " " << at.y << " "
                << canvas->projection.apparentRadius(ball->location, ball->radius) << "\n";
        }
    }
    for (auto& call : canvas->calls) {
        if (call.type == sim::DrawCall::Type::SetColor)
            out << "color " << call.color.R << " " << call.color.G << " " << call.color.B << " " << call.color.A << "\n";
        else
            out << "line " << call.start.x << " " << call.start.y << " " << call.end.x << " " << call.end.y << "\n";
    }
    out.close();
    // A full disk shows only once the text is flushed: the verdict comes after closing.
    if (!out) return Refuse("dump: cannot write " + Absolute(args[1]));
    Say("Frame dump written to " + Absolute(args[1]));
    return Outcome::Done;
}

}  // namespace

std::vector<ConsoleCommand> FrameCommands(Host& host) {
    return BindTo(host, {
        {"camera", "camera X Y Z PITCH YAW ROLL [FOV] | camera none",
         "place the view camera (rotator units, 65536 a turn; FOV horizontal in degrees) or remove it", Camera},
        {"canvas", "canvas W H", "size of the drawn frames in pixels", Canvas},
        {"frame", "frame [FILE.png]", "draw one frame through every plugin's drawable (and write it as a PNG image)", Frame},
        {"frames", "frames EVERY [FOLDER] | frames off",
         "draw a frame every EVERY ticks (and write each into FOLDER), or stop", Frames},
        {"dump", "dump FILE", "draw a frame and write as text where each ball is on it and every call drawn", Dump},
    });
}

}  // namespace travenor::host
