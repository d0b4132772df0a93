// Any packet a peer might send, read in both directions. What is accepted stays within the link's
// bounds and writes back to a packet that reads as the very same message.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/Limits.h"
#include "host/link/LinkMessage.h"

namespace link = travenor::host::link;
namespace limits = travenor::host::limits;

namespace {

// Aborts rather than asserting, so every check still runs in builds that define NDEBUG.
void Require(bool holds) {
    if (!holds) std::abort();
}

// Only ball states, welcomes and texts are examined; any other alternative passes. Ball states
// need at most kMaxLinkBalls balls, each location, velocity and radius finite and no larger in
// magnitude than kMaxLinkCoordinate, a positive radius and a nonzero id.
void CheckBounds(const link::ToClient& message) {
    if (auto* states = std::get_if<link::BallStates>(&message)) {
        Require(states->balls.size() <= static_cast<std::size_t>(limits::kMaxLinkBalls));
        for (auto& ball : states->balls) {
            for (float v : {ball.location.x, ball.location.y, ball.location.z, ball.velocity.x, ball.velocity.y,
                            ball.velocity.z, ball.radius})
                Require(std::isfinite(v) && std::fabs(v) <= limits::kMaxLinkCoordinate);
            Require(ball.radius > 0 && ball.id != 0);
        }
    } else if (auto* welcome = std::get_if<link::Welcome>(&message)) {
        Require(!welcome->players.empty() && welcome->players.size() <= static_cast<std::size_t>(limits::kMaxLinkPlayers));
    } else if (auto* text = std::get_if<link::Text>(&message)) {
        Require(text->senderId != 0 && text->text.size() <= limits::kMaxLinkTextBytes);
    }
}

// A rejected packet must carry a nonempty error. An accepted one is written, then parsed again,
// and that parse must succeed and write back the same bytes. The raw packet is never compared with
// the written one, only the two writes with each other.
template <typename Parse>
void RoundTrip(std::string_view packet, Parse parse) {
    auto first = parse(packet);
    if (!first.ok()) {
        Require(!first.error().empty());
        return;
    }
    const std::string written = link::Write(first.message());
    auto second = parse(written);
    Require(second.ok());
    Require(link::Write(second.message()) == written);
    // Equal writes alone would not show that the reparse chose the same variant alternative.
    Require(second.message().index() == first.message().index());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view packet(reinterpret_cast<const char*>(data), size);
    // Every packet is read both as bound for the host and as bound for a client; the client parse
    // runs once more for the bound checks.
    RoundTrip(packet, [](std::string_view p) { return link::ParseToHost(p); });
    RoundTrip(packet, [](std::string_view p) { return link::ParseToClient(p); });
    if (auto parsed = link::ParseToClient(packet); parsed.ok()) CheckBounds(parsed.message());
    return 0;
}
