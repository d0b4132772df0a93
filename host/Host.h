// The host program's console: it owns the plugin loader, the settings pages and the online link,
// and runs console lines from scripts, from standard input, or from plugins (on the next tick)
// through the command table in host/console/.
#pragma once
#include <chrono>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>

#include "host/plugins/PluginLoader.h"
#include "host/plugins/SettingsPage.h"
#include "host/console/CommandTable.h"
#include "host/console/LineSplitter.h"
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
    // Every line of a file, or of a stream named `where` in error lines; false when the file is
    // unreadable or any line failed (the lines after a failure still run).
    bool runScript(const std::filesystem::path& file);
    bool runLines(std::istream& in, const std::string& where);
    // Console lines from a file descriptor until it ends or "quit": a prompt on a terminal, and
    // the game running in real time between lines while paced.
    bool runInteractive(int fd);

    void requestQuit() { quit_ = true; }
    bool quitRequested() const { return quit_; }
    const CommandTable& commands() const { return commands_; }
    void addCommands(std::vector<ConsoleCommand> commands);  // e.g. a window's; a command of the same name is replaced

    // "pace on": ticks follow the wall clock, also while the console waits for a line.
    void setPaced(bool paced);
    bool paced() const { return paced_; }
    void runTicks(long count);                           // that many steps, in real time when paced

    PluginLoader loader;
    SettingsPages settings;
    std::unique_ptr<MatchLink> link;                     // online play with other host processes
    long framesWritten = 0;                              // numbers the files of "frames EVERY FOLDER"
    sim::Subscription frames;                            // "frames EVERY": until "frames off" or the host goes

private:
    bool runLine(const InputLine& line, const std::string& where, long number);
    bool runCommand(const ConsoleCommand& command, const Args& args);
    void catchUpWithClock();                             // paced and idle: the steps the wall clock owes

    CommandTable commands_;
    bool quit_ = false;
    bool lineFailed_ = false;
    int scriptDepth_ = 0;
    long scriptLines_ = 0;                               // lines run by the outermost script so far
    long scriptStartTick_ = 0;
    bool scriptStopped_ = false;                         // a bound was hit: every script level stops
    bool paced_ = false;
    std::chrono::steady_clock::time_point paceOrigin_;
    long paceOriginTick_ = 0;
};

}  // namespace travenor::host
