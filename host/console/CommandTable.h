// The host's console commands by name. Each command is declared once in its group's file; the
// table is what `help` reads and what the console dispatches through.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "host/console/ConsoleCommand.h"

namespace travenor::host {

class CommandTable {
public:
    void add(std::vector<ConsoleCommand> commands);      // a later command of the same name replaces it
    const ConsoleCommand* find(const std::string& name) const;
    std::vector<const ConsoleCommand*> all() const;      // by name

private:
    std::map<std::string, ConsoleCommand> commands_;
};

}  // namespace travenor::host
