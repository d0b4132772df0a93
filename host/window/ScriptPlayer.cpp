#include "host/window/ScriptPlayer.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "sim/Game.h"

namespace travenor::host {
namespace {

// Game ticks a "wait SECONDS" or "tick N" line takes, or nothing when the line is anything else or
// malformed (the console then runs it and says how it is used).
std::optional<long> TicksTaken(const std::string& line) {
    const auto words = sim::SplitConsoleLine(line);
    if (words.empty() || words.size() > 2) return std::nullopt;
    if (words[0] == "tick" && words.size() == 1) return 1;
    if (words[0] != "wait" && words[0] != "tick") return std::nullopt;
    if (words.size() != 2) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(words[1].c_str(), &end);
    if (end != words[1].c_str() + words[1].size() || !std::isfinite(value) || value < 0) return std::nullopt;
    if (words[0] == "wait")
        return value <= 3600 ? std::optional<long>(std::lround(value / sim::Game::kStepSeconds)) : std::nullopt;
    return value == std::floor(value) && value <= 1e9 ? std::optional<long>(static_cast<long>(value)) : std::nullopt;
}

}  // namespace

void ScriptPlayer::add(std::istream& lines) {
    std::string line;
    while (std::getline(lines, line)) lines_.push_back(line);
}

void ScriptPlayer::play(Host& host, long gameTicks, const std::function<bool()>& holdForFrames) {
    while (!lines_.empty() && gameTicks >= resumeAt_ && !host.quitRequested() && !holdForFrames()) {
        std::string line = std::move(lines_.front());
        lines_.pop_front();
        if (auto ticks = TicksTaken(line)) {
            resumeAt_ = gameTicks + *ticks;
            continue;
        }
        host.execute(line);
    }
}

}  // namespace travenor::host
