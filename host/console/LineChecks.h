// What makes a console line unfit to run at all, whatever its command: too long, a NUL byte (which
// would silently cut a path short), or bytes that are not UTF-8.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "host/console/LineSplitter.h"

namespace travenor::host {

bool IsValidUtf8(std::string_view text);                 // well-formed UTF-8: no overlong forms, surrogates or bytes past U+10FFFF

std::optional<std::string> WhyRefused(const InputLine& line);  // nothing when the line may run

}  // namespace travenor::host
