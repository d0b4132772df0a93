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

    Owner owner;                     // the plugin whose variable it is, as "cvars" shows
    // Other plugins that registered it too, in order: when its owner goes it passes to the first of
    // them, value, listeners and all, and lives on.
    std::vector<Owner> heirs;
    std::string name;
    std::string value;
    std::string description;
    std::vector<std::shared_ptr<Listener>> listeners;
    std::vector<Binding> bindings;
};

// One line of the console: who wrote it (a plugin's name, or empty for the host) and its text.
// The text is exactly what was written; the tag is how the console shows it.
struct ConsoleLine {
    std::string source;
    std::string text;
    std::string shown() const { return source.empty() ? text : "[" + source + "] " + text; }
};

class TRAVENOR_API Console {
public:
    using Command = std::function<void(const std::vector<std::string>& arguments)>;
    using Sink = std::function<void(const std::string& line)>;

    // An existing variable is kept as it is, and the registering plugin becomes one of its heirs.
    // Null, with a line in the plugin's name, for a name the host's commands take (see isHostName).
    CVar* registerCvar(Owner owner, const std::string& name, const std::string& value,
                       const std::string& description);
    CVar* findCvar(const std::string& name) const;       // null when unregistered
    // Bindings follow, then each listener runs. A listener that sets a variable runs that variable's
    // listeners inside its own; past kListenerDepth the set is refused with one line, and so is
    // every other set until the outermost one returns.
    void setCvar(CVar& cvar, const std::string& value);
    static constexpr int kListenerDepth = 8;

    // False, with a line in the plugin's name, for a name the host's commands take.
    bool registerNotifier(Owner owner, const std::string& name, Command command,
                          const std::string& description, unsigned char permissions);
    std::vector<const CVar*> cvars() const;              // every variable, by name
    struct CommandEntry { Owner owner; std::string description; };
    std::map<std::string, CommandEntry> commands() const;  // every plugin command: who registered it, and why

    // A host line; while a plugin's queued line runs, what the host answers is tagged with that plugin.
    void log(const std::string& line);
    void logFrom(Owner owner, const std::string& text);  // a plugin's own line, tagged with its name
    bool execute(const std::string& line);               // run one console line now; false: no such command
    // Run at the next runQueued, as issued by that plugin; the game's observations note the line.
    void enqueue(Owner owner, const std::string& line);
    void runQueued();                                    // run what was queued before this call
    const std::string& issuer() const { return issuer_; }  // the plugin whose queued line runs, or empty

    // Forgets every registration and queued line of that session. A variable of that session that
    // another plugin registered too passes to it, whole. Otherwise the variable goes; as variables
    // are keyed by name, as in a game console, other plugins' listeners and bindings on it wait for a
    // variable of the same name to be registered again, and attach to it.
    void dropOwner(Owner owner);

    // The host's own commands: a line that names no plugin command or variable goes here; false when
    // the host has no command of that name either.
    std::function<bool(const std::vector<std::string>& words)> hostCommands;
    // Whether the host has a command of that name: no plugin may register a command or a variable
    // under it, or the host's command would reach the plugin instead.
    std::function<bool(const std::string& name)> isHostName;
    Sink sink;                                           // receives each line as shown, tag included
    std::deque<ConsoleLine> history;                     // the latest lines, oldest first
    std::size_t historyLimit = 0;                        // lines kept in history; 0 keeps every line
    std::size_t linesLogged = 0;                         // every line ever logged, kept or not

private:
    struct Notifier { Owner owner; Command command; std::string description; unsigned char permissions; };
    struct Queued { Owner owner; std::string source; std::string line; };
    void append(ConsoleLine line);
    bool refusedAsHostName(Owner owner, const std::string& what, const std::string& name);
    std::map<std::string, std::unique_ptr<CVar>> cvars_;
    std::map<std::string, std::shared_ptr<Notifier>> notifiers_;
    struct Parked { std::vector<std::shared_ptr<CVar::Listener>> listeners; std::vector<CVar::Binding> bindings; };
    std::deque<Queued> queue_;
    std::string issuer_;                                 // the plugin whose queued line is running
    std::map<std::string, Parked> parked_;               // listeners and bindings waiting for their variable
    std::vector<Owner> droppedDuringRun_;                // sessions dropped while queued lines run
    int listenerDepth_ = 0;                              // setCvar calls whose listeners are running
    bool nestRefused_ = false;                           // the depth bound was hit in this nest
};

// Splits a console line into words; double quotes group words, a backslash escapes the next character.
TRAVENOR_API std::vector<std::string> SplitConsoleLine(const std::string& line);

}  // namespace travenor::sim
