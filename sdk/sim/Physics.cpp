#include "sim/Physics.h"

#include <climits>
#include <cmath>

namespace travenor::sim {
namespace {

// Adds a turn in rotator units. A rotator wraps every 65536 units, so a turn is taken modulo a full
// circle and a sum outside int range is brought back by whole circles; a non-finite turn is none.
int TurnBy(int angle, float units) {
    if (!std::isfinite(units)) return angle;
    const long long turn = static_cast<long long>(std::fmod(units, 65536.0f));
    long long sum = static_cast<long long>(angle) + turn;
    if (sum > INT_MAX || sum < INT_MIN) sum %= 65536;
    return static_cast<int>(sum);
}

// Keeps p within [low, high] along one axis, turning the velocity back into the box.
void Bounce(float& p, float& v, float low, float high) {
    if (p < low) {
        p = low;
        if (v < 0) v = -v * Pitch::kRestitution;
    } else if (p > high) {
        p = high;
        if (v > 0) v = -v * Pitch::kRestitution;
    }
}

}  // namespace

void StepBall(Ball& ball, float seconds) {
    Vector& p = ball.location;
    Vector& v = ball.velocity;
    const float r = ball.radius;
    v.z += Pitch::kGravity * seconds;
    p.x += v.x * seconds;
    p.y += v.y * seconds;
    p.z += v.z * seconds;

    const bool inMouth = std::fabs(p.x) <= Pitch::kNetHalfWidth - r && p.z <= Pitch::kNetHeight - r;
    const bool inNet = std::fabs(p.y) > Pitch::kEndWallY;
    if (inNet) {
        Bounce(p.x, v.x, -(Pitch::kNetHalfWidth - r), Pitch::kNetHalfWidth - r);
        Bounce(p.z, v.z, r, Pitch::kNetHeight - r);
        Bounce(p.y, v.y, -(Pitch::kNetBackY - r), Pitch::kNetBackY - r);
    } else {
        Bounce(p.x, v.x, -(Pitch::kSideWallX - r), Pitch::kSideWallX - r);
        Bounce(p.z, v.z, r, Pitch::kCeilingZ - r);
        if (!inMouth) Bounce(p.y, v.y, -(Pitch::kEndWallY - r), Pitch::kEndWallY - r);
    }
    if (p.z <= r + 0.01f) {  // rolling: settle on the floor, a little friction
        if (std::fabs(v.z) < 20) v.z = 0;
        v.x *= 0.9995f;
        v.y *= 0.9995f;
    }
    // Roll about the axis across the motion so a wireframe turns with the ball.
    const float unitsPerRadian = 65536.0f / 6.2831853f;
    ball.rotation.pitch = TurnBy(ball.rotation.pitch, -v.y * seconds / r * unitsPerRadian);
    ball.rotation.roll = TurnBy(ball.rotation.roll, v.x * seconds / r * unitsPerRadian);
}

Goal GoalScored(const Ball& ball) {
    const float line = Pitch::kEndWallY + ball.radius;
    if (ball.location.y < -line) return Goal::BlueNet;
    if (ball.location.y > line) return Goal::OrangeNet;
    return Goal::None;
}

}  // namespace travenor::sim
