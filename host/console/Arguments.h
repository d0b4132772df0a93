// Reading a console line's arguments. Every number from outside is checked (a number, finite, in
// range) before it becomes anything else; what is wrong is said in one console line.
#pragma once
#include <optional>
#include <string>

#include "host/console/ConsoleCommand.h"
#include "host/console/GameConsole.h"

namespace travenor::host {

Outcome Refuse(const std::string& line);                 // says why, and the line failed

std::optional<double> ParseNumber(const std::string& text);  // the whole text as a finite number

// The argument as a number in [min, max], or nothing after a line naming `what` and the range.
std::optional<double> NumberArgument(const std::string& text, const std::string& what, double min, double max);
std::optional<int> WholeArgument(const std::string& text, const std::string& what, int min, int max);

// args[from..from+count) as numbers in [min, max] into out; false (having said why) otherwise.
bool NumberArguments(const Args& args, std::size_t from, std::size_t count, double* out, const std::string& what,
                     double min, double max);

std::string JoinWords(const Args& args, std::size_t from);   // the words from `from` on, one space apart

}  // namespace travenor::host
