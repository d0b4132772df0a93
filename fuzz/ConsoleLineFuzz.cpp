// Any bytes typed or scripted into the host console: cut into lines, checked, split into words,
// and every word read as a bounded whole number, the way the console's commands read them.
// A line that passes the checks is bounded, holds no NUL and is UTF-8; a number read is in range.
#include <cstdint>
#include <string>

#include "host/Limits.h"
#include "host/console/Arguments.h"
#include "host/console/LineChecks.h"
#include "host/console/LineSplitter.h"
#include "sim/Game.h"

namespace {

void Check(const travenor::host::InputLine& line) {
    using namespace travenor::host;
    if (line.text.size() > limits::kLineLength || line.length < line.text.size()) __builtin_trap();
    if (WhyRefused(line)) return;
    if (line.text.find('\0') != std::string::npos || !IsValidUtf8(line.text)) __builtin_trap();
    for (const std::string& word : travenor::sim::SplitConsoleLine(line.text)) {
        auto whole = WholeArgument(word, "N", -limits::kBalls, limits::kTicksPerLine);
        if (whole && (*whole < -limits::kBalls || *whole > limits::kTicksPerLine)) __builtin_trap();
        auto number = NumberArgument(word, "X", -limits::kCoordinate, limits::kCoordinate);
        if (number && !(*number >= -limits::kCoordinate && *number <= limits::kCoordinate)) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    travenor::host::LineSplitter splitter(travenor::host::limits::kLineLength);
    for (std::size_t i = 0; i < size; ++i)
        if (auto line = splitter.push(static_cast<char>(data[i]))) Check(*line);
    if (auto last = splitter.finish()) Check(*last);
    travenor::sim::CurrentGame().console.history.clear();
    return 0;
}
