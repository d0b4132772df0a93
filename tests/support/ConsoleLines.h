// What the host console has shown, for tests that check lines.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "sim/Game.h"

namespace testing_support {

inline std::size_t ConsoleMark() { return travenor::sim::CurrentGame().console.linesLogged; }

// Each kept console line since the mark, oldest first, as `read` turns it into a string.
template <class Read>
std::vector<std::string> ConsoleLinesSince(std::size_t from, Read read) {
    const auto& console = travenor::sim::CurrentGame().console;
    const std::size_t firstKept = console.linesLogged - console.history.size();
    std::vector<std::string> lines;
    for (std::size_t i = std::max(from, firstKept) - firstKept; i < console.history.size(); ++i)
        lines.push_back(read(console.history[i]));
    return lines;
}

// The texts as their writers wrote them, without the tag naming the plugin.
inline std::vector<std::string> ConsoleLinesSince(std::size_t from) {
    return ConsoleLinesSince(from, [](const travenor::sim::ConsoleLine& line) { return line.text; });
}

// The lines as the console shows them, tag included.
inline std::vector<std::string> ShownLinesSince(std::size_t from) {
    return ConsoleLinesSince(from, [](const travenor::sim::ConsoleLine& line) { return line.shown(); });
}

}  // namespace testing_support
