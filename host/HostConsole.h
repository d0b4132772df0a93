// The host program's console: plugin loading, the installer, settings pages, and the commands a
// user scripts a simulated match with. Lines come from scripts, from standard input, or from
// plugins (run on the next tick).
#pragma once
#include <filesystem>
#include <istream>
#include <memory>
#include <string>

#include "host/PluginLoader.h"
#include "host/SettingsPage.h"

namespace travenor::host {

class MatchLink;

class Host {
public:
    explicit Host(std::filesystem::path hostFolder);     // takes over the process's game
    ~Host();

    void execute(const std::string& line);               // one console line, now
    bool runScript(const std::filesystem::path& file);   // every line of a file; false when unreadable
    void runLines(std::istream& in);                     // every line until the stream ends or "quit"
    bool quitRequested() const { return quit_; }

    PluginLoader loader;
    SettingsPages settings;
    std::unique_ptr<MatchLink> link;                     // online play with other host processes

private:
    void registerCommands();
    void writeFrames(int every, const std::filesystem::path& folder);
    bool quit_ = false;
    int scriptDepth_ = 0;
    long framesWritten_ = 0;
};

}  // namespace travenor::host
