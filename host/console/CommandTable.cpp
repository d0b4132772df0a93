/*
 * Keeps console commands in a map keyed by name, so find is a lookup, all() comes out in name
 * order, and adding a name again replaces the earlier command.
 */
#include "host/console/CommandTable.h"

namespace travenor::host {

void CommandTable::add(std::vector<ConsoleCommand> commands) {
    for (auto& command : commands) {
        // The key is copied first, so moving the command into the map leaves its stored name
        // intact.
        std::string name = command.name;
        commands_.insert_or_assign(std::move(name), std::move(command));
    }
}

const ConsoleCommand* CommandTable::find(const std::string& name) const {
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : &it->second;
}

std::vector<const ConsoleCommand*> CommandTable::all() const {
    std::vector<const ConsoleCommand*> sorted;
    for (auto& [name, command] : commands_) sorted.push_back(&command);
    return sorted;
}

}  // namespace travenor::host
