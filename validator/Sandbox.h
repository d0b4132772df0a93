// A host of its own for one test: a fresh copy of the host folder, the real host and its loader,
// and every console line kept.
#pragma once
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
    bool hasCompanion() const;                          // installed beside the plugin under test, and not it
    std::string lastLine() const { return lines.empty() ? std::string("(no console line)") : lines.back(); }
    bool saidSince(std::size_t from, const std::string& start) const;  // a line from there on starts so
    // Names of the registrations a plugin made of one kind ("registerCvar", "addOnValueChanged", ...).
    std::vector<std::string> registered(const std::string& plugin, const std::string& what) const;

    std::vector<std::string> lines;

private:
    std::filesystem::path folder_;
    std::unique_ptr<host::Host> host_;
};

// The first fault the host observed since `before`, as a sentence; empty when there is none.
std::string NewFault(const sim::Observations& before, const sim::Observations& now);

}  // namespace travenor::validator
