#include "host/Host.h"

#include <cerrno>
#include <fstream>
#include <iostream>
#include <thread>
#include <utility>

#include "host/platform/ConsoleInput.h"
#include "host/Limits.h"
#include "host/link/MatchLink.h"
#include "host/console/Arguments.h"
#include "host/console/LineChecks.h"
#include "sim/Game.h"

namespace travenor::host {
namespace {

sim::Game& TheGame() { return sim::CurrentGame(); }

// How a failed script line is pointed at: "FILE:LINE: ".
std::string Location(const std::string& where, long number) {
    return where.empty() ? std::string() : where + ":" + std::to_string(number) + ": ";
}

std::string Abbreviated(const std::string& line) { return line.size() <= 80 ? line : line.substr(0, 77) + "..."; }

}  // namespace

Host::Host(std::filesystem::path hostFolder) {
    sim::ResetGame();
    auto& game = TheGame();
    game.hostFolder = std::move(hostFolder);
    game.console.historyLimit = limits::kHistoryLines;
    // The console hands the host every line that names no plugin command or variable; the table is
    // the one place a host command is declared.
    game.console.hostCommands = [this](const Args& args) {
        const ConsoleCommand* command = commands_.find(args[0]);
        if (!command) return false;
        // A plugin's own command failing is shown in its name; it fails no line the user gave.
        if (!runCommand(*command, args) && TheGame().console.issuer().empty()) lineFailed_ = true;
        return true;
    };
}

void Host::addCommands(std::vector<ConsoleCommand> commands) { commands_.add(std::move(commands)); }

Host::~Host() {
    link.reset();
    loader.unloadAll();
    TheGame().console.hostCommands = nullptr;
}

bool Host::runCommand(const ConsoleCommand& command, const Args& args) {
    switch (command.run(args)) {
    case Outcome::Done: return true;
    case Outcome::Failed: return false;
    case Outcome::WrongArguments: Say("usage: " + command.usage); return false;
    }
    return false;
}

bool Host::execute(const std::string& line) {
    return runLine(InputLine{line, line.size()}, std::string(), 0);
}

bool Host::runLine(const InputLine& line, const std::string& where, long number) {
    if (auto why = WhyRefused(line)) {
        Say(Location(where, number) + *why);
        return false;
    }
    const bool outer = std::exchange(lineFailed_, false);
    const bool known = TheGame().console.execute(line.text);
    const bool ok = known && !lineFailed_;
    lineFailed_ = outer;
    if (!ok && !where.empty()) Say(Location(where, number) + "failed: " + Abbreviated(line.text));
    return ok;
}

bool Host::runScript(const std::filesystem::path& file) {
    std::error_code error;
    std::string why;
    std::ifstream in;
    // Only a regular file ends: a device or a pipe could feed lines forever.
    if (!std::filesystem::is_regular_file(file, error))
        why = std::filesystem::exists(file, error) ? "not a regular file" : "no such file";
    else if (in.open(file, std::ios::binary); !in)
        why = "unreadable";
    else if (scriptDepth_ >= limits::kScriptDepth)
        why = "scripts nest at most " + std::to_string(limits::kScriptDepth) + " deep";
    if (!why.empty()) {
        Say("exec: cannot run " + file.string() + ": " + why);
        return false;
    }
    return runLines(in, file.string());
}

bool Host::runLines(std::istream& in, const std::string& where) {
    if (scriptDepth_ == 0) {
        scriptLines_ = 0;
        scriptStartTick_ = TheGame().ticks;
        scriptStopped_ = false;
    }
    ++scriptDepth_;
    bool ok = true;
    LineSplitter splitter(limits::kLineLength);
    long number = 0;
    auto run = [&](const InputLine& line) {
        ++number;
        if (++scriptLines_ > limits::kScriptLines || TheGame().ticks - scriptStartTick_ > limits::kScriptTicks) {
            Say(Location(where, number) + "script stopped: one script run takes at most " +
                std::to_string(limits::kScriptLines) + " lines and " + std::to_string(limits::kScriptTicks) +
                " ticks");
            scriptStopped_ = true;
            return;
        }
        if (!runLine(line, where, number)) ok = false;
    };
    for (int c; !quit_ && !scriptStopped_ && (c = in.rdbuf()->sbumpc()) != std::char_traits<char>::eof();)
        if (auto line = splitter.push(static_cast<char>(c))) run(*line);
    if (auto last = splitter.finish(); last && !quit_ && !scriptStopped_) run(*last);
    --scriptDepth_;
    return ok && !scriptStopped_;
}

bool Host::runInteractive(int fd) {
    const bool terminal = IsTerminal(fd);
    auto prompt = [&] {
        if (terminal && !quit_) std::cout << "> " << std::flush;
    };
    bool ok = true;
    LineSplitter splitter(limits::kLineLength);
    long number = 0;
    prompt();
    char buffer[4096];
    while (!quit_) {
        if (paced_) {
            if (!WaitForInput(fd, std::chrono::milliseconds(static_cast<int>(sim::Game::kStepSeconds * 1000)))) {
                catchUpWithClock();
                continue;
            }
        }
        const long got = ReadInput(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (long i = 0; i < got && !quit_; ++i) {
            if (auto line = splitter.push(buffer[i])) {
                if (!runLine(*line, std::string(), ++number)) ok = false;
                prompt();
            }
        }
    }
    if (auto last = splitter.finish(); last && !quit_ && !runLine(*last, std::string(), ++number)) ok = false;
    return ok;
}

void Host::setPaced(bool paced) {
    paced_ = paced;
    paceOrigin_ = std::chrono::steady_clock::now();
    paceOriginTick_ = TheGame().ticks;
}

void Host::catchUpWithClock() {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - paceOrigin_).count();
    const long owed = paceOriginTick_ + static_cast<long>(elapsed / sim::Game::kStepSeconds) - TheGame().ticks;
    // A game that fell far behind (a long command ran meanwhile) restarts its clock instead of racing.
    if (owed > 120) return setPaced(true);
    for (long i = 0; i < owed; ++i) TheGame().tick();
}

void Host::runTicks(long count) {
    for (long i = 0; i < count; ++i) {
        if (paced_) {
            const long ahead = TheGame().ticks + 1 - paceOriginTick_;
            std::this_thread::sleep_until(paceOrigin_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                            std::chrono::duration<double>(ahead * sim::Game::kStepSeconds)));
        }
        TheGame().tick();
    }
}

}  // namespace travenor::host
