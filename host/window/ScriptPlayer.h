// A console script played live: every line runs as it would from a file, except that "wait" and
// "tick" take their time on the game clock instead of running the game ahead at once.
#pragma once
#include <deque>
#include <functional>
#include <istream>
#include <string>

#include "host/Host.h"

namespace travenor::host {

class ScriptPlayer {
public:
    void add(std::istream& lines);
    bool finished() const { return lines_.empty(); }
    long resumesAt() const { return resumeAt_; }         // the game tick a waiting script goes on at
    // Runs lines until one makes the script wait, the script ends or the host is asked to quit.
    // While holdForFrames answers true (a screenshot or typing under way), the next line waits for
    // the frames that finish it.
    void play(Host& host, long gameTicks, const std::function<bool()>& holdForFrames);

private:
    std::deque<std::string> lines_;
    long resumeAt_ = 0;                                  // the game tick the script waits for
};

}  // namespace travenor::host
