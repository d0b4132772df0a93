// Reading link packets from a peer that may lie about anything: what is accepted reads back exactly
// as it was written, and every other packet is refused with a reason instead of half-read.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>

#include "host/Limits.h"
#include "host/link/LinkMessage.h"

using namespace travenor::host::link;
using travenor::host::limits::kMaxLinkPacketBytes;
using travenor::host::limits::kMaxLinkTextBytes;

namespace {

// Builds a ball whose fields sit at awkward values: a negative location, a tiny velocity, and
// rotations at and beyond 16-bit bounds (-16384, 32767, 65536). Reading it back exactly checks the
// text form, not just typical numbers.
LinkBall Ball(std::uint64_t id, float x) {
    return {id, {x, -5000.25f, 92.75f}, {1e-3f, -2600, 0}, {-16384, 32767, 65536}, 92.75f};
}

std::string Repeat(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

// One ball record as it follows the count in a TICK packet: id 7, location 1 2 3, velocity 4 5 6,
// rotation 0 0 0, radius 92.75. The leading space lets records be appended directly after the
// count.
const std::string kOneBall = " 7 1 2 3 4 5 6 0 0 0 92.75";

}  // namespace

TEST(LinkMessage, EveryMessageToAJoinedGameReadsBackAsWritten) {
    // The list covers each client message kind, including an empty BallStates and an empty Text.
    // The balls use the largest id and the smallest normal float.
    const std::vector<ToClient> messages = {
        Welcome{3, {{1, "Hosting"}, {2, "Bot"}, {3, "Visitor"}}},
        PlayerJoined{{9, "Late"}},
        PlayerLeft{9},
        MatchFull{},
        MatchStarted{24},
        BallStates{{Ball(0x7f00'1234'5678ULL, -1200.5f), Ball(UINT64_MAX, 1.17549435e-38f)}},
        BallStates{},
        Text{4, "[Korvane][x] spaces  and\nlines\0 and a NUL"},
        Text{4, ""},
        MatchEnded{},
    };
    for (const auto& message : messages) {
        const std::string packet = Write(message);
        auto parsed = ParseToClient(packet);
        ASSERT_TRUE(parsed.ok()) << packet << ": " << parsed.error();
        // Rewriting the parsed message and comparing packets checks every field, and the index
        // check confirms the parse produced the same alternative.
        EXPECT_EQ(Write(parsed.message()), packet);
        ASSERT_EQ(parsed.message().index(), message.index());
    }
    // Floats survive the text form bit for bit.
    auto parsed = ParseToClient(Write(BallStates{{Ball(5, 0.1f)}}));
    const LinkBall& ball = std::get<BallStates>(parsed.message()).balls.at(0);
    EXPECT_EQ(ball.location.x, 0.1f);
    EXPECT_EQ(ball.velocity.x, 1e-3f);
    EXPECT_EQ(ball.rotation.roll, 65536);
}

TEST(LinkMessage, EveryMessageToTheMatchHostReadsBackAsWritten) {
    // To the host a text is written without a sender, as the "TEXT " form below shows; a sender id
    // appears only in the client form.
    for (const ToHost& message : {ToHost{Hello{"Visitor"}}, ToHost{Text{0, "[Korvane]ball_loc"}}, ToHost{Bye{}}}) {
        auto parsed = ParseToHost(Write(message));
        ASSERT_TRUE(parsed.ok()) << Write(message) << ": " << parsed.error();
        EXPECT_EQ(Write(parsed.message()), Write(message));
    }
}

// The text is exactly the limit in bytes, and made of '[', so bracket bytes count as plain
// content. One byte more is refused in both directions.
TEST(LinkMessage, TextKeepsEveryByteUpToItsLimit) {
    const std::string longest(kMaxLinkTextBytes, '[');
    auto toHost = ParseToHost("TEXT " + longest);
    ASSERT_TRUE(toHost.ok());
    EXPECT_EQ(std::get<Text>(toHost.message()).text, longest);
    EXPECT_FALSE(ParseToHost("TEXT " + longest + "x").ok());
    EXPECT_FALSE(ParseToClient("TEXT 2 " + longest + "x").ok());
}

// why names the generated test and is printed when a packet is wrongly accepted.
struct Refused {
    const char* why;
    std::string packet;
};

std::string CaseName(const testing::TestParamInfo<Refused>& info) {
    std::string name;
    for (const char* c = info.param.why; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

class LinkPacketToJoinedGame : public testing::TestWithParam<Refused> {};

// A refusal must come with a nonempty reason, not just a failed status.
TEST_P(LinkPacketToJoinedGame, IsRefused) {
    auto parsed = ParseToClient(GetParam().packet);
    ASSERT_FALSE(parsed.ok()) << GetParam().why;
    EXPECT_FALSE(parsed.error().empty());
}

// In WELCOME the fields are the receiver's own id, a player count, then id and name pairs. So
// "WELCOME 2 3 1 A 2 B" counts three players but lists two, and "WELCOME 5 2 1 A 2 B" leaves out
// its own player 5.
INSTANTIATE_TEST_SUITE_P(
    Lies, LinkPacketToJoinedGame,
    testing::Values(
        Refused{"empty", ""},
        Refused{"oversized", "TEXT 2 " + std::string(kMaxLinkPacketBytes, 'a')},
        Refused{"unknown kind", "HELLO Visitor"},
        Refused{"lower-case kind", "end"},
        Refused{"kind with trailing space", "END "},
        Refused{"kind with a NUL", std::string("END\0", 4)},
        Refused{"welcome without players", "WELCOME 2 0"},
        Refused{"welcome counting more than it lists", "WELCOME 2 3 1 A 2 B"},
        Refused{"welcome counting fewer than it lists", "WELCOME 2 1 2 B 1 A"},
        Refused{"welcome beyond a match", "WELCOME 1 9" + Repeat(" 1 A", 9)},
        Refused{"welcome listing a player twice", "WELCOME 2 2 2 A 2 B"},
        Refused{"welcome not listing its own player", "WELCOME 5 2 1 A 2 B"},
        Refused{"player id zero", "PLAYER 0 Zero"},
        Refused{"negative player id", "PLAYER -1 Minus"},
        Refused{"player id beyond 32 bits", "PLAYER 4294967296 Big"},
        Refused{"player id with a sign", "PLAYER +3 Plus"},
        Refused{"player name too long", "PLAYER 3 " + std::string(33, 'n')},
        Refused{"player name with a control byte", "PLAYER 3 a\tb"},
        Refused{"player name missing", "PLAYER 3"},
        Refused{"two spaces", "PLAYER  3 A"},
        Refused{"left with a name", "LEFT 3 A"},
        Refused{"playlist in hex", "MATCH 0x18"},
        Refused{"playlist negative", "MATCH -24"},
        Refused{"ball count beyond the limit", "TICK 65" + Repeat(kOneBall, 1)},
        Refused{"ball count negative", "TICK -1"},
        Refused{"ball count larger than the balls", "TICK 2" + kOneBall},
        Refused{"ball count smaller than the balls", "TICK 1" + kOneBall + " 8 1 2 3 4 5 6 0 0 0 92.75"},
        Refused{"ball listed twice", "TICK 2" + kOneBall + kOneBall},
        Refused{"ball id zero", "TICK 1 0 1 2 3 4 5 6 0 0 0 92.75"},
        Refused{"ball field missing", "TICK 1 7 1 2 3 4 5 6 0 0 92.75"},
        Refused{"not-a-number location", "TICK 1 7 nan 2 3 4 5 6 0 0 0 92.75"},
        Refused{"infinite velocity", "TICK 1 7 1 2 3 4 inf 6 0 0 0 92.75"},
        Refused{"float beyond single precision", "TICK 1 7 1e39 2 3 4 5 6 0 0 0 92.75"},
        Refused{"location beyond the pitch's bound", "TICK 1 7 1 2 3e7 4 5 6 0 0 0 92.75"},
        Refused{"zero radius", "TICK 1 7 1 2 3 4 5 6 0 0 0 0"},
        Refused{"negative radius", "TICK 1 7 1 2 3 4 5 6 0 0 0 -92.75"},
        Refused{"rotation beyond an int", "TICK 1 7 1 2 3 4 5 6 2147483648 0 0 92.75"},
        Refused{"rotation as a float", "TICK 1 7 1 2 3 4 5 6 0.5 0 0 92.75"},
        Refused{"text without a sender", "TEXT [Korvane]ball_loc"},
        Refused{"text from sender zero", "TEXT 0 [Korvane]ball_loc"}),
    CaseName);

class LinkPacketToMatchHost : public testing::TestWithParam<Refused> {};

// Packets to the host only have to be refused; unlike the client side, no reason is checked.
TEST_P(LinkPacketToMatchHost, IsRefused) { EXPECT_FALSE(ParseToHost(GetParam().packet).ok()) << GetParam().why; }

INSTANTIATE_TEST_SUITE_P(
    Lies, LinkPacketToMatchHost,
    testing::Values(Refused{"empty", ""},
                    Refused{"oversized", "TEXT " + std::string(kMaxLinkPacketBytes, 'a')},
                    Refused{"a message for joined games", "WELCOME 2 1 2 B"},
                    Refused{"hello without a name", "HELLO"},
                    Refused{"hello with an empty name", "HELLO "},
                    Refused{"hello with two names", "HELLO Two Names"},
                    Refused{"hello with invalid bytes", std::string("HELLO a\0b", 9)},
                    Refused{"bye with more", "BYE now"},
                    Refused{"random bytes", std::string("\xff\x00\x13\x37 TEXT", 10)}),
                    CaseName);

// The ball checks here match parser refusals: NaN or infinite numbers, a zero radius and id zero
// all make a ball uncarriable.
TEST(LinkMessage, CarriesOnlyBallsAGameCanHold) {
    EXPECT_TRUE(Carriable(Ball(1, 0)));
    LinkBall ball = Ball(1, 0);
    ball.location.y = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(Carriable(ball));
    ball = Ball(1, std::numeric_limits<float>::infinity());
    EXPECT_FALSE(Carriable(ball));
    ball = Ball(1, 0);
    ball.radius = 0;
    EXPECT_FALSE(Carriable(ball));
    EXPECT_FALSE(Carriable(Ball(0, 0)));
}

// Whitespace and control bytes become '_', an empty name becomes "Player", and long names are cut
// to 32 bytes, the longest the PLAYER packet accepts. A name made from NUL and DEL bytes still
// yields a HELLO the host parses.
TEST(LinkMessage, NamesBecomeOneBoundedWord) {
    EXPECT_EQ(LinkName("Blue Team\t1"), "Blue_Team_1");
    EXPECT_EQ(LinkName(""), "Player");
    EXPECT_EQ(LinkName(std::string(100, 'x')).size(), 32u);
    EXPECT_TRUE(ParseToHost(Write(Hello{LinkName(std::string("a\0\x7f b", 5))})).ok());
}
