// Random values of every awkward kind, all drawn from one seeded generator so that a seed replays
// a run exactly.
#pragma once
#include <cstdint>
#include <random>
#include <string>

#include "travenor/ValueTypes.h"

namespace travenor::validator {

class Chaos {
public:
    explicit Chaos(std::uint64_t seed) : random_(seed) {}

    int below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }  // 0..n-1
    bool chance(int percent) { return below(100) < percent; }
    float anyFloat();                      // ordinary, huge, tiny, zero, infinite or not a number
    float pitchFloat();                    // mostly a place on the pitch, sometimes anyFloat
    Vector anyVector();
    Rotator anyRotator();                  // any int, the extremes included
    float anyFov();                        // from below zero to beyond a full turn, and not-a-number
    Vector2 anyCanvasSize();               // zero, negative, ordinary and huge
    std::string anyNumberText();           // text a number parser must survive
    std::string anyText(std::size_t most); // printable, invalid UTF-8, NUL bytes, quotes, up to most bytes
    std::mt19937_64& engine() { return random_; }

private:
    std::mt19937_64 random_;
};

}  // namespace travenor::validator
