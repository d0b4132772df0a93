// Which game ball belongs to which team. Where the local game holds the match, the game's ball
// list decides: first blue, second orange. A client asks the match host instead.
#include "netcode/NetcodeManager.h"
#include "plugin/Korvane.h"
#include "plugin/Log.h"

// Offline, the two balls are taken in list order as blue then orange. If the count is not two and
// spawnIfWrong is set, the game is set to two balls, the balls are reset, and the call runs once
// more with spawnIfWrong false, so it retries at most once. Online, only one "ball_loc" request is
// sent until a reply or ForgetBalls clears ballRequestPending.
void Korvane::SpawnBalls(bool spawnIfWrong) {
    if (gameWrapper->IsInOnlineGame()) {
        if (!ballRequestPending) {
            if (netcode) netcode->SendNewMessage("ball_loc");
            ballRequestPending = true;  // set even when the manager dropped the send
        }
        return;
    }
    ServerWrapper server = gameWrapper->GetCurrentGameState();
    if (!server) {
        LogLine("NULL SERVER");
        return;
    }
    ArrayWrapper<BallWrapper> balls = server.GetGameBalls();
    const int count = balls.Count();
    LogLine("{} balls found, game expects {}", count, server.GetTotalGameBalls());
    if (count == 2) {
        BallWrapper first = balls.Get(0);
        if (!first) {
            LogLine("NULL firstBall, LENGTH 1");
            return;
        }
        // Blue is stored before the second ball is checked, so a null second ball leaves the new
        // blue paired with the old orange.
        blueBall = first.memory_address;
        BallWrapper second = balls.Get(1);
        if (!second) {
            LogLine("NULL secondBall, LENGTH 1");
            return;
        }
        orangeBall = second.memory_address;
        return;
    }
    LogLine("Incorrect number of balls ({})", count);
    if (spawnIfWrong) {
        LogLine("Spawning balls...");
        server.SetTotalGameBalls(2);
        server.ResetBalls();
        SpawnBalls(false);
    }
}

bool Korvane::AreBallsValid() {
    ServerWrapper server = gameWrapper->GetCurrentGameState();
    if (!server) {
        LogLine("NULL sERVER");
        return false;
    }
    ArrayWrapper<BallWrapper> balls = server.GetGameBalls();
    if (balls.Count() != 2) return false;
    bool valid = true;
    for (int i = 0; i < 2; ++i) {
        BallWrapper ball = balls.Get(i);
        if (!ball) {
            LogLine("nuLL ball");
            return false;
        }
        // The loop does not stop at a mismatch, so a null second ball is still caught and logged.
        if (ball.memory_address != blueBall && ball.memory_address != orangeBall) valid = false;
    }
    return valid;
}

// With both addresses at zero, AreBallsValid fails for any non-null ball, and clearing the pending
// flag lets the next SpawnBalls send a fresh request.
void Korvane::ForgetBalls() {
    blueBall = 0;
    orangeBall = 0;
    ballRequestPending = false;
}
