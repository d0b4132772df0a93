/*
 * Keeps about the last three seconds of finished frames and derives every figure from whatever is
 * held. `add` appends a frame and trims the oldest, and the readers compute over the remaining
 * deque on each call. Rates need at least two frames and otherwise report 0.
 */
#include "host/window/FrameStats.h"

#include <algorithm>
#include <vector>

namespace travenor::host {
namespace {

constexpr double kWindowSeconds = 3;

template <typename T, typename Pick>
double Median(const std::deque<T>& frames, Pick pick) {
    if (frames.empty()) return 0;
    std::vector<double> values;
    for (auto& f : frames) values.push_back(pick(f));
    // Only the middle element is placed, not a full sort. With an even count it takes the upper of
    // the two middle values; for 4 frames that is index 2, with no averaging.
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

}  // namespace

void FrameStats::add(double startedAt, double endedAt, double drawableSeconds, long gameTicks) {
    // After appending, frames that ended more than three seconds before this one are dropped, but
    // never below two, so the rates always have an interval to measure.
    frames_.push_back({startedAt, endedAt, drawableSeconds, gameTicks});
    while (frames_.size() > 2 && frames_.front().endedAt < endedAt - kWindowSeconds) frames_.pop_front();
}

double FrameStats::framesPerSecond() const {
    if (frames_.size() < 2) return 0;
    const double span = frames_.back().endedAt - frames_.front().endedAt;
    // Counts intervals, not frames: frames ending at 0, 0.5, 1.0 and 1.5 give 3 / 1.5 = 2 frames a
    // second.
    return span > 0 ? (frames_.size() - 1) / span : 0;
}

double FrameStats::stepsPerSecond() const {
    if (frames_.size() < 2) return 0;
    // Measured between start times, because a frame's tick count is the game caught up to that
    // frame's start.
    const double span = frames_.back().startedAt - frames_.front().startedAt;
    return span > 0 ? (frames_.back().ticks - frames_.front().ticks) / span : 0;
}

double FrameStats::medianFrameSeconds() const { return Median(frames_, [](const Frame& f) { return f.endedAt - f.startedAt; }); }
double FrameStats::medianDrawableSeconds() const { return Median(frames_, [](const Frame& f) { return f.drawables; }); }

double FrameStats::drawableShare() const {
    double total = 0, drawables = 0;
    // A ratio of sums, so long frames weigh more than they would in an average of per-frame
    // shares.
    for (auto& f : frames_) total += f.endedAt - f.startedAt, drawables += f.drawables;
    return total > 0 ? drawables / total : 0;
}

}  // namespace travenor::host
