// travenor-host: the stand-in host program. See the README for its command line and console.
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <optional>
#include <variant>

#include "host/DemoScripts.h"
#include "host/Host.h"
#include "host/commands/Commands.h"
#include "host/console/GameConsole.h"
#include "host/window/LiveWindow.h"
#include "host/platform/Interrupt.h"
#include "host/platform/ProgramPlace.h"

namespace {

constexpr const char* kUsage =
    "usage: travenor-host [--folder DIR] [--demo] [--script FILE]... [-i] [--window]\n"
    "  --folder DIR   host folder holding plugins/ and packages/ (default: travenor/ beside the program)\n"
    "  --demo         play the built-in offline team ball match (examples/offline_match.cfg)\n"
    "  --script FILE  run a console script (may be given more than once); exits 1 when any line failed\n"
    "                 (--demo and the scripts run in the order given)\n"
    "  -i             read console lines from standard input after the scripts\n"
    "  --window       play live in a window instead (the scripts in real time)\n"
    "  --help         print this and exit\n"
    "  --version      print the kit's version and exit\n";

struct Options {
    std::filesystem::path folder;
    bool interactive = false;
    bool window = false;
    std::vector<travenor::host::StartupScript> scripts;  // in the order given
};

// Falls back to a relative "travenor" when the program's own folder is unknown.
std::filesystem::path DefaultHostFolder() {
    auto folder = travenor::host::ExecutableFolder();
    return folder.empty() ? std::filesystem::path("travenor") : folder / "travenor";
}

// The command line, or the exit status when the program ends here.
std::variant<Options, int> ParseOptions(int argc, char** argv) {
    Options options;
    options.folder = DefaultHostFolder();
    // Prints the reason and the usage to stderr, and gives exit status 2.
    auto fail = [](const std::string& why) {
        std::cerr << "travenor-host: " << why << "\n" << kUsage;
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool takesValue = arg == "--folder" || arg == "--script";
        // Checked before any option matches, so a trailing --folder or --script with no value
        // fails.
        if (takesValue && i + 1 >= argc) return fail(arg + " needs a value");
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--version") {
            std::cout << "travenor-host " TRAVENOR_KIT_VERSION "\n";
            return 0;
        } else if (arg == "--folder") {
            // The error_code overload does not throw; a missing or unreadable path just fails the
            // check.
            options.folder = argv[++i];
            std::error_code error;
            if (!std::filesystem::is_directory(options.folder, error))
                return fail("no host folder " + options.folder.string());
        } else if (arg == "--script") {
            // Scripts and --demo share one list, so they run in the order given on the command
            // line.
            options.scripts.push_back({.demo = false, .file = argv[++i]});
        } else if (arg == "--demo") {
            options.scripts.push_back({.demo = true, .file = {}});
        } else if (arg == "-i") {
            options.interactive = true;
        } else if (arg == "--window") {
            options.window = true;
        } else {
            return fail("unknown option \"" + arg + "\"");
        }
    }
    // With nothing to run, the console reads standard input.
    if (options.scripts.empty()) options.interactive = true;
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    auto parsed = ParseOptions(argc, argv);
    // An int means the program ends here: 0 for --help and --version, 2 for a bad command line.
    if (auto* status = std::get_if<int>(&parsed)) return *status;
    const Options& options = std::get<Options>(parsed);

    travenor::host::CatchInterrupt();
    travenor::host::Host host(options.folder);
    travenor::host::InstallCommands(host);
    // Line by line, also into a pipe: another process may be waiting for a line (a match host's port).
    travenor::host::TheGame().console.sink = [](const std::string& line) { std::cout << line << std::endl; };
    if (options.window)
        return travenor::host::RunLiveWindow(host, options.scripts);
    bool ok = true;
    // Putting ok last means every script still runs after one fails; only a quit request stops the
    // ones that remain.
    for (auto& script : options.scripts)
        if (!host.quitRequested()) ok = travenor::host::RunStartupScript(host, script) && ok;
    if (options.interactive && !host.quitRequested()) {
        if (travenor::host::StandardInputIsTerminal()) std::cout << "Travenor host console; \"help\" lists the commands.\n";
        host.runInteractive(STDIN_FILENO);
    }
    if (travenor::host::Interrupted()) {
        travenor::host::Say("Interrupted: stopped at Ctrl-C; every file written is whole");
        std::cout.flush();
        return 130;  // as a shell reports a program that Ctrl-C ended
    }
    std::cout.flush();
    // Exits 1 when any script had a failed line.
    return ok ? 0 : 1;
}
