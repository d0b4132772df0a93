// The match link of a build without its network library: the console's link commands say so and
// leave the game unlinked, so nothing else of the link is ever reached.
#include "host/link/MatchLink.h"

#include "host/console/GameConsole.h"

namespace travenor::host {
namespace {

void SayUnavailable() { Say("link: the online link is not part of this build"); }

}  // namespace

std::unique_ptr<MatchHost> HostMatch(std::uint16_t, const std::string&) {
    SayUnavailable();
    return nullptr;
}

std::unique_ptr<MatchClient> JoinMatch(std::uint16_t, const std::string&, double) {
    SayUnavailable();
    return nullptr;
}

}  // namespace travenor::host
