// travenor-host: the stand-in host program. See the README for its command line and console.
#include <cstring>
#include <iostream>
#include <sstream>

#include "host/DemoScripts.h"
#include "host/HostConsole.h"
#include "host/ProgramPlace.h"
#include "sim/Game.h"

namespace {

std::filesystem::path DefaultHostFolder() {
    auto folder = travenor::host::ExecutableFolder();
    return folder.empty() ? std::filesystem::path("travenor") : folder / "travenor";
}

int Usage() {
    std::cerr << "usage: travenor-host [--folder DIR] [--demo] [--script FILE]... [-i]\n"
                 "  --folder DIR   host folder holding plugins/ and packages/ (default: beside the program)\n"
                 "  --demo         play the built-in offline team ball match\n"
                 "  --script FILE  run a console script (may be given more than once)\n"
                 "  -i             read console lines from standard input after the scripts\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder = DefaultHostFolder();
    bool demo = false, interactive = false;
    std::vector<std::string> scripts;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--folder" && i + 1 < argc) folder = argv[++i];
        else if (arg == "--demo") demo = true;
        else if (arg == "--script" && i + 1 < argc) scripts.push_back(argv[++i]);
        else if (arg == "-i") interactive = true;
        else return Usage();
    }
    if (!demo && scripts.empty()) interactive = true;

    travenor::host::Host host(folder);
    // Line by line, also into a pipe: another process may be waiting for a line (a match host's port).
    travenor::sim::CurrentGame().console.sink = [](const std::string& line) { std::cout << line << std::endl; };
    if (demo) {
        std::istringstream script(travenor::host::kOfflineDemoScript);
        host.runLines(script);
    }
    for (auto& file : scripts)
        if (!host.quitRequested() && !host.runScript(file)) return 1;
    if (interactive && !host.quitRequested()) {
        if (travenor::host::StandardInputIsTerminal()) std::cout << "Travenor host console; \"help\" lists the commands.\n";
        host.runLines(std::cin);
    }
    std::cout.flush();
    return 0;
}
