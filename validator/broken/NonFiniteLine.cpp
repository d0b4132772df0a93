// Broken on purpose: once a match has any ball somewhere off the pitch, it draws a line to a
// coordinate that is not finite.
#include <cmath>

#include "travenor/Sdk.h"

class BrokenPlugin : public Travenor::Plugin::TravenorPlugin {
public:
    void onLoad() override {
        gameWrapper->RegisterDrawable([this](CanvasWrapper canvas) {
            ServerWrapper server = gameWrapper->GetCurrentGameState();
            if (!server) return;
            ArrayWrapper<BallWrapper> balls = server.GetGameBalls();
            for (int i = 0; i < balls.Count(); ++i) {
                BallWrapper ball = balls.Get(i);
                if (!ball) continue;
                const Vector at = ball.GetLocation();
                if (std::fabs(at.y) >= 1e5f) canvas.DrawLine({0, 0}, {at.x / 0.0f, 0});
            }
        });
    }
};
constexpr char kBrokenClass[] = "NonFiniteLine";
#include "validator/broken/BrokenExports.h"
