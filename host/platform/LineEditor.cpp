/*
 * Wraps libedit's callback interface so that a paced host can feed it one key at a time. The
 * library calls plain C functions, so the editor's completer, the current completion candidates
 * and the last typed result live in one static record. The callbacks and read() share that record.
 * read() installs the handler lazily and collects whatever LineDone stored, and the destructor
 * removes the handler and writes the history out.
 */
#include "host/platform/LineEditor.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#if !defined(_WIN32)
#include <editline/readline.h>
#endif

namespace travenor::host {

std::optional<std::filesystem::path> HistoryFileIn(const char* xdgStateHome, const char* home) {
    // Only a non-empty absolute path counts: an XDG_STATE_HOME of "state" is skipped and HOME is
    // tried instead.
    auto absolute = [](const char* folder) { return folder && *folder && std::filesystem::path(folder).is_absolute(); };
    if (absolute(xdgStateHome)) return std::filesystem::path(xdgStateHome) / "travenor" / "history";
    if (absolute(home)) return std::filesystem::path(home) / ".local" / "state" / "travenor" / "history";
    return std::nullopt;
}

#if defined(_WIN32)

bool LineEditor::Supported() { return false; }
LineEditor::LineEditor(std::string prompt, std::optional<std::filesystem::path> historyFile, std::size_t,
                       Completer completer)
    : prompt_(std::move(prompt)), historyFile_(std::move(historyFile)), completer_(std::move(completer)) {}
LineEditor::~LineEditor() = default;
LineEditor::Typed LineEditor::read() { return {std::nullopt, true}; }
void LineEditor::remember(const std::string&) {}
std::vector<std::string> LineEditor::history() const { return {}; }
bool LineEditor::save() const { return false; }

#else

namespace {

// The library calls back through plain functions: what they need of the one editor lives here.
struct Callbacks {
    LineEditor::Completer completer;
    std::vector<std::string> candidates;
    std::size_t next = 0;
    LineEditor::Typed typed;
};
Callbacks& Current() {
    static Callbacks callbacks;
    return callbacks;
}

char* Copied(const std::string& text) {  // the library frees what it is handed
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

char* NextCandidate(const char*, int state) {
    auto& current = Current();
    // The library passes state 0 on the first call of each completion, so the list is handed out
    // from its start again.
    if (state == 0) current.next = 0;
    return current.next < current.candidates.size() ? Copied(current.candidates[current.next++]) : nullptr;
}

char** Complete(const char* word, int start, int) {
    rl_attempted_completion_over = 1;  // never fall back on file names
    auto& current = Current();
    // Candidates are worked out once per Tab from the text before the word, then handed out one at
    // a time by NextCandidate.
    current.candidates = current.completer ? current.completer(std::string_view(rl_line_buffer, start), word)
                                           : std::vector<std::string>{};
    return current.candidates.empty() ? nullptr : rl_completion_matches(word, NextCandidate);
}

void LineDone(char* line) {
    auto& typed = Current().typed;
    // A null line means the input ended; a line handed to the handler belongs to it, so it is
    // freed once copied.
    if (line) typed.line = line;
    else typed.ended = true;
    std::free(line);
}

}  // namespace

bool LineEditor::Supported() { return true; }

LineEditor::LineEditor(std::string prompt, std::optional<std::filesystem::path> historyFile,
                       std::size_t historyLines, Completer completer)
    : prompt_(std::move(prompt)), historyFile_(std::move(historyFile)), completer_(std::move(completer)) {
    rl_readline_name = "travenor";
    using_history();
    // Drops lines left by an earlier editor in this process before the file's lines are read, with
    // the count capped by the stifle.
    clear_history();
    stifle_history(static_cast<int>(historyLines));
    if (historyFile_) read_history(historyFile_->c_str());
}

LineEditor::~LineEditor() {
    // Only an editor that took the terminal in read() removes its handler and clears the shared
    // record.
    if (reading_) {
        rl_callback_handler_remove();
        rl_attempted_completion_function = nullptr;
        Current() = {};
    }
    save();
}

LineEditor::Typed LineEditor::read() {
    auto& current = Current();
    if (!reading_) {
        reading_ = true;
        current.completer = completer_;
        rl_attempted_completion_function = Complete;
    }
    // After a line the library reads the next one whole, in the terminal's own mode, where the game
    // would stop and Ctrl-D be lost: installing the handler again puts it back to a key at a time,
    // and shows the prompt below what the line printed.
    if (!prompting_) rl_callback_handler_install(prompt_.c_str(), LineDone);
    prompting_ = true;
    // Cleared before each key, so a call that finishes no line returns neither a line nor an end.
    current.typed = {};
    rl_callback_read_char();
    Typed typed = std::exchange(current.typed, {});
    // A finished line clears prompting_ so the next call installs the handler again; after the end
    // it stays set.
    if (typed.line) prompting_ = false;
    return typed;
}

void LineEditor::remember(const std::string& line) {
    if (line.find_first_not_of(" \t") == std::string::npos) return;
    // Only a line equal to the newest entry is skipped; equal lines further back are still added.
    if (history_length > 0) {
        const HIST_ENTRY* last = history_get(history_base + history_length - 1);
        if (last && last->line && line == last->line) return;
    }
    add_history(line.c_str());
}

std::vector<std::string> LineEditor::history() const {
    std::vector<std::string> lines;
    for (int i = 0; i < history_length; ++i)
        if (const HIST_ENTRY* entry = history_get(history_base + i); entry && entry->line) lines.push_back(entry->line);
    return lines;
}

bool LineEditor::save() const {
    if (!historyFile_) return false;
    std::error_code error;
    // The folder is made first; if that fails, the call returns false without writing.
    std::filesystem::create_directories(historyFile_->parent_path(), error);
    return !error && write_history(historyFile_->c_str()) == 0;
}

#endif

}  // namespace travenor::host
