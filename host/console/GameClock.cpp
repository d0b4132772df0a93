/*
 * Maps ticks to wall-clock time along a straight line from a start point. The time per tick is the
 * step length divided by speed; owed turns elapsed time into whole ticks, dueAt does the reverse,
 * and sleepUntilDue blocks until a tick's time.
 */
#include "host/console/GameClock.h"

#include <cmath>
#include <thread>

#include "sim/Game.h"

namespace travenor::host {

GameClock::GameClock(long startTick, double speed, Clock::time_point start)
    : start_(start), startTick_(startTick), secondsPerTick_(sim::Game::kStepSeconds / speed) {}

long GameClock::owed(long tick, Clock::time_point now) const {
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // E.g. with 0.01 s per tick, start tick 100 and 0.055 s elapsed, floor gives 5, so a game at
    // tick 103 owes 2.
    return startTick_ + static_cast<long>(std::floor(elapsed / secondsPerTick_)) - tick;
}

GameClock::Clock::time_point GameClock::dueAt(long tick) const {
    return start_ + std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double>((tick - startTick_) * secondsPerTick_));
}

void GameClock::sleepUntilDue(long tick) const { std::this_thread::sleep_until(dueAt(tick)); }

}  // namespace travenor::host
