// Tab completion of a console line, as a pure function of the line and the names the console knows.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace travenor::host {

// The names that complete `word`, the line's text before it being `before`: a line's first word
// names a command or a variable, and so does the word after "help"; other words complete to nothing.
// Sorted, each once.
[[nodiscard]] std::vector<std::string> CompletionsFor(std::string_view before, std::string_view word,
                                                      std::vector<std::string> names);

}  // namespace travenor::host
