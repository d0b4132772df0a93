// Cuts a stream of bytes into console lines without ever holding more than one line's worth: a
// line longer than the limit keeps only its start and is marked too long (the rest is counted).
#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace travenor::host {

struct InputLine {
    std::string text;           // at most the limit's worth of bytes, without the line end (LF or CRLF)
    std::size_t length = 0;     // the whole line's length in bytes, without its line end
    bool tooLong() const { return length > text.size(); }
};

class LineSplitter {
public:
    explicit LineSplitter(std::size_t limit) : limit_(limit) {}
    std::optional<InputLine> push(char c);              // a line when c ends one
    std::optional<InputLine> finish();                  // the last line, when it had no line break

private:
    std::size_t limit_;
    InputLine current_;
    bool started_ = false;
    bool lastWasCr_ = false;
};

}  // namespace travenor::host
