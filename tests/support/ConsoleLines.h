// What the host console has shown, for tests that check lines.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "sim/Game.h"

namespace testing_support {

inline std::size_t ConsoleMark() { return travenor::sim::CurrentGame().console.history.size(); }

// Every console line since the mark, oldest first.
inline std::vector<std::string> ConsoleLinesSince(std::size_t from) {
    const auto& history = travenor::sim::CurrentGame().console.history;
    return {history.begin() + static_cast<long>(std::min(from, history.size())), history.end()};
}

}  // namespace testing_support
