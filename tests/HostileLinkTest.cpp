// The link under peers that lie, flood, vanish or send noise, on loopback: the match host stays up,
// says one line about the peer at fault, keeps every other player, and goes on taking joins. A
// joined game leaves a match host that lies, and says why.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <iostream>
#include <random>
#include <sstream>
#include <thread>

#include "host/Limits.h"
#include "host/link/MatchLink.h"
#include "host/link/LinkMessage.h"
#include "sim/Game.h"
#include "tests/support/ConsoleLines.h"
#include "tests/support/HostProgram.h"
#include "tests/support/LinkTestPeer.h"
#include "tests/support/TemporaryFolder.h"

using testing_support::Loopback;
using testing_support::SendPacket;
using testing_support::TestPeer;
using namespace travenor::host::limits;
namespace wire = travenor::host::link;
using Clock = std::chrono::steady_clock;

namespace {

// Wall time since then, in seconds, for deadlines and for join times.
double SecondsSince(Clock::time_point then) { return std::chrono::duration<double>(Clock::now() - then).count(); }

class HostileLink : public testing::Test {
protected:
    // Each test starts from a reset game with a match host on port 0, whose real port comes from
    // port(); the mark keeps console checks to this test's own lines.
    void SetUp() override {
        travenor::sim::ResetGame();
        link = travenor::host::HostMatch(0, "Hosting");
        ASSERT_TRUE(link);
        mark = testing_support::ConsoleMark();
    }
    // The test peers are destroyed before the match host.
    void TearDown() override {
        peers.clear();
        link.reset();
    }

    // Only opens the connection; the peer has said no HELLO yet, so it holds no player.
    TestPeer& connect() {
        peers.push_back(std::make_unique<TestPeer>(link->port()));
        return *peers.back();
    }

    // Services the match host and every test peer until the condition holds or the time is up.
    bool until(const std::function<bool()>& done, double seconds = 5) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            // Gives up at the deadline with false for the caller to assert on; the condition is
            // checked before each pass, so one that already holds costs no service.
            if (Clock::now() > deadline) return false;
            link->service(2);
            for (auto& peer : peers) peer->pump();
        }
        return true;
    }
    // The condition never holds, so this only keeps everything serviced for the given time, and
    // its false result is dropped.
    void settle(double seconds) { until([] { return false; }, seconds); }

    // Connects, says HELLO with the name and waits for a welcome; an id of 0 from welcomedAs means
    // none came.
    TestPeer& joined(const std::string& name) {
        TestPeer& peer = connect();
        EXPECT_TRUE(until([&] { return peer.connected; }));
        peer.send("HELLO " + name);
        EXPECT_TRUE(until([&] { return peer.welcomedAs() != 0; })) << name << " was not welcomed";
        return peer;
    }

    bool inGame(std::uint32_t id) const {
        auto& players = travenor::sim::CurrentGame().players;
        // Ids are unsigned on the wire and int in the game, hence the cast.
        return std::any_of(players.begin(), players.end(), [&](auto& p) { return p->id == static_cast<int>(id); });
    }
    std::size_t linesWith(const std::string& text) const {
        auto lines = testing_support::ConsoleLinesSince(mark);
        return std::count_if(lines.begin(), lines.end(), [&](auto& l) { return l.find(text) != std::string::npos; });
    }

    std::unique_ptr<travenor::host::MatchHost> link;
    std::vector<std::unique_ptr<TestPeer>> peers;
    std::size_t mark = 0;
};

// A case's description as its test name.
template <typename Case>
std::string NameOf(const testing::TestParamInfo<Case>& info) {
    std::string name;
    // Each character other than a letter or digit becomes an underscore, so "empty packet" names
    // its test empty_packet.
    for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

struct Garbage {
    const char* what;
    bool helloFirst;
    std::string packet;
};

class PeerSendingGarbage : public HostileLink, public testing::WithParamInterface<Garbage> {};

TEST_P(PeerSendingGarbage, IsDroppedWithOneLineAndTheOthersPlayOn) {
    TestPeer& regular = joined("Regular");
    // With helloFirst the hostile peer joins first and so has a player to lose; otherwise it only
    // connects.
    TestPeer& hostile = GetParam().helloFirst ? joined("Hostile") : connect();
    ASSERT_TRUE(until([&] { return hostile.connected; }));
    // 0 when the peer never said HELLO; then there is no player to check below.
    const std::uint32_t hostileId = hostile.welcomedAs();
    hostile.send(GetParam().packet);
    ASSERT_TRUE(until([&] { return hostile.disconnected; })) << GetParam().what;
    // A short settle lets a second log line or a late LEFT arrive before anything is counted.
    settle(0.1);

    // Exactly one line, naming the peer at its loopback address.
    EXPECT_EQ(linesWith("link: dropped the peer at 127.0.0.1:"), 1u);
    EXPECT_FALSE(regular.disconnected);
    EXPECT_TRUE(inGame(regular.welcomedAs()));
    // joinedPlayers counts joined peers only, here the regular one; the game's two players are the
    // match host and that peer.
    EXPECT_EQ(link->joinedPlayers(), 1);
    EXPECT_EQ(travenor::sim::CurrentGame().players.size(), 2u);
    if (hostileId) {
        EXPECT_FALSE(inGame(hostileId));
        // The regular peer hears of the hostile player's leaving exactly once.
        EXPECT_EQ(regular.count("LEFT " + std::to_string(hostileId)), 1u);
    }
    joined("After");  // and joins still work
}

// The noise case gives the string's length explicitly, so its zero byte stays inside instead of
// ending the string there.
INSTANTIATE_TEST_SUITE_P(
    Link, PeerSendingGarbage,
    testing::Values(Garbage{"empty packet", false, ""},
                    Garbage{"noise", false, std::string("\x01\xff\x00\x7fHELLO", 9)},
                    Garbage{"a message for joined games", false, "WELCOME 2 1 2 Me"},
                    Garbage{"text before hello", false, "TEXT [Korvane]ball_loc"},
                    Garbage{"hello with a lying name", false, "HELLO a b c"},
                    Garbage{"hello twice", true, "HELLO Again"},
                    Garbage{"unknown kind after hello", true, "TICK 1 7 1 2 3 4 5 6 0 0 0 92.75"}),
    NameOf<Garbage>);

TEST_F(HostileLink, PlayerWhoLeavesOrVanishesIsRemovedFromEveryGame) {
    TestPeer& stays = joined("Stays");
    TestPeer& leaves = joined("Leaves");
    // This peer is held only through peers, so erasing it below destroys it without leaving.
    auto vanishing = std::make_unique<TestPeer>(link->port());
    peers.push_back(std::move(vanishing));
    TestPeer& vanishes = *peers.back();
    ASSERT_TRUE(until([&] { return vanishes.connected; }));
    vanishes.send("HELLO Vanishes");
    ASSERT_TRUE(until([&] { return vanishes.welcomedAs() != 0; }));
    const auto leavesId = leaves.welcomedAs(), vanishesId = vanishes.welcomedAs();
    EXPECT_TRUE(inGame(leavesId));

    // An orderly leave, where the other peer will vanish without a word.
    leaves.leave();
    ASSERT_TRUE(until([&] { return !inGame(leavesId); }));
    EXPECT_TRUE(until([&] { return stays.count("LEFT " + std::to_string(leavesId)) == 1; }));
    // The match host's console names the player who left exactly once.
    EXPECT_EQ(linesWith("Player Leaves left"), 1u);

    // Gone without a word: noticed within the link's peer timeout, not the library's half minute.
    // ENet 1.3.13 (the Windows build's) weighs that timeout only when its doubling resend interval
    // comes round, which here is near three silences after the peer went.
#if defined(_WIN32)
    constexpr double kNoticedWithin = 4 * kLinkSilenceSeconds;
#else
    constexpr double kNoticedWithin = 2 * kLinkSilenceSeconds + 2;
#endif
    // Destroying the TestPeer sends nothing, so the match host learns of it only from its silence.
    peers.erase(std::find_if(peers.begin(), peers.end(), [&](auto& p) { return p.get() == &vanishes; }));
    ASSERT_TRUE(until([&] { return !inGame(vanishesId); }, kNoticedWithin));
    EXPECT_TRUE(until([&] { return stays.count("LEFT " + std::to_string(vanishesId)) == 1; }));
    EXPECT_EQ(link->joinedPlayers(), 1);
    EXPECT_EQ(travenor::sim::CurrentGame().players.size(), 2u);
}

TEST_F(HostileLink, HalfOpenConnectionFloodDoesNotLockOutJoins) {
    // Each attempt sends a connection request and never answers the match host's reply.
    for (int wave = 0; wave < 3; ++wave) {
        // Each wave is a client host with room for 100 connections, all requested at once.
        ENetHost* flood = enet_host_create(nullptr, 100, 1, 0, 0);
        const ENetAddress address = Loopback(link->port());
        for (int i = 0; i < 100; ++i) ASSERT_NE(enet_host_connect(flood, &address, 1, 0), nullptr);
        enet_host_flush(flood);
        // Destroying the host right after its requests go out leaves every one of them half open
        // at the match host.
        enet_host_destroy(flood);
        // One pass of the match host takes in the wave before the next wave comes.
        link->service(0);
    }
    const auto started = Clock::now();
    TestPeer& late = joined("Late");
    EXPECT_NE(late.welcomedAs(), 0u);
    // The late join completes in under five seconds after 300 half-open attempts.
    EXPECT_LT(SecondsSince(started), 5.0);
    EXPECT_EQ(link->joinedPlayers(), 1);
}

// One process (this test) keeps connections open that never say HELLO, and reopens each one the
// moment it learns it was dropped. Honest games, each a host program of its own, still join one
// after another, each within a few seconds.
struct Squatting {
    const char* what;
    std::size_t connections;
    bool noticesDropsFast;  // its own timeouts cut short: a silent drop is known within a third of a second
};

class SquattedLink : public HostileLink, public testing::WithParamInterface<Squatting> {};

TEST_P(SquattedLink, HonestGamesStillJoinWithinSeconds) {
    const Squatting& squatting = GetParam();
    constexpr int kHonest = 4;
    // Twice as many peer slots as the connections it means to hold.
    ENetHost* squatter = enet_host_create(nullptr, 2 * squatting.connections, 1, 0, 0);
    ASSERT_NE(squatter, nullptr);
    const ENetAddress address = Loopback(link->port());
    // Starts below zero so the first opens bring it to zero: with 8 connections it is -8, then 0
    // after the loop, and from there it counts only reopens.
    long reopened = -static_cast<long>(squatting.connections);
    auto open = [&] {
        ENetPeer* peer = enet_host_connect(squatter, &address, 1, 0);
        // When enet_host_connect finds no free peer slot, the open is skipped and not counted.
        if (!peer) return;
        ++reopened;
        if (squatting.noticesDropsFast) {
            enet_peer_ping_interval(peer, 50);
            // With a ping every 50 ms and these ENet timeouts, a peer that stops answering is
            // given up after at most 300 ms, the third of a second the field names.
            enet_peer_timeout(peer, 1, 100, 300);
        }
    };
    for (std::size_t i = 0; i < squatting.connections; ++i) open();
    auto squat = [&] {
        ENetEvent event;
        while (enet_host_service(squatter, &event, 0) > 0) {
            // ENet leaves each received packet to the receiver, so the squatter destroys them
            // unread.
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            // A drop, by the match host or by timeout, is answered at once with a new connection.
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) open();
        }
    };
    auto held = [&] {  // as the squatter sees it: a connection dropped without a word still counts
        return std::count_if(squatter->peers, squatter->peers + squatter->peerCount,
                             [](const ENetPeer& p) { return p.state == ENET_PEER_STATE_CONNECTED; });
    };
    // Unlike until, this services only the match host and the squatter; the honest games run as
    // programs of their own.
    auto serve = [&](double seconds, const std::function<bool()>& done) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && Clock::now() < deadline) {
            link->service(1);
            squat();
        }
    };
    serve(kLinkHelloSeconds + 0.5, [] { return false; });  // every slot taken, past the HELLO deadline
    // The squatter holds every connection it asked for, or every one of the match host's peer
    // slots when it asked for more.
    ASSERT_GE(static_cast<std::size_t>(held()), std::min(squatting.connections, kMaxLinkPeers));

    testing_support::TemporaryFolder folder("link-squatted");
    std::vector<std::unique_ptr<testing_support::RunningHost>> honest;
    std::vector<double> joinSeconds;
    std::ostringstream report;
    report << squatting.what << ": ";
    for (int i = 0; i < kHonest; ++i) {
        const auto script = folder / ("join" + std::to_string(i) + ".cfg");
        // Each honest game's script joins as Honest and its number, then follows the match.
        std::ofstream(script) << "link join " << link->port() << " Honest" << i << "\nlink follow 60\n";
        report << (i ? ", " : "") << held() << " held";
        const auto started = Clock::now();
        honest.push_back(std::make_unique<testing_support::RunningHost>(std::vector<std::string>{
            "--folder", folder.path().generic_string(), "--script", script.generic_string()}));
        ASSERT_TRUE(honest.back()->started());
        // Waits for the i-th honest game to count as joined, at most kLinkJoinSeconds plus five,
        // so the games join one after another.
        serve(kLinkJoinSeconds + 5, [&] { return link->joinedPlayers() == i + 1; });
        // The measured time includes starting the host program.
        joinSeconds.push_back(SecondsSince(started));
        report << " -> joined in " << joinSeconds.back() << " s";
    }
    // The report, printed and recorded as a test property, gives how many connections were held
    // before each join and how long each join took.
    report << " (" << reopened << " reopened)";
    std::cout << report.str() << std::endl;
    RecordProperty("joins", report.str());

    // Closing the match host ends the match, so each honest game's follow ends and its output can
    // be collected.
    link->close();
    for (int i = 0; i < kHonest; ++i) {
        std::string output;
        (void)honest[i]->finish(output);
        EXPECT_NE(output.find("Joined the match"), std::string::npos) << "honest game " << i << ":\n" << output;
        // Each join's time is checked only after all of them ran, so the report covers every join
        // even when one is slow.
        EXPECT_LT(joinSeconds[i], 5.0) << report.str();
    }
    // Exactly the honest games joined; no squatted connection became a player.
    EXPECT_EQ(linesWith(" joined as player "), static_cast<std::size_t>(kHonest));
    enet_host_destroy(squatter);
}

INSTANTIATE_TEST_SUITE_P(Link, SquattedLink,
                         testing::Values(Squatting{"as many as the slots", kMaxLinkPeers, false},
                                         Squatting{"twice the slots", 2 * kMaxLinkPeers, false},
                                         Squatting{"twice the slots noticing drops fast", 2 * kMaxLinkPeers, true}),
                         NameOf<Squatting>);

TEST_F(HostileLink, JoinFloodFillsTheMatchAndNoMore) {
    std::vector<TestPeer*> crowd;
    for (int i = 0; i < 20; ++i) crowd.push_back(&connect());
    // All twenty connect before any says HELLO, so the HELLOs reach the match host close together.
    ASSERT_TRUE(until([&] { return std::all_of(crowd.begin(), crowd.end(), [](auto* p) { return p->connected; }); }));
    for (std::size_t i = 0; i < crowd.size(); ++i) crowd[i]->send("HELLO Crowd" + std::to_string(i));
    ASSERT_TRUE(until([&] {
        return std::all_of(crowd.begin(), crowd.end(), [](auto* p) { return p->welcomedAs() || p->count("FULL"); });
    }));
    const auto welcomed = std::count_if(crowd.begin(), crowd.end(), [](auto* p) { return p->welcomedAs() != 0; });
    EXPECT_EQ(welcomed, kMaxLinkPlayers - 1);  // the match host is a player too
    EXPECT_EQ(travenor::sim::CurrentGame().players.size(), static_cast<std::size_t>(kMaxLinkPlayers));
    // Each peer turned away has its own "the match is full" line.
    EXPECT_EQ(linesWith("the match is full"), crowd.size() - welcomed);
    // Each one welcomed hears about the later ones only: the announcements stay within a match's size.
    for (auto* peer : crowd) EXPECT_LT(peer->count("PLAYER "), static_cast<std::size_t>(kMaxLinkPlayers));
    // After a pause, each peer told FULL has been disconnected rather than left holding a
    // connection.
    settle(0.2);
    for (auto* peer : crowd) EXPECT_TRUE(peer->welcomedAs() || peer->disconnected);
}

struct TextFlood {
    const char* what;
    int bursts;             // separated by a pause long enough to win the whole allowance back
    int textsPerBurst;
    double textsPerSecond;  // 0: all at once
};

class TextFlooding : public HostileLink, public testing::WithParamInterface<TextFlood> {};

TEST_P(TextFlooding, IsBoundedPerPeerWithOneLinePerBurst) {
    const TextFlood& flood = GetParam();
    TestPeer& flooder = joined("Flooder");
    TestPeer& listener = joined("Listener");
    // Long enough to win the whole burst allowance back from empty at kLinkTextsPerSecond, plus
    // 0.3 s.
    const double pause = kLinkTextBurst / kLinkTextsPerSecond + 0.3;
    const auto started = Clock::now();
    for (int burst = 0; burst < flood.bursts; ++burst) {
        if (burst > 0) settle(pause);
        const auto burstStart = Clock::now();
        for (int i = 0; i < flood.textsPerBurst; ++i) {
            // The i-th text waits until i / textsPerSecond seconds into the burst: at 100 per
            // second the text with i = 50 goes out at half a second.
            if (flood.textsPerSecond > 0)
                until([&] { return SecondsSince(burstStart) >= i / flood.textsPerSecond; }, 10);
            flooder.send("TEXT [Korvane]ball_loc");
        }
        settle(0.3);
    }
    const double seconds = SecondsSince(started);
    const auto relayed = listener.count("TEXT ");
    EXPECT_GE(relayed, static_cast<std::size_t>(kLinkTextBurst));
    // At most the starting burst plus what the rate grants over the whole time, with one more to
    // spare.
    EXPECT_LE(relayed, static_cast<std::size_t>(kLinkTextBurst + kLinkTextsPerSecond * seconds + 1));
    // One line per burst, not per refused text; each pause wins the allowance back, so the next
    // burst gets its own line.
    EXPECT_EQ(linesWith("sends texts too fast"), static_cast<std::size_t>(flood.bursts));
    // Too many texts are refused, but the flooder keeps its connection.
    EXPECT_FALSE(flooder.disconnected);
    EXPECT_EQ(link->joinedPlayers(), 2);
}

INSTANTIATE_TEST_SUITE_P(Link, TextFlooding,
                         testing::Values(TextFlood{"all at once", 1, 400, 0},
                                         TextFlood{"two bursts", 2, 200, 0},
                                         TextFlood{"a steady stream above the rate", 1, 200, 100}),
                         NameOf<TextFlood>);

// Texts keep arriving while a player leaves: the relay to the one leaving fails, and what it would
// have carried is released (the sanitized run's leak check sees any that is not).
TEST_F(HostileLink, TextsToAPlayerWhoIsLeavingAreReleased) {
    TestPeer& talker = joined("Talker");
    TestPeer& listener = joined("Listener");
    for (int round = 0; round < 5; ++round) {
        TestPeer& leaver = joined("Leaver" + std::to_string(round));
        const auto id = leaver.welcomedAs();
        leaver.leave();
        talker.send("TEXT [Korvane]ball_loc");
        link->service(0);  // the leave and the text in one pass
        // Each round waits until the leaver is out of the game and announced before the next round
        // starts.
        ASSERT_TRUE(until([&] { return !inGame(id) && listener.count("LEFT " + std::to_string(id)) == 1; }));
    }
    // Every one of the five texts still reaches the listener.
    ASSERT_TRUE(until([&] { return listener.count("TEXT ") == 5; }));
    EXPECT_EQ(link->joinedPlayers(), 2);
}

// A player who leaves while the match host waits for every confirmation of the end is announced
// to those still there.
TEST_F(HostileLink, PlayerWhoLeavesDuringCloseIsAnnouncedToTheOthers) {
    TestPeer& stays = joined("Stays");
    TestPeer& leaves = joined("Leaves");
    const auto leavesId = leaves.welcomedAs();
    // close waits for the confirmations, so it runs on its own thread while this loop pumps the
    // two peers.
    std::thread closing([&] { link->close(); });
    std::optional<Clock::time_point> left;
    bool confirmed = false;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!stays.disconnected && Clock::now() < deadline) {
        stays.pump();
        leaves.pump();
        // The leaver leaves as soon as it hears END, so its leaving falls inside the wait.
        if (leaves.count("END") && !left) {
            leaves.leave();  // without BYE
            left = Clock::now();
        }
        // The one who stays confirms once it heard who left, or gives up on hearing it.
        if (left && !confirmed && (stays.count("LEFT ") || SecondsSince(*left) > 1)) {
            stays.send("BYE");
            confirmed = true;
        }
        // A short sleep keeps the loop from spinning between pumps.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // close has returned before anything is checked.
    closing.join();
    EXPECT_TRUE(left);
    // The one who stays heard about the leaver exactly once.
    EXPECT_EQ(stays.count("LEFT " + std::to_string(leavesId)), 1u);
    // The player who left is not reported as failing to confirm.
    EXPECT_EQ(linesWith("did not confirm the end"), 0u);
}

TEST_F(HostileLink, NoiseAndOversizedPacketsLeaveTheMatchAlone) {
    TestPeer& regular = joined("Regular");
    // A plain datagram socket, through ENet's own portable socket calls.
    const ENetSocket udp = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ASSERT_NE(udp, ENET_SOCKET_NULL);
    const ENetAddress to = Loopback(link->port());
    // A fresh seed each run; every check prints it so that a failing run can be repeated.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::string datagram;
    for (int i = 0; i < 3000; ++i) {
        // Between 1 and 1400 random bytes.
        datagram.resize(1 + random() % 1400);
        for (char& c : datagram) c = static_cast<char>(random());
        if (i % 2) datagram[0] = datagram[1] = 0;  // as if sent by the first peer slot, so the commands get read
        ENetBuffer buffer;  // its fields come in another order on Windows
        buffer.data = datagram.data();
        buffer.dataLength = datagram.size();
        enet_socket_send(udp, &to, &buffer, 1);
        // Every hundred sends the match host takes in what has arrived, so the noise is read while
        // it is still coming.
        if (i % 100 == 0) link->service(0);
    }
    enet_socket_destroy(udp);
    // A joined peer sends a packet of twice kMaxLinkPacketBytes; the checks below require it to
    // stay in the game.
    regular.send(std::string(kMaxLinkPacketBytes * 2, 'x'));
    settle(0.3);

    EXPECT_TRUE(inGame(regular.welcomedAs())) << "seed " << seed;
    EXPECT_EQ(link->joinedPlayers(), 1) << "seed " << seed;
    joined("After");
    EXPECT_EQ(link->joinedPlayers(), 2) << "seed " << seed;
}

// ---- A joined game against a match host that lies.

// A match host of the test's own: welcomes the one peer that says HELLO, sends it the script, then
// waits for its BYE or drops it without a word.
struct ScriptedMatchHost {
    // Destroyed in the destructor only after the thread has ended, since run services it.
    ENetHost* host;
    // The port the system chose, read back after binding to port 0.
    std::uint16_t port = 0;
    std::vector<std::string> script;
    bool endWithoutGoodbye = false;
    bool gotBye = false;
    // Started last in the constructor, once host and port are set, because run uses host.
    std::thread thread;

    ScriptedMatchHost(std::vector<std::string> lines, bool dropAtEnd)
        : script(std::move(lines)), endWithoutGoodbye(dropAtEnd) {
        const ENetAddress address = Loopback(0);
        // Two peer slots, room for the one joining game.
        host = enet_host_create(&address, 2, 1, 0, 0);
        ENetAddress bound{};
        enet_socket_get_address(host->socket, &bound);
        port = bound.port;
        thread = std::thread([this] { run(); });
    }
    ~ScriptedMatchHost() {
        // The thread must end before the host it services is destroyed.
        finish();
        enet_host_destroy(host);
    }
    void finish() {
        // gotBye is read only after this join returns, which makes the thread's write to it
        // visible.
        if (thread.joinable()) thread.join();
    }

    void run() {
        // run ends on a disconnect or after ten seconds, whichever comes first.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        ENetPeer* client = nullptr;
        bool scripted = false;
        ENetEvent event;
        while (Clock::now() < deadline) {
            if (enet_host_service(host, &event, 5) <= 0) continue;
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) return;
            if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
            const std::string message(reinterpret_cast<char*>(event.packet->data), event.packet->dataLength);
            enet_packet_destroy(event.packet);
            // The peer of the latest message, so BYE is answered on the connection that sent it.
            client = event.peer;
            // rfind at position 0 is a prefix test; the script is sent once, on the first HELLO.
            if (message.rfind("HELLO ", 0) == 0 && !scripted) {
                scripted = true;
                for (auto& line : script) SendPacket(client, line);
                if (endWithoutGoodbye) {
                    enet_host_flush(host);
                    // The flush sends the script first, and the disconnect then waits for queued
                    // packets, so the script arrives before the drop.
                    enet_peer_disconnect_later(client, 0);
                }
                enet_host_flush(host);
            } else if (message == "BYE") {
                gotBye = true;
                // BYE is answered with an orderly disconnect, whose DISCONNECT event then ends
                // run.
                enet_peer_disconnect(client, 0);
            }
        }
    }
};

class JoinedGame : public testing::Test {
protected:
    void SetUp() override {
        travenor::sim::ResetGame();
        mark = testing_support::ConsoleMark();
    }
    void TearDown() override { link.reset(); }

    std::vector<std::string> lines() const { return testing_support::ConsoleLinesSince(mark); }
    bool said(const std::string& text) const {
        auto all = lines();
        return std::any_of(all.begin(), all.end(), [&](auto& l) { return l.find(text) != std::string::npos; });
    }
    static bool inGame(int id) {
        auto& players = travenor::sim::CurrentGame().players;
        return std::any_of(players.begin(), players.end(), [&](auto& p) { return p->id == id; });
    }

    bool join(std::uint16_t port) {
        // Joins as Visitor; false when JoinMatch gave no link.
        link = travenor::host::JoinMatch(port, "Visitor", 5);
        return link != nullptr;
    }

    std::unique_ptr<travenor::host::MatchClient> link;
    std::size_t mark = 0;
};

// Names players 1, 2 and 3, whose ids the tests check: Hosting, Visitor and Other.
const char* kWelcome = "WELCOME 2 3 1 Hosting 2 Visitor 3 Other";

TEST_F(JoinedGame, ConfirmsTheEndAndForgetsPlayersWhoLeft) {
    // The TICK sets one ball, LEFT 3 removes Other, and END ends the match.
    ScriptedMatchHost matchHost({kWelcome, "MATCH 24", "TICK 1 77 10 20 92.75 0 0 0 0 0 0 92.75", "LEFT 3", "END"}, false);
    ASSERT_TRUE(join(matchHost.port));
    // follow returns true because the match ended with END.
    EXPECT_TRUE(link->follow(5));
    EXPECT_TRUE(said("The match host ended the match"));
    EXPECT_TRUE(said("Player Other left"));
    EXPECT_TRUE(inGame(1));
    EXPECT_FALSE(inGame(3));
    link.reset();
    matchHost.finish();
    // The joined game answered END with BYE.
    EXPECT_TRUE(matchHost.gotBye);
}

// A match host that lets every connection go as busy: the joining game asks again until its time is
// up, then says the match host is busy, not that there is none.
TEST_F(JoinedGame, SaysTheMatchHostIsBusyWhenNoPlaceComesFree) {
    const ENetAddress address = Loopback(0);
    // Four peer slots on a loopback port the system picks.
    ENetHost* busyHost = enet_host_create(&address, 4, 1, 0, 0);
    ASSERT_NE(busyHost, nullptr);
    ENetAddress bound{};
    enet_socket_get_address(busyHost->socket, &bound);
    std::atomic<bool> done = false;
    std::atomic<int> turnedAway = 0;
    std::thread serving([&] {
        ENetEvent event;
        while (!done)
            if (enet_host_service(busyHost, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) {
                // Each connection is dropped at once, carrying Busy as the disconnect data.
                enet_peer_disconnect_now(event.peer, static_cast<enet_uint32>(wire::Farewell::Busy));
                ++turnedAway;
            }
    });
    // Only 1.5 s to keep asking, after which JoinMatch gives nullptr.
    link = travenor::host::JoinMatch(bound.port, "Visitor", 1.5);
    // done is set only after JoinMatch returned, so every attempt it made was turned away.
    done = true;
    serving.join();
    enet_host_destroy(busyHost);
    EXPECT_EQ(link, nullptr);
    EXPECT_TRUE(said("link join: the match host at 127.0.0.1:" + std::to_string(bound.port) + " is busy"));
    EXPECT_FALSE(said("no match host"));
    // More than one turning away shows the joining game asked again.
    EXPECT_GT(turnedAway, 1) << "asked only once";
}

TEST_F(JoinedGame, SaysTheLinkDroppedWhenTheMatchHostGoesWithoutEnding) {
    // The match host drops the link after MATCH and never sends END.
    ScriptedMatchHost matchHost({kWelcome, "MATCH 24"}, true);
    ASSERT_TRUE(join(matchHost.port));
    EXPECT_FALSE(link->follow(5));
    EXPECT_TRUE(said("link follow: the link to the match host dropped before the match ended"));
    EXPECT_FALSE(said("The match host ended the match"));
}

struct Lie {
    const char* what;
    std::vector<std::string> script;
};

class MatchHostLying : public JoinedGame, public testing::WithParamInterface<Lie> {};

TEST_P(MatchHostLying, IsLeftWithOneLineAndTheGameKeepsItsState) {
    // Every case shares this honest start, giving players 1, 2 and 3 and one ball at x 10; then
    // comes the lie, then an END the game must never reach.
    std::vector<std::string> script = {kWelcome, "MATCH 24", "TICK 1 77 10 20 92.75 0 0 0 0 0 0 92.75"};
    script.insert(script.end(), GetParam().script.begin(), GetParam().script.end());
    script.push_back("END");
    ScriptedMatchHost matchHost(script, false);
    ASSERT_TRUE(join(matchHost.port));
    // follow returns false because the game left on the lie.
    EXPECT_FALSE(link->follow(5));
    auto all = lines();
    // Exactly one line says the game left.
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](auto& l) { return l.find("left the match") != std::string::npos; }), 1)
        << GetParam().what;
    EXPECT_TRUE(said("dropped before the match ended"));
    // What the game held before the lie is still there: players and the ball as last told.
    auto& game = travenor::sim::CurrentGame();
    EXPECT_TRUE(inGame(1) && inGame(2) && inGame(3));
    ASSERT_TRUE(game.server);
    ASSERT_EQ(game.server->balls.size(), 1u);
    // The ball's x is still 10, as the honest TICK set it, so nothing of the lie was applied.
    EXPECT_EQ(game.server->balls[0]->location.x, 10.0f);
}

// Builds PLAYER lines with ids from 10 up, named Extra0, Extra1 and so on.
std::vector<std::string> Announcements(int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back("PLAYER " + std::to_string(10 + i) + " Extra" + std::to_string(i));
    return out;
}

// Six announcements added to the three players of the welcome make nine. The noise case gives its
// length explicitly so the string keeps its leading zero byte.
INSTANTIATE_TEST_SUITE_P(
    Link, MatchHostLying,
    testing::Values(Lie{"ball count larger than the balls", {"TICK 3 77 10 20 92.75 0 0 0 0 0 0 92.75"}},
                    Lie{"absurd ball count", {"TICK 4000000000"}},
                    Lie{"non-finite ball", {"TICK 1 77 nan 20 92.75 0 0 0 0 0 0 92.75"}},
                    Lie{"second welcome", {kWelcome}},
                    Lie{"more players than a match holds", Announcements(6)},
                    Lie{"text from no one", {"TEXT 0 [Korvane]1,2,3"}},
                    Lie{"noise", {std::string("\0\xff\xfe", 3)}}),
    NameOf<Lie>);

}  // namespace
