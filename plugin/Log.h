// Game-mode and overlay log lines: the literal is always a format string of the plugin's own, and
// every value, text from other players included, is an argument.
#pragma once
#include <fmt/format.h>

#include <utility>

#include "plugin/ModuleState.h"

template <class... Args> void LogLine(fmt::format_string<Args...> format, Args&&... args) {
    if (logCvarManager) logCvarManager->log(fmt::format(format, std::forward<Args>(args)...));
}
