// Online, a client's ball list need not stand in the match host's order. The client asks the
// match host where its blue ball is and takes the nearer of its own two balls as blue.
#include <cmath>
#include <string>

#include "mode/LocationReply.h"
#include "netcode/NetcodeManager.h"
#include "plugin/HostExtensions.h"
#include "plugin/Korvane.h"
#include "plugin/Log.h"

namespace {

// Distance in the precision the exchange fixes: differences in float, squares and root in double.
float DistanceTo(Vector target, Vector location) {
    float dx = target.x - location.x, dy = target.y - location.y, dz = target.z - location.z;
    double sum = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy + static_cast<double>(dz) * dz;
    return static_cast<float>(std::sqrt(sum));
}

// A rounded distance as the exchange's line shows it: the shortest digits that give the float back,
// and a whole value in plain notation with ".0" after it ("812.0", "123456790.0"; "1e+20" and "inf"
// stay as they are).
std::string WholeDistanceText(float distance) {
    std::string text = fmt::format("{}", distance);
    if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

void Korvane::OnNetcodeMessage(const std::string& message, PriWrapper sender) {
    LogLine("Got Netcode message: {}", message);

    if (!gameWrapper->IsInOnlineGame()) {  // this game holds the match
        if (message != "ball_loc") {
            LogLine("Got unexpected message {}", message);
            return;
        }
        LogLine("Host got ball request");
        if (!AreBallsValid()) SpawnBalls(true);
        BallWrapper blue(blueBall);
        if (!blue) {
            LogLine("REQ'd BALL NULL!");
            netcode->SendNewMessage("ball_failed");
            return;
        }
        std::optional<std::string> reply = FormatLocationReply(blue.GetLocation());
        if (!reply) {
            LogLine("Blue ball location has no integer form");
            netcode->SendNewMessage("ball_failed");
            return;
        }
        netcode->SendNewMessage(*reply);
        return;
    }

    // Only the match host's answers count; anyone else's text changes nothing.
    if (!IsMatchHostPlayer(*gameWrapper, sender)) return;

    if (message == "ball_failed") {
        LogLine("SERVER SAYS BALL FAILED");
        ballRequestPending = false;
        return;
    }
    std::vector<std::string> fields = SplitReplyFields(message);
    if (fields.size() != 3) {
        LogLine("Got non-conforming ({} splits) message {}", fields.size(), message);
        ballRequestPending = false;
        return;
    }
    float target[3];
    for (int i = 0; i < 3; ++i) {
        ReplyInt read = ParseReplyInt(fields[i]);
        if (read.status == ReplyInt::Status::Invalid) {
            LogLine("Invalid argument converting string to int: {}", "invalid stoi argument");
            ballRequestPending = false;
            return;
        }
        if (read.status == ReplyInt::Status::OutOfRange) {
            LogLine("Out of range converting string to int: {}", "stoi argument out of range");
            ballRequestPending = false;
            return;
        }
        target[i] = static_cast<float>(read.value);
    }
    const Vector point{target[0], target[1], target[2]};

    ServerWrapper server = gameWrapper->GetCurrentGameState();
    if (!server) {
        LogLine("NUlL SERVER");
        ballRequestPending = false;
        return;
    }
    ArrayWrapper<BallWrapper> balls = server.GetGameBalls();
    const int count = balls.Count();
    LogLine("{} balls found, game expects {}", count, server.GetTotalGameBalls());
    if (count != 2) {
        LogLine("Incorrect number of balls ({})", count);
        ballRequestPending = false;
        return;
    }
    BallWrapper first = balls.Get(0);
    if (!first) {
        LogLine("NULL firstBall, LENGTH 1");
        ballRequestPending = false;
        return;
    }
    BallWrapper second = balls.Get(1);
    if (!second) {
        LogLine("NULL secondBall, LENGTH 1");
        ballRequestPending = false;
        return;
    }
    const float d1 = DistanceTo(point, first.GetLocation());
    const float d2 = DistanceTo(point, second.GetLocation());
    LogLine("Ball distances: 1st: {}, 2nd: {}", WholeDistanceText(std::round(d1)), WholeDistanceText(std::round(d2)));
    if (d2 > d1) {
        blueBall = first.memory_address;
        orangeBall = second.memory_address;
    } else {
        blueBall = second.memory_address;
        orangeBall = first.memory_address;
    }
    ballRequestPending = false;
}
