/*
 * Filters the given names to those that start with the current word, but only when that word is
 * the line's first or follows a lone "help". The survivors are sorted and deduplicated, so a name
 * offered twice appears once.
 */
#include "host/console/Completion.h"

#include <algorithm>

#include "sim/Console.h"

namespace travenor::host {

std::vector<std::string> CompletionsFor(std::string_view before, std::string_view word,
                                        std::vector<std::string> names) {
    const auto words = sim::SplitConsoleLine(std::string(before));
    if (!(words.empty() || (words.size() == 1 && words[0] == "help"))) return {};
    std::erase_if(names, [word](const std::string& name) { return !name.starts_with(word); });
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace travenor::host
