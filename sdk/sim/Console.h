// The host console: variables, plugin commands (notifiers), host commands and the log.
// Everything a plugin registers is tagged with its session and dropped when the plugin goes.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/Registry.h"
#include "travenor/CVarWrapper.h"

namespace travenor::sim {

using Owner = std::uintptr_t;  // address of the registering plugin session; 0 for the host itself

struct TRAVENOR_API CVar : Object {
    static constexpr Kind kKind = Kind::CVar;
    CVar(Owner owner, std::string name, std::string value, std::string description)
        : Object(kKind), owner(owner), name(std::move(name)), value(std::move(value)),
          description(std::move(description)) {}

    struct Listener { Owner owner; CVarWrapper::ValueChanged callback; };
    struct Binding { Owner owner; std::shared_ptr<int> target; };

    Owner owner;
    std::string name;
    std::string value;
    std::string description;
    std::vector<std::shared_ptr<Listener>> listeners;
    std::vector<Binding> bindings;
};

class TRAVENOR_API Console {
public:
    using Command = std::function<void(const std::vector<std::string>& arguments)>;
    using Sink = std::function<void(const std::string& line)>;

    CVar* registerCvar(Owner owner, const std::string& name, const std::string& value,
                       const std::string& description);  // existing variable kept as it is
    CVar* findCvar(const std::string& name) const;       // null when unregistered
    void setCvar(CVar& cvar, const std::string& value);  // bindings follow, then each listener runs

    void registerNotifier(Owner owner, const std::string& name, Command command,
                          const std::string& description, unsigned char permissions);
    void addHostCommand(const std::string& name, Command command, const std::string& help);

    void log(const std::string& line);                   // one console line: history and sink
    void execute(const std::string& line);               // run one console line now
    void enqueue(const std::string& line, Owner owner = 0);  // run at the next runQueued, as issued by a plugin
    void runQueued();                                    // run what was queued before this call

    // Forgets every registration and queued line of that session. Variables are keyed by name, as in
    // a game console: other plugins' listeners and bindings on a variable of that session wait for a
    // variable of the same name to be registered again, and attach to it.
    void dropOwner(Owner owner);

    Sink sink;                                           // where lines go besides the history
    std::vector<std::string> history;                    // every logged line, oldest first
    std::vector<std::string> issued;                     // every line a plugin queued, oldest first
    std::map<std::string, std::string> hostCommandHelp;  // host command name to one line of help

private:
    struct Notifier { Owner owner; Command command; std::string description; unsigned char permissions; };
    std::map<std::string, std::unique_ptr<CVar>> cvars_;
    std::map<std::string, std::shared_ptr<Notifier>> notifiers_;
    std::map<std::string, Command> hostCommands_;
    struct Queued { Owner owner; std::string line; };
    struct Parked { std::vector<std::shared_ptr<CVar::Listener>> listeners; std::vector<CVar::Binding> bindings; };
    std::deque<Queued> queue_;
    std::map<std::string, Parked> parked_;            // listeners and bindings waiting for their variable
    std::vector<Owner> droppedDuringRun_;             // sessions dropped while queued lines run
};

// Splits a console line into words; double quotes group words, a backslash escapes the next character.
TRAVENOR_API std::vector<std::string> SplitConsoleLine(const std::string& line);

}  // namespace travenor::sim
