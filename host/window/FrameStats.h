// Figures of the live window over its last few seconds: frames a second, how long a frame takes,
// the share of it spent in the plugins' drawables, and physics steps a second.
#pragma once
#include <cstddef>
#include <deque>
#include <string>

namespace travenor::host {

class FrameStats {
public:
    // One finished frame: when it started and ended, how long its drawables took, and the game's
    // tick count after it (the game catches up to the frame's start).
    void add(double startedAt, double endedAt, double drawableSeconds, long gameTicks);

    double framesPerSecond() const;
    double stepsPerSecond() const;
    double medianFrameSeconds() const;
    double medianDrawableSeconds() const;
    double drawableShare() const;                        // drawable time over frame time, 0 to 1
    std::size_t frames() const { return frames_.size(); }

private:
    struct Frame { double startedAt, endedAt, drawables; long ticks; };
    std::deque<Frame> frames_;
};

}  // namespace travenor::host
