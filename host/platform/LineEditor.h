// Typed console lines on a terminal: editing, a history kept in a file across runs, and tab
// completion, through libedit. The Windows build has none of it and reads plain lines.
#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace travenor::host {

// Where typed lines are kept between runs: $XDG_STATE_HOME/travenor/history, else
// $HOME/.local/state/travenor/history; nothing when neither names a folder (a relative path does not).
[[nodiscard]] std::optional<std::filesystem::path> HistoryFileIn(const char* xdgStateHome, const char* home);

// The library keeps one editor's state per process: make one at a time.
class LineEditor {
public:
    // The words that may complete `word`, the text before it on the line being `before`.
    using Completer = std::function<std::vector<std::string>(std::string_view before, std::string_view word)>;

    [[nodiscard]] static bool Supported();               // false where the build has no line editor

    // Takes up the history kept in `historyFile` (when given), at most `historyLines` of it.
    LineEditor(std::string prompt, std::optional<std::filesystem::path> historyFile, std::size_t historyLines,
               Completer completer);
    ~LineEditor();                                       // the terminal as it was; the history back in its file
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    struct Typed {
        std::optional<std::string> line;                 // a line Enter ended
        bool ended = false;                              // the input ended (Ctrl-D on an empty line)
    };
    // Waits for the next key on the terminal and handles it; the prompt shows from the first call.
    Typed read();

    void remember(const std::string& line);              // into the history (blank lines and repeats are not)
    [[nodiscard]] std::vector<std::string> history() const;  // oldest first
    bool save() const;                                   // the history into its file; false when it cannot be written

private:
    std::string prompt_;
    std::optional<std::filesystem::path> historyFile_;
    Completer completer_;
    bool reading_ = false;                               // the terminal is in the editor's hands
    bool prompting_ = false;                             // a line is being typed after its prompt
};

}  // namespace travenor::host
