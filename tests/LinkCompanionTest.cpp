// Texts from other players reach this game's plugins through the companion, as its own texts leave
// through it: the link hands each incoming text and its sender to the companion, which writes
// "[class][sender]text" into NETCODE_Message_In.
#include <gmock/gmock.h>

#include <chrono>
#include <functional>

#include "host/link/MatchLink.h"
#include "tests/support/HostFixture.h"
#include "tests/support/LinkTestPeer.h"

using testing_support::HostTest;
using testing_support::TestPeer;

namespace {

const char* kDropped = "link: no companion plugin takes texts from other players here; dropping them";

class LinkedHost : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // Each test starts with this game hosting a match; setup fails if hosting fails or the
        // link is not a match host, and matchHost is the one handle later used to service the link
        // and read its port.
        ASSERT_TRUE(host->execute("link host 0 Hosting"));
        matchHost = host->link->asMatchHost();
        ASSERT_NE(matchHost, nullptr);
    }
    void TearDown() override {
        // The peers are destroyed before the base fixture's teardown runs, so they go while the
        // host they connected to still exists.
        peers.clear();
        HostTest::TearDown();
    }

    // Polls until done holds or the deadline passes. Each round services the match host and pumps
    // every peer, so packets move both ways. A condition that already holds returns true without
    // servicing. A timeout returns false instead of failing, so callers wrap it in ASSERT or
    // EXPECT.
    bool until(const std::function<bool()>& done, double seconds = 5) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            matchHost->service(2);
            for (auto& peer : peers) peer->pump();
        }
        return true;
    }

    // Connects a new peer to the match host's port, waits for the connection, introduces it with
    // HELLO and waits for a nonzero welcome id. Its failures are only EXPECTs, so the peer is
    // returned either way. The reference stays valid as more peers join, because the vector holds
    // unique_ptrs and growth moves only the pointers.
    TestPeer& joined(const std::string& name) {
        peers.push_back(std::make_unique<TestPeer>(matchHost->port()));
        TestPeer& peer = *peers.back();
        EXPECT_TRUE(until([&] { return peer.connected; }));
        peer.send("HELLO " + name);
        EXPECT_TRUE(until([&] { return peer.welcomedAs() != 0; })) << name << " was not welcomed";
        return peer;
    }

    // Turns a link player id into that game player's address in decimal, the form the companion
    // writes in the sender field. "none" matches no written text, so an unknown id fails the
    // comparison.
    static std::string PlayerAddress(std::uint32_t id) {
        for (auto& player : game().players)
            if (player->id == static_cast<int>(id)) return std::to_string(player->address());
        return "none";
    }
    static std::string MessageIn() {
        auto* in = game().console.findCvar("NETCODE_Message_In");
        return in ? in->value : "(no variable)";
    }
    // Counts exact whole-line matches among the lines logged after the mark.
    std::size_t linesSaying(std::size_t from, const std::string& text) const {
        auto lines = linesSince(from);
        return std::count(lines.begin(), lines.end(), text);
    }

    travenor::host::MatchHost* matchHost = nullptr;
    std::vector<std::unique_ptr<TestPeer>> peers;
};

TEST_F(LinkedHost, IncomingTextReachesKorvaneThroughTheCompanionAndItsReplyGoesBack) {
    LoadKorvane(Companion::Loaded);
    host->execute("match start playlist 24 balls 2");
    TestPeer& visitor = joined("Visitor");
    const std::size_t from = mark();
    visitor.send("TEXT [Korvane]ball_loc");
    // The wait ends once the visitor holds exactly one text starting "TEXT 1 [Korvane]", the reply
    // sent back through the link. On timeout it prints everything logged since the mark.
    ASSERT_TRUE(until([&] { return visitor.count("TEXT 1 [Korvane]") == 1; })) << testing::PrintToString(linesSince(from));

    EXPECT_EQ(MessageIn(), "[Korvane][" + PlayerAddress(visitor.welcomedAs()) + "]ball_loc");
    EXPECT_THAT(linesSince(from), testing::Contains("Got Netcode message: ball_loc"));
    EXPECT_EQ(linesSaying(from, kDropped), 0u);
}

// With no companion, all three texts still reach the listener, but the drop is reported once, not
// once per text.
TEST_F(LinkedHost, WithoutTheCompanionTextsAreDroppedWithOneLineAndStillPassedOn) {
    TestPeer& sender = joined("Sender");
    TestPeer& listener = joined("Listener");
    const std::size_t from = mark();
    for (int i = 0; i < 3; ++i) sender.send("TEXT [Korvane]ball_loc");
    // The listener's "TEXT " count is cumulative: 3 here, then 4 and 5 as the later texts arrive.
    ASSERT_TRUE(until([&] { return listener.count("TEXT ") == 3; }));
    EXPECT_EQ(linesSaying(from, kDropped), 1u);

    // A companion loaded later takes the next text; once it is unloaded, texts are dropped again.
    Install(Companion::Loaded);
    ASSERT_TRUE(host->loader.load("NetcodePlugin"));
    sender.send("TEXT [Korvane]4,5,6");
    ASSERT_TRUE(until([&] { return listener.count("TEXT ") == 4; }));
    EXPECT_EQ(MessageIn(), "[Korvane][" + PlayerAddress(sender.welcomedAs()) + "]4,5,6");
    ASSERT_TRUE(host->loader.unload("NetcodePlugin"));
    sender.send("TEXT [Korvane]7,8,9");
    ASSERT_TRUE(until([&] { return listener.count("TEXT ") == 5; }));
    // Unloading the companion starts a new dropping spell, which logs the line a second time.
    EXPECT_EQ(linesSaying(from, kDropped), 2u);
}

// What the companion writes for each text the host hands it, without a link in between.
struct Incoming {
    const char* what;
    std::string text;
    bool knownSender;
    // Also no placeholder where the text has no closed class field, or the sender is unknown and
    // the expected field is already "[0]".
    std::string written;  // "N" stands for the sender's address
    friend std::ostream& operator<<(std::ostream& out, const Incoming& in) { return out << in.what; }
};

class CompanionReceiving : public HostTest, public testing::WithParamInterface<Incoming> {};

TEST_P(CompanionReceiving, WritesTheTextWithItsSenderAfterTheClassField) {
    Install(Companion::Loaded);
    ASSERT_TRUE(host->loader.load("NetcodePlugin"));
    // An unknown sender is passed as address 0, which the companion writes as "[0]".
    const std::uintptr_t sender = GetParam().knownSender ? game().addPlayer("Ann", 5).address() : 0;
    ASSERT_TRUE(game().events.deliverText(sender, GetParam().text));
    std::string expected = GetParam().written;
    // Only the N inside the first "[N]" is replaced (n + 1, length 1). For address 12345,
    // "[Korvane][N][7]x" becomes "[Korvane][12345][7]x", and the content's own "[7]" is kept.
    // Cases without "[N]" are compared unchanged.
    if (auto n = expected.find("[N]"); n != std::string::npos) expected.replace(n + 1, 1, std::to_string(sender));
    EXPECT_EQ(game().console.findCvar("NETCODE_Message_In")->value, expected);
}

// The last three cases have no closed leading class field, and the companion writes them exactly
// as they came.
INSTANTIATE_TEST_SUITE_P(
    Companion, CompanionReceiving,
    testing::Values(Incoming{"for a plugin", "[Korvane]ball_loc", true, "[Korvane][N]ball_loc"},
                    Incoming{"from no known player", "[Korvane]ball_loc", false, "[Korvane][0]ball_loc"},
                    Incoming{"empty content", "[Korvane]", true, "[Korvane][N]"},
                    Incoming{"brackets in the content", "[Korvane]a]b[c", true, "[Korvane][N]a]b[c"},
                    Incoming{"a sender field of its own", "[Korvane][7]x", true, "[Korvane][N][7]x"},
                    Incoming{"no class field", "ball_loc", true, "ball_loc"},
                    Incoming{"unterminated class field", "[Korvane", true, "[Korvane"},
                    Incoming{"empty", "", true, ""}),
    [](const testing::TestParamInfo<Incoming>& info) {
        // Builds a test name from the description with every non-alphanumeric byte as '_', so "for
        // a plugin" becomes "for_a_plugin". Descriptions must stay distinct after this mapping.
        std::string name;
        for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

}  // namespace
