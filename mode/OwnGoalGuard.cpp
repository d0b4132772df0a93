// Keeps each team's ball out of its own net and logs the shot that sent it there.
#include "mode/ShotSpeed.h"
#include "plugin/Korvane.h"
#include "plugin/Log.h"

namespace {
constexpr float kGuardPlane = 5130.0f;  // |Y| that the side of a ball facing its own end may not pass
}

void Korvane::GuardOwnNets() {
    if (gameWrapper->IsInOnlineGame()) return;
    if (!AreBallsValid()) SpawnBalls(true);

    BallWrapper blue(blueBall);
    if (!blue) {
        LogLine("blueBall NULL");
        return;
    }
    float y = blue.GetLocation().y;
    float radius = blue.GetRadius();
    if (y < radius - kGuardPlane) {
        LogLine("bouncing blue");
        BounceBall(blue);
    }

    BallWrapper orange(orangeBall);
    if (!orange) {
        LogLine("orangeBall NULL");
        return;
    }
    y = orange.GetLocation().y;
    radius = orange.GetRadius();
    if (y > kGuardPlane - radius) {
        LogLine("bouncing orange");
        BounceBall(orange);
    }
}

void Korvane::BounceBall(BallWrapper ball) {
    const Vector location = ball.GetLocation();
    const Vector velocity = ball.GetVelocity();
    const float kmh = ShotSpeedKmh(velocity);
    if (location.y > static_cast<float>(shotLineY) && velocity.y > 0) {
        cvarManager->log("shot taken at orange net " + ShotSpeedText(kmh));
    } else if (location.y < static_cast<float>(-shotLineY) && velocity.y < 0) {
        cvarManager->log("shot taken at blue net " + ShotSpeedText(kmh));
    } else {
        return;
    }
    ball.SetVelocity({velocity.x, -velocity.y, velocity.z});
}
