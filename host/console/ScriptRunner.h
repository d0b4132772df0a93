// Console scripts, from files or built-in text: a stack of open scripts read one line at a time, so
// that a script run by a script ("exec") is one more level of the same run, and a run can stop on a
// "wait" or "tick" line and go on later where it stopped. Every script the host runs goes through
// here, with the same bounds: regular files only, line length, nesting depth, and one run's lines
// and game time; a failed line is named "FILE:LINE: failed: ...".
#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/Limits.h"
#include "host/console/LineSplitter.h"

namespace travenor::host {

class ScriptRunner {
public:
    // Runs one line that passed the line checks; false when it failed (having said why).
    using LineRunner = std::function<bool(const std::string& line)>;
    using Quitting = std::function<bool()>;
    // Asked to let that many game ticks pass before the script goes on (see holdFor).
    using HoldHook = std::function<void(long ticks)>;

    ScriptRunner(LineRunner runLine, Quitting quitting);
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Whether a file may be run as a script at all (a regular file, readable); says why not.
    [[nodiscard]] static bool CanRun(const std::filesystem::path& file);

    // A script file, or built-in text named `name` in its messages. Run from a script's own line
    // ("exec"), it becomes the next level of that script: it runs as soon as that line is done, and
    // a failure in it fails that line. Otherwise it runs now; false when it cannot be opened, a line
    // failed or a bound stopped it (true while it holds: its end is told by lastRunOk).
    bool runFile(const std::filesystem::path& file);
    bool runText(std::string text, std::string name);

    // With a hook, a script's "wait" and "tick" lines ask it for their ticks instead of running the
    // game, and the script holds until resume(). Without one the game runs those ticks at once.
    void setHoldHook(HoldHook hook) { holdHook_ = std::move(hook); }
    // Whether the script run being run may still spend that many ticks of game time; says why not.
    // Asked before a line runs the game, so that no line takes the run past its budget.
    [[nodiscard]] bool allowTicks(long ticks) const;
    // From a script's "wait" or "tick" line (already checked): true when the hook took the ticks
    // and the script holds, false when the caller is to run them.
    [[nodiscard]] bool holdFor(long ticks);
    void hold();                                         // the script stops after the line being run
    void resume();                                       // and goes on from there
    void abandon();                                      // every open script stops, as on "quit"

    bool holding() const { return !sources_.empty() && sources_.back().held; }
    bool finished() const { return sources_.empty(); }
    bool lastRunOk() const { return lastRunOk_; }        // whether the last run to end had no failed line

private:
    struct Opener {                                      // the script line that ran a script
        std::string where;                               // "FILE:LINE: "
        std::string text;
    };
    struct Source {
        std::string name;
        std::unique_ptr<std::istream> in;
        LineSplitter splitter{limits::kLineLength};
        long number = 0;                                 // the line read last
        bool ok = true;
        bool held = false;
        std::optional<Opener> opener;
    };

    bool open(std::unique_ptr<std::istream> in, std::string name);
    bool runDownTo(std::size_t base);                    // until the source at `base` is done or the run holds
    void runLineOf(std::size_t index, const InputLine& line);
    bool pop();                                          // the top source is done; its result

    LineRunner runLine_;
    Quitting quitting_;
    HoldHook holdHook_;
    std::vector<Source> sources_;
    std::optional<Opener> running_;                      // the script line being run, if any
    std::size_t runningIndex_ = 0;                       // and its source
    bool stopped_ = false;                               // a bound was hit: every level of the run stops
    bool lastRunOk_ = true;
    long runLines_ = 0;                                  // the run's budget, from its first line
    long runStartTick_ = 0;
};

}  // namespace travenor::host
