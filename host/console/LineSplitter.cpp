#include "host/console/LineSplitter.h"

#include <utility>

namespace travenor::host {

std::optional<InputLine> LineSplitter::push(char c) {
    if (c == '\n') {
        started_ = false;
        InputLine line = std::exchange(current_, InputLine{});
        if (!line.text.empty() && line.text.back() == '\r' && !line.tooLong()) {
            line.text.pop_back();
            --line.length;
        }
        return line;
    }
    started_ = true;
    if (current_.text.size() < limit_) current_.text += c;
    ++current_.length;
    return std::nullopt;
}

std::optional<InputLine> LineSplitter::finish() {
    if (!started_) return std::nullopt;
    started_ = false;
    return std::exchange(current_, InputLine{});
}

}  // namespace travenor::host
