// Figures of the live window over its last few seconds: frames a second, how long a frame takes,
// the share of it spent in the plugins' drawables, and physics steps a second.
#pragma once
#include <cstddef>
#include <deque>
#include <string>

namespace travenor::host {

class FrameStats {
public:
    // One finished frame: when it ended, how long it took, how much of that the drawables took,
    // and the game's tick count after it.
    void add(double endedAt, double frameSeconds, double drawableSeconds, long gameTicks);

    double framesPerSecond() const;
    double stepsPerSecond() const;
    double medianFrameSeconds() const;
    double medianDrawableSeconds() const;
    double drawableShare() const;                        // drawable time over frame time, 0 to 1
    std::size_t frames() const { return frames_.size(); }

private:
    struct Frame { double endedAt, seconds, drawables; long ticks; };
    std::deque<Frame> frames_;
};

}  // namespace travenor::host
