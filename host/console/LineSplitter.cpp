#include "host/console/LineSplitter.h"

#include <utility>

namespace travenor::host {

std::optional<InputLine> LineSplitter::push(char c) {
    if (c == '\n') {
        started_ = false;
        InputLine line = std::exchange(current_, InputLine{});
        // The CR of a CRLF is line end, not line: it counts nowhere, whether or not it was kept.
        if (std::exchange(lastWasCr_, false)) {
            if (line.text.size() == line.length) line.text.pop_back();
            --line.length;
        }
        return line;
    }
    started_ = true;
    lastWasCr_ = c == '\r';
    if (current_.text.size() < limit_) current_.text += c;
    ++current_.length;
    return std::nullopt;
}

std::optional<InputLine> LineSplitter::finish() {
    if (!started_) return std::nullopt;
    started_ = false;
    lastWasCr_ = false;
    return std::exchange(current_, InputLine{});
}

}  // namespace travenor::host
