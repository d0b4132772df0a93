// The match link of a build without its network library: the console's link commands say so and
// leave the game unlinked, so nothing else of the link is ever reached.
#include "host/link/MatchLink.h"

#include "host/console/GameConsole.h"

namespace travenor::host {
namespace {

bool Unavailable() {
    Say("link: the online link is not part of this build");
    return false;
}

}  // namespace

MatchLink::MatchLink() = default;
MatchLink::~MatchLink() = default;

bool MatchLink::hostMatch(std::uint16_t, const std::string&) { return Unavailable(); }
bool MatchLink::join(std::uint16_t, const std::string&, double) { return Unavailable(); }
bool MatchLink::waitForPlayers(int, double) { return Unavailable(); }
void MatchLink::addBot(const std::string&) { Unavailable(); }
bool MatchLink::say(const std::string&, const std::string&) { return Unavailable(); }
bool MatchLink::follow(double) { return Unavailable(); }
void MatchLink::close() {}
void MatchLink::setPace(bool) {}
int MatchLink::hostIndexOf(std::uintptr_t) const { return -1; }

}  // namespace travenor::host
