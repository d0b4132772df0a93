/*
 * Runs console scripts as a stack of sources, each read through its own LineSplitter. runFile and
 * runText open a source, and open either runs the stack down at once or, when a script's own line
 * opened it, leaves it on top for the runDownTo loop already running to reach next. runDownTo
 * reads the top source's lines and hands each to runLineOf, and pop carries a failure up to the
 * line that opened the source. The run's budget is reset only when the stack was empty, so nested
 * scripts share their first script's bounds.
 */
#include "host/console/ScriptRunner.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>

#include "host/Limits.h"
#include "host/console/GameConsole.h"
#include "host/console/LineChecks.h"

namespace travenor::host {
namespace {

// Only a regular file ends: a device or a pipe could feed lines forever.
std::optional<std::string> Open(const std::filesystem::path& file, std::ifstream& in) {
    // One error_code serves both queries, so a failing query returns false instead of throwing;
    // exists then tells a missing path from a directory, device or pipe.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return std::filesystem::exists(file, error) ? "not a regular file" : "no such file";
    in.open(file, std::ios::binary);
    if (!in) return "unreadable";
    return std::nullopt;
}

void SayCannotRun(const std::string& script, const std::string& why) {
    Say("cannot run script " + script + ": " + why);
}

// "FILE:LINE: failed: LINE", the line cut short when long.
void SayFailed(const std::string& where, const std::string& line) {
    // A line of up to 80 bytes is shown whole; a longer one keeps 77 bytes plus "...", which is 80
    // as well.
    Say(where + "failed: " + (line.size() <= 80 ? line : line.substr(0, 77) + "..."));
}

std::optional<InputLine> NextLine(std::istream& in, LineSplitter& splitter) {
    // Bytes are taken one at a time, so nothing past the line's end is read ahead; at end of input
    // finish gives an unterminated last line once, then nothing, which ends the source.
    for (int c; (c = in.rdbuf()->sbumpc()) != std::char_traits<char>::eof();)
        if (auto line = splitter.push(static_cast<char>(c))) return line;
    return splitter.finish();
}

}  // namespace

ScriptRunner::ScriptRunner(LineRunner runLine, Quitting quitting)
    : runLine_(std::move(runLine)), quitting_(std::move(quitting)) {}

bool ScriptRunner::CanRun(const std::filesystem::path& file) {
    std::ifstream in;
    auto why = Open(file, in);
    if (why) SayCannotRun(file.string(), *why);
    return !why;
}

bool ScriptRunner::runFile(const std::filesystem::path& file) {
    auto in = std::make_unique<std::ifstream>();
    if (auto why = Open(file, *in)) {
        SayCannotRun(file.string(), *why);
        return false;
    }
    return open(std::move(in), file.string());
}

bool ScriptRunner::runText(std::string text, std::string name) {
    return open(std::make_unique<std::istringstream>(std::move(text)), std::move(name));
}

bool ScriptRunner::open(std::unique_ptr<std::istream> in, std::string name) {
    // A stack already kScriptDepth deep refuses the new script, and the open ones go on.
    if (sources_.size() >= static_cast<std::size_t>(limits::kScriptDepth)) {
        SayCannotRun(name, "scripts nest at most " + std::to_string(limits::kScriptDepth) + " deep");
        return false;
    }
    // Only the outermost script starts a run: its line count, start tick and stop flag are reset
    // here.
    if (sources_.empty()) {
        runLines_ = 0;
        runStartTick_ = TheGame().ticks;
        stopped_ = false;
    }
    sources_.emplace_back();
    sources_.back().name = std::move(name);
    sources_.back().in = std::move(in);
    // A script's own line (not a plugin's, run while the script runs the game) makes the new script
    // that script's next level, run once the line is done.
    if (running_ && TheGame().console.issuer().empty()) {
        sources_.back().opener = running_;
        // True here only means the script is queued on top of the stack.
        return true;
    }
    return runDownTo(sources_.size() - 1);
}

bool ScriptRunner::runDownTo(std::size_t base) {
    bool ok = true;
    while (sources_.size() > base) {
        Source& top = sources_.back();
        const bool stopping = stopped_ || quitting_();
        // A held top ends this call with true, and resume goes on later; once stopping, holds are
        // ignored so every level down to base is popped.
        if (top.held && !stopping) return true;
        auto line = stopping ? std::nullopt : NextLine(*top.in, top.splitter);
        if (!line) {
            ok = pop();
            continue;
        }
        ++top.number;
        // Hitting either bound only sets stopped_: the next turn sees it and pops each source, and
        // pop reports each as failed.
        if (++runLines_ > limits::kScriptLines || TheGame().ticks - runStartTick_ > limits::kScriptTicks) {
            Say(top.name + ":" + std::to_string(top.number) + ": script stopped: one script run takes at most " +
                std::to_string(limits::kScriptLines) + " lines and " + std::to_string(limits::kScriptTicks) + " ticks");
            stopped_ = true;
            continue;
        }
        runLineOf(sources_.size() - 1, *line);
    }
    return ok;
}

void ScriptRunner::runLineOf(std::size_t index, const InputLine& line) {
    const std::string where = sources_[index].name + ":" + std::to_string(sources_[index].number) + ": ";
    if (auto why = WhyRefused(line)) {
        Say(where + *why);
        sources_[index].ok = false;
        return;
    }
    // The outer line's opener and index are swapped out and restored, so a nested runLineOf during
    // runLine_ leaves them as they were; the source is reached by index because opening a script
    // during runLine_ can move the vector's elements.
    auto outer = std::exchange(running_, Opener{where, line.text});
    const auto outerIndex = std::exchange(runningIndex_, index);
    const bool ok = runLine_(line.text);
    running_ = std::move(outer);
    runningIndex_ = outerIndex;
    if (!ok) {
        SayFailed(where, line.text);
        sources_[index].ok = false;
    }
}

bool ScriptRunner::pop() {
    Source done = std::move(sources_.back());
    sources_.pop_back();
    const bool ok = done.ok && !stopped_;
    // The line that ran it fails with it, where that line was.
    if (!ok && done.opener) {
        SayFailed(done.opener->where, done.opener->text);
        if (!sources_.empty()) sources_.back().ok = false;
    }
    // Written only when the outermost source leaves, so a caller that got true from a held run
    // reads the outcome here.
    if (sources_.empty()) lastRunOk_ = ok;
    return ok;
}

bool ScriptRunner::allowTicks(long ticks) const {
    if (!running_) return true;
    // Say the budget is 1000 ticks and 900 have passed: left is 100, so 100 passes and 150 is
    // refused; past the budget left stays 0.
    const long left = std::max(0L, limits::kScriptTicks - (TheGame().ticks - runStartTick_));
    if (ticks <= left) return true;
    Say("script budget: refused " + std::to_string(ticks) + " ticks: one script run takes at most " +
        std::to_string(limits::kScriptTicks) + " ticks, and " + std::to_string(left) + " are left");
    return false;
}

bool ScriptRunner::holdFor(long ticks) {
    // Outside a script line, or without a hook, the caller runs the ticks itself; zero ticks need
    // no hold.
    if (!holdHook_ || !running_) return false;
    if (ticks > 0) {
        holdHook_(ticks);
        hold();
    }
    return true;
}

void ScriptRunner::hold() {
    // The running line's source is marked, which is not the top when that line has just opened a
    // nested script.
    if (running_) sources_[runningIndex_].held = true;
}

void ScriptRunner::resume() {
    if (!holding()) return;
    sources_.back().held = false;
    // Down to 0, so once the held source finishes the scripts below it go on too.
    runDownTo(0);
}

void ScriptRunner::abandon() {
    while (!sources_.empty()) pop();
}

}  // namespace travenor::host
