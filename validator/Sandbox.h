// A host of its own for one test: a fresh copy of the host folder, the real host and its loader,
// and the latest console lines.
#pragma once
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/commands/Commands.h"
#include "sim/Game.h"
#include "validator/ValidatorTest.h"

namespace travenor::validator {

inline constexpr const char* kCompanionName = "NetcodePlugin";

enum class Registered { Command, Variable, Listener };

class Sandbox {
public:
    explicit Sandbox(const RunContext& context);
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    host::Host& host() { return *host_; }
    static sim::Game& game() { return sim::CurrentGame(); }
    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path libraryOf(const std::string& name) const { return folder_ / "plugins" / (name + ".dll"); }

    bool load(const std::string& name);                 // through the host's loader
    bool unload(const std::string& name);
    // The companion first, when one is installed beside the plugin, as a player's host has it.
    [[nodiscard]] bool loadBesideCompanion(const std::string& plugin);
    bool hasCompanion() const;                          // installed beside the plugin under test, and not it
    std::string lastLine() const { return lines_.empty() ? std::string("(no console line)") : lines_.back(); }
    // Console lines are counted from the sandbox's start; only the latest kLinesKept are kept.
    std::size_t linesSoFar() const { return linesSoFar_; }
    bool saidSince(std::size_t from, const std::string& start) const;  // a kept line from there on starts so
    // By name: the plugin's console commands, its variables, or the variables it listens to.
    std::vector<std::string> registered(const std::string& plugin, Registered kind) const;

    static constexpr std::size_t kLinesKept = 1000;

private:
    std::deque<std::string> lines_;
    std::size_t linesSoFar_ = 0;
    std::filesystem::path folder_;
    std::unique_ptr<host::Host> host_;
};

// The first fault the host observed since `before`, as a sentence; empty when there is none.
std::string NewFault(const sim::Faults& before, const sim::Faults& now);

}  // namespace travenor::validator
