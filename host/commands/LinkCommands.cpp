// Console commands that act on the online link between host processes on this machine.
#include <algorithm>

#include "host/Host.h"
#include "host/Limits.h"
#include "host/commands/Commands.h"
#include "host/link/MatchLink.h"
#include "host/console/Arguments.h"
#include "host/console/GameConsole.h"

namespace travenor::host {
namespace {

using namespace limits;

// Link calls this only when args[1] is host or join, so args[1] exists here. The port is checked
// before the already-linked refusal, so a bad port is reported even on a linked game.
Outcome Open(Host& host, const Args& args) {
    const bool hosting = args[1] == "host";
    if (args.size() != 3 && args.size() != 4) return Outcome::WrongArguments;
    auto port = WholeArgument(args[2], "link: PORT", 0, 65535);
    if (!port) return Outcome::Failed;
    if (host.link) return Refuse("link: this game is linked already");
    // Without NAME, the name comes from the role: "Host" when hosting, "Guest" when joining.
    std::string name = args.size() == 4 ? args[3] : (hosting ? "Host" : "Guest");
    const auto at = static_cast<std::uint16_t>(*port);
    std::unique_ptr<MatchLink> made;
    if (hosting) made = HostMatch(at, name);
    else made = JoinMatch(at, name, kLinkJoinSeconds);
    // host.link is set only when a link was made, so a failed open leaves the game unlinked and
    // the command can be tried again.
    if (!made) return Outcome::Failed;
    host.link = std::move(made);
    return Outcome::Done;
}

Outcome Link(Host& host, const Args& args) {
    if (args.size() < 2) return Outcome::WrongArguments;
    const std::string& verb = args[1];
    if (verb == "host" || verb == "join") return Open(host, args);
    if (!host.link) return Refuse("link: this game is not linked; use link host or link join first");
    // Either pointer may be null; the verb checks below decide which one must be present.
    MatchHost* matchHost = host.link->asMatchHost();
    MatchClient* client = host.link->asClient();
    auto done = [](bool ok) { return ok ? Outcome::Done : Outcome::Failed; };
    if (verb == "follow" && args.size() == 3) {
        if (!client) return Refuse("link follow: only a game that joined a match follows it");
        auto seconds = NumberArgument(args[2], "link follow: SECONDS", 0, kLinkWaitSeconds);
        return seconds ? done(client->follow(*seconds)) : Outcome::Failed;
    }
    // A client's players join the match host, and its ticks follow the match host's states.
    const bool hostOnly = verb == "wait" || verb == "pace" || verb == "bot" || verb == "say" || verb == "close";
    if (hostOnly && !matchHost) return Refuse("link " + verb + ": only the match host can do that");
    if (verb == "pace" && args.size() == 3 && (args[2] == "on" || args[2] == "off")) {
        matchHost->setPace(args[2] == "on");
        Say(args[2] == "on" ? "link pace: the match runs in real time, so that the clients keep up"
                            : "link pace: the match runs only when told to (tick, wait)");
        return Outcome::Done;
    }
    if (verb == "wait" && args.size() == 4) {
        auto count = WholeArgument(args[2], "link wait: N", 0, kLinkWaitPlayers);
        // SECONDS is read only after N passed, so a line with two bad words reports only the
        // first.
        auto seconds = count ? NumberArgument(args[3], "link wait: SECONDS", 0, kLinkWaitSeconds) : std::nullopt;
        return seconds ? done(matchHost->waitForPlayers(*count, *seconds)) : Outcome::Failed;
    }
    if (verb == "bot" && args.size() == 3) {
        matchHost->addBot(args[2]);
        return Outcome::Done;
    }
    // Every word from the fourth on is the text, joined with single spaces.
    if (verb == "say" && args.size() >= 4) return done(matchHost->say(args[2], JoinWords(args, 3)));
    if (verb == "close" && args.size() == 2) {
        matchHost->close();
        return Outcome::Done;
    }
    // A known verb with the wrong word count also ends here, so the console answers with the
    // usage.
    return Outcome::WrongArguments;
}

}  // namespace

std::vector<ConsoleCommand> LinkCommands(Host& host) {
    return BindTo(host, {
        {"link",
         "link host PORT [NAME] | link join PORT [NAME] | link wait N SECONDS | link bot NAME | link say NAME TEXT | "
         "link follow SECONDS | link pace on|off | link close",
         "online play between host processes on this machine (PORT 0: any free port)", Link},
    });
}

}  // namespace travenor::host
