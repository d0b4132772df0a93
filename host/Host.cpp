/*
 * Runs console lines for the host and keeps the game clock in step with them. Every line, whether
 * typed, read raw from a descriptor or taken from a script, ends in runCheckedLine, which hands it
 * to the game's console. The console calls back into hostCommands for names found in commands_,
 * and a host command that fails sets lineFailed_ so that its line reports failure. While paced,
 * the read loops wait for input at most one step at a time and run the ticks the wall clock owes
 * in between. The destructor clears the console callbacks that capture this object.
 */
#include "host/Host.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "host/console/Completion.h"
#include "host/platform/ConsoleInput.h"
#include "host/platform/Interrupt.h"
#include "host/platform/LineEditor.h"
#include "host/Limits.h"
#include "host/link/MatchLink.h"
#include "host/console/Arguments.h"
#include "host/console/LineChecks.h"

namespace travenor::host {

Host::Host(std::filesystem::path hostFolder)
    : scripts([this](const std::string& line) { return runCheckedLine(line); }, [this] { return quitRequested(); }) {
    sim::ResetGame();
    auto& game = TheGame();
    game.hostFolder = std::move(hostFolder);
    game.console.historyLimit = limits::kHistoryLines;
    // The console hands the host every line that names no plugin command or variable; the table is
    // the one place a host command is declared.
    game.console.hostCommands = [this](const Args& args) {
        const ConsoleCommand* command = commands_.find(args[0]);
        // False tells the console that this name is no host command.
        if (!command) return false;
        // A plugin's own command failing is shown in its name; it fails no line the user gave.
        if (!runCommand(*command, args) && TheGame().console.issuer().empty()) lineFailed_ = true;
        return true;
    };
    game.console.isHostName = [this](const std::string& name) { return commands_.find(name) != nullptr; };
}

bool Host::quitRequested() const { return quit_ || Interrupted(); }

void Host::addCommands(std::vector<ConsoleCommand> commands) { commands_.add(std::move(commands)); }

Host::~Host() {
    // The link is reset before the plugins unload, and both console callbacks are cleared because
    // they capture this.
    link.reset();
    loader.unloadAll();
    TheGame().console.hostCommands = nullptr;
    TheGame().console.isHostName = nullptr;
}

bool Host::runCommand(const ConsoleCommand& command, const Args& args) {
    switch (command.run(args)) {
    case Outcome::Done: return true;
    case Outcome::Failed: return false;
    case Outcome::WrongArguments: Say("usage: " + command.usage); return false;
    }
    return false;
}

bool Host::execute(const std::string& line) { return runLine(InputLine{line, line.size()}); }

bool Host::runLine(const InputLine& line) {
    if (auto why = WhyRefused(line)) {
        Say(*why);
        return false;
    }
    return runCheckedLine(line.text);
}

bool Host::runCheckedLine(const std::string& line) {
    // Saves and clears the failure flag so a nested line, such as each line of a script run by
    // exec, sees only its own failures; the outer value is restored afterwards.
    const bool outer = std::exchange(lineFailed_, false);
    const bool known = TheGame().console.execute(line);
    // A line the console did not know counts as failed too.
    const bool ok = known && !lineFailed_;
    lineFailed_ = outer;
    return ok;
}

std::vector<std::string> Host::consoleNames() const {
    std::vector<std::string> names;
    for (const ConsoleCommand* command : commands_.all()) names.push_back(command->name);
    for (auto& [name, command] : TheGame().console.commands()) names.push_back(name);
    for (const sim::CVar* cvar : TheGame().console.cvars()) names.push_back(cvar->name);
    return names;
}

bool Host::inputReady(int fd) {
    // Unpaced, the read that follows simply blocks.
    if (!pace_) return true;
    // Waits at most one step: a kStepSeconds of 1/120 would give 8 ms, because the int cast
    // truncates 8.33.
    if (WaitForInput(fd, std::chrono::milliseconds(static_cast<int>(sim::Game::kStepSeconds * 1000)))) return true;
    // No input yet: the owed steps run, and false sends the caller round its loop, where quit is
    // checked again.
    catchUpWithClock();
    return false;
}

bool Host::runTyped(int fd) {
    LineEditor editor("> ", HistoryFileIn(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")),
                      limits::kTypedHistoryLines, [this](std::string_view before, std::string_view word) {
                          return CompletionsFor(before, word, consoleNames());
                      });
    bool ok = true;
    while (!quitRequested()) {
        if (!inputReady(fd)) continue;
        if (quitRequested()) break;
        auto typed = editor.read();
        if (typed.ended) break;
        if (!typed.line) continue;
        // A line enters the history before it runs, whether or not it then fails.
        editor.remember(*typed.line);
        if (!execute(*typed.line)) ok = false;
    }
    return ok;
}

bool Host::runInteractive(int fd) {
    const bool terminal = IsTerminal(fd);
    // The line editor reads standard input itself.
    if (terminal && fd == 0 && LineEditor::Supported()) return runTyped(fd);
    auto prompt = [&] {
        if (terminal && !quitRequested()) std::cout << "> " << std::flush;
    };
    bool ok = true;
    // Raw bytes become lines of at most kLineLength, and each line then passes through runLine's
    // checks.
    LineSplitter splitter(limits::kLineLength);
    prompt();
    char buffer[4096];
    while (!quitRequested()) {
        if (!inputReady(fd)) continue;
        if (quitRequested()) break;  // Ctrl-C ended the wait: no read that could block again
        const long got = ReadInput(fd, buffer, sizeof buffer);
        // A read broken by a signal is retried; the loop head then checks whether it was Ctrl-C.
        if (got < 0 && errno == EINTR) continue;
        // Zero means end of input; any other error also ends reading.
        if (got <= 0) break;
        for (long i = 0; i < got && !quitRequested(); ++i) {
            if (auto line = splitter.push(buffer[i])) {
                if (!runLine(*line)) ok = false;
                prompt();
            }
        }
    }
    // Text after the last newline still runs as a line, unless quit came first.
    if (auto last = splitter.finish(); last && !quitRequested() && !runLine(*last)) ok = false;
    return ok;
}

void Host::setPaced(bool paced) {
    pace_.reset();
    // A fresh clock starts at the current tick, so "pace on" while already paced restarts it and
    // drops any debt.
    if (paced) pace_.emplace(TheGame().ticks);
}

void Host::catchUpWithClock() {
    const long owed = pace_->owed(TheGame().ticks);
    // A game that fell far behind (a long command ran meanwhile) restarts its clock instead of racing.
    if (owed > limits::kPaceCatchUpTicks) return setPaced(true);
    for (long i = 0; i < owed; ++i) TheGame().tick();
}

bool Host::runTicks(long count) {
    // The whole count is checked against the script budget first, so a refused request runs no
    // tick at all.
    if (!scripts.allowTicks(count)) return false;
    if (scripts.holdFor(count)) return true;
    // Ctrl-C stops between ticks: whatever a tick wrote is whole.
    for (long i = 0; i < count && !Interrupted(); ++i) {
        // Sleeps until the next tick is due on the wall clock, so N ticks take N steps of real
        // time.
        if (pace_) pace_->sleepUntilDue(TheGame().ticks + 1);
        TheGame().tick();
    }
    return true;
}

}  // namespace travenor::host
