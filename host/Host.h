// The host program's console: it owns the plugin loader, the settings pages and the online link,
// and runs console lines from scripts, from standard input, or from plugins (on the next tick)
// through the command table in host/console/.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/Limits.h"
#include "host/plugins/PluginLoader.h"
#include "host/plugins/SettingsPage.h"
#include "host/console/CommandTable.h"
#include "host/console/GameClock.h"
#include "host/console/LineSplitter.h"
#include "host/console/ScriptRunner.h"
#include "sim/Subscription.h"

namespace travenor::host {

class MatchLink;

class Host {
public:
    explicit Host(std::filesystem::path hostFolder);  // takes over the process's game
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    bool execute(const std::string& line);               // one console line, now; false when it failed
    // Every line of a file, or of built-in text named `name` in error lines, through `scripts`;
    // false when the file cannot be run or any line failed (the lines after a failure still run).
    bool runScript(const std::filesystem::path& file) { return scripts.runFile(file); }
    bool runText(std::string text, std::string name) { return scripts.runText(std::move(text), std::move(name)); }
    // Console lines from a file descriptor until it ends or "quit": on a terminal, a prompt with
    // line editing, history and completion; the game running in real time between lines while paced.
    bool runInteractive(int fd);
    // Every name a console line may start with: host commands, plugin commands, variables.
    std::vector<std::string> consoleNames() const;

    void requestQuit() { quit_ = true; }
    bool quitRequested() const;                          // "quit", or Ctrl-C (see host/platform/Interrupt.h)
    const CommandTable& commands() const { return commands_; }
    void addCommands(std::vector<ConsoleCommand> commands);  // e.g. a window's; a command of the same name is replaced

    // "pace on": ticks follow the wall clock, also while the console waits for a line.
    void setPaced(bool paced);
    bool paced() const { return pace_.has_value(); }
    // That many steps, in real time when paced; a script's "wait" or "tick" line may hold instead
    // (see ScriptRunner::setHoldHook). False, having said why, when they would take the script run
    // past its game-time budget: then none of them runs.
    [[nodiscard]] bool runTicks(long count);

    PluginLoader loader;
    SettingsPages settings;
    std::unique_ptr<MatchLink> link;                     // online play with other host processes
    long framesWritten = 0;                              // numbers the files of "frames EVERY FOLDER"
    // What "frames EVERY FOLDER" wrote in this run of the host, and how much it may (tests lower it).
    long frameFilesWritten = 0;
    std::uintmax_t frameBytesWritten = 0;
    long frameFileLimit = limits::kRunFrameFiles;
    std::uintmax_t frameByteLimit = limits::kRunFrameBytes;
    ScriptRunner scripts;                                // every script the console runs, exec's included
    sim::Subscription frames;                            // "frames EVERY": until "frames off" or the host goes

private:
    bool runLine(const InputLine& line);                 // checked first, then run
    bool runCheckedLine(const std::string& line);
    bool runCommand(const ConsoleCommand& command, const Args& args);
    bool runTyped(int fd);                               // a terminal's lines, through the line editor
    bool inputReady(int fd);                             // while paced, the game runs until there is input
    void catchUpWithClock();                             // paced and idle: the steps the wall clock owes

    CommandTable commands_;
    bool quit_ = false;
    bool lineFailed_ = false;
    std::optional<GameClock> pace_;                      // while paced
};

}  // namespace travenor::host
