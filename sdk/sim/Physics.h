// Ball physics on the pitch. The pitch runs along Y; each end wall has a net opening, the blue
// team's net at the negative end and the orange team's at the positive end.
#pragma once
#include "sim/World.h"

namespace travenor::sim {

struct Pitch {
    static constexpr float kSideWallX = 4096;      // side walls at x = ±4096
    static constexpr float kEndWallY = 5120;       // end walls (goal lines) at y = ±5120
    static constexpr float kCeilingZ = 2044;
    static constexpr float kNetHalfWidth = 893;    // net opening: |x| < 893
    static constexpr float kNetHeight = 643;       //              z < 643
    static constexpr float kNetBackY = 6000;       // back of each net
    static constexpr float kGravity = -650;        // units per second squared
    static constexpr float kRestitution = 0.6f;    // share of the normal speed kept by a bounce
};

enum class Goal { None, BlueNet, OrangeNet };

TRAVENOR_API void StepBall(Ball& ball, float seconds);  // gravity, motion, bounces on every surface
TRAVENOR_API Goal GoalScored(const Ball& ball);         // whole ball past a goal line inside the net

}  // namespace travenor::sim
