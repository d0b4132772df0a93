// Real-time pacing of game ticks: from the tick it starts at, the game is due one tick per step of
// wall-clock time (times its speed). The paced console, a paced match host and the live window
// each keep one; what to do with ticks owed is theirs to say.
#pragma once
#include <chrono>

namespace travenor::host {

class GameClock {
public:
    using Clock = std::chrono::steady_clock;

    explicit GameClock(long startTick, double speed = 1, Clock::time_point start = Clock::now());

    // Ticks a game at `tick` is behind the wall clock at `now`; negative when it is ahead.
    [[nodiscard]] long owed(long tick, Clock::time_point now = Clock::now()) const;
    [[nodiscard]] Clock::time_point dueAt(long tick) const;
    void sleepUntilDue(long tick) const;

private:
    Clock::time_point start_;
    long startTick_;
    double secondsPerTick_;
};

}  // namespace travenor::host
