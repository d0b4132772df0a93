// Broken on purpose: once a match has a ball somewhere off the pitch, it draws a line to a
// coordinate that is not finite.
#include <cmath>

#include "travenor/Sdk.h"

class BrokenPlugin : public Travenor::Plugin::TravenorPlugin {
public:
    void onLoad() override {
        gameWrapper->RegisterDrawable([this](CanvasWrapper canvas) {
            ServerWrapper server = gameWrapper->GetCurrentGameState();
            if (!server) return;
            BallWrapper ball = server.GetGameBalls().Get(0);
            if (!ball) return;
            const Vector at = ball.GetLocation();
            canvas.DrawLine({0, 0}, {at.x / (std::fabs(at.y) < 1e5f ? 1.0f : 0.0f), 0});
        });
    }
};
constexpr char kBrokenClass[] = "NonFiniteLine";
#include "validator/broken/BrokenExports.h"
