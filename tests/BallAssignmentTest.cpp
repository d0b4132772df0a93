// The ball assignment exchange: the match host's replies, and how a client reads them.
#include <gmock/gmock.h>

#include <cmath>

#include "mode/LocationReply.h"
#include "tests/support/PluginFixture.h"

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;
using testing_support::PluginTest;

namespace {

// Makes the plugin the match host, with the companion provided and the netcode created before each
// test. Each test then builds its own match.
class MatchHost : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        ProvideCompanion();
        CreateNetcode();
    }
};

class Client : public PluginTest {
protected:
    // These values go into the plugin's two ball fields before each test, so ExpectUnchanged can
    // see whether a reply overwrote either of them.
    static constexpr std::uint64_t kBefore[2] = {0xb1, 0x0e};

    void SetUp() override {
        PluginTest::SetUp();
        // A two-ball online match with player 0 as match host, the balls 200 apart on x, and a
        // request pending. A reply from player 0 is therefore exactly what the client is waiting
        // for.
        Match(2, /*online=*/true, 24);
        game().matchHostPlayer = game().players[0]->address();
        BallAt(0).location = {100, 0, 93};
        BallAt(1).location = {-100, 0, 93};
        plugin->blueBall = kBefore[0];
        plugin->orangeBall = kBefore[1];
        plugin->ballRequestPending = true;
    }
    PriWrapper matchHost() { return PriWrapper(game().players[0]->address()); }
    PriWrapper otherPlayer() { return PriWrapper(game().players[1]->address()); }

    // Returns only the log lines this one message produced, counting from a mark taken just before
    // it.
    std::vector<std::string> Receive(const std::string& text, PriWrapper sender) {
        std::size_t from = mark();
        plugin->OnNetcodeMessage(text, sender);
        return linesSince(from);
    }
    void ExpectUnchanged() {
        EXPECT_EQ(plugin->blueBall, kBefore[0]);
        EXPECT_EQ(plugin->orangeBall, kBefore[1]);
    }
};

}  // namespace

// -1.7 to -1 and -0.5 to 0 show truncation toward zero, not flooring. 2147483520, the largest
// float below 2^31, is sent, while 2^31 itself, -3e9, NaN and infinity have no int form and give
// nullopt.
TEST(LocationReply, ComponentsTruncateTowardZero) {
    struct { Vector location; const char* text; } cases[] = {
        {{-1.7f, 250.9f, 93.15f}, "-1,250,93"}, {{0, -0.0f, 0.99f}, "0,0,0"}, {{-0.5f, 12.0f, -93.0f}, "0,12,-93"},
        {{2147483520.0f, -2147483648.0f, 1}, "2147483520,-2147483648,1"}};
    for (auto& c : cases) EXPECT_EQ(FormatLocationReply(c.location), c.text);
    for (Vector unsendable : {Vector{NAN, 0, 0}, Vector{0, INFINITY, 0}, Vector{0, 0, 2147483648.0f}, Vector{-3e9f, 0, 0}})
        EXPECT_EQ(FormatLocationReply(unsendable), std::nullopt);
}

// One trailing comma ends the list and adds no field, but a second one leaves an empty field. A
// leading comma gives an empty first field, and an empty string gives no fields at all.
TEST(LocationReply, FieldsAndIntegers) {
    EXPECT_THAT(SplitReplyFields("1,2,3,"), ElementsAre("1", "2", "3"));
    EXPECT_THAT(SplitReplyFields("1,2,3,,"), ElementsAre("1", "2", "3", ""));
    EXPECT_THAT(SplitReplyFields(",1"), ElementsAre("", "1"));
    EXPECT_THAT(SplitReplyFields(""), IsEmpty());
    // A field is read like stoi: leading spaces and a sign are allowed, reading stops at the first
    // non-digit (12.5 gives 12, 7x gives 7), and at least one digit is needed.
    struct { const char* field; ReplyInt::Status status; int value; } cases[] = {
        {"12.5", ReplyInt::Status::Ok, 12}, {"7x", ReplyInt::Status::Ok, 7}, {" -8", ReplyInt::Status::Ok, -8},
        {"+4", ReplyInt::Status::Ok, 4}, {"-2147483648", ReplyInt::Status::Ok, -2147483647 - 1},
        {"", ReplyInt::Status::Invalid, 0}, {"x1", ReplyInt::Status::Invalid, 0}, {"-", ReplyInt::Status::Invalid, 0},
        {"2147483648", ReplyInt::Status::OutOfRange, 0}, {"-99999999999999999999", ReplyInt::Status::OutOfRange, 0},
        // The same answers whether the platform's long holds 32 bits (Windows) or 64: nothing is cut
        // to its low bits on the way.
        {"2147483647", ReplyInt::Status::Ok, 2147483647}, {"4294967296", ReplyInt::Status::OutOfRange, 0},
        {"4294967295", ReplyInt::Status::OutOfRange, 0}, {"-4294967297", ReplyInt::Status::OutOfRange, 0},
        {"9223372036854775807", ReplyInt::Status::OutOfRange, 0},
        {"18446744073709551617", ReplyInt::Status::OutOfRange, 0}};
    for (auto& c : cases) {
        ReplyInt read = ParseReplyInt(c.field);
        EXPECT_EQ(read.status, c.status) << c.field;
        // The value is checked only for Ok; for the other statuses the test expects nothing of it.
        if (c.status == ReplyInt::Status::Ok) {
            EXPECT_EQ(read.value, c.value) << c.field;
        }
    }
}

// The blue ball's location -1.7, 250.9, 93.15 goes back truncated to -1,250,93 behind the reply
// prefix, and the asking player is not named in the reply.
TEST_F(MatchHost, AnswersARequestWithItsBlueBallsLocation) {
    Match(2);
    plugin->SpawnBalls(true);
    BallAt(0).location = {-1.7f, 250.9f, 93.15f};
    std::size_t from = mark();
    plugin->OnNetcodeMessage("ball_loc", PriWrapper(game().players[1]->address()));
    EXPECT_THAT(linesSince(from), ElementsAre("Got Netcode message: ball_loc", "Host got ball request"));
    EXPECT_THAT(sent, ElementsAre("[Korvane]-1,250,93"));
}

// With one ball the host first spawns a pair, as the log shows, and then answers with the first
// ball of the new pair.
TEST_F(MatchHost, FindsItsPairBeforeAnswering) {
    Match(1);
    std::size_t from = mark();
    plugin->OnNetcodeMessage("ball_loc", PriWrapper(0));
    EXPECT_THAT(linesSince(from),
                ElementsAre("Got Netcode message: ball_loc", "Host got ball request", "1 balls found, game expects 1",
                            "Incorrect number of balls (1)", "Spawning balls...", "2 balls found, game expects 2"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "[Korvane]" + *FormatLocationReply(BallAt(0).location));
}

// Removing ball 0 leaves a list of length 2 with one live ball, so the host logs the gap and
// answers ball_failed instead of a location.
TEST_F(MatchHost, AnswersBallFailedWithoutABlueBall) {
    auto& server = Match(2);
    server.balls[0].reset();
    std::size_t from = mark();
    plugin->OnNetcodeMessage("ball_loc", PriWrapper(0));
    EXPECT_THAT(linesSince(from), ElementsAre("Got Netcode message: ball_loc", "Host got ball request", "nuLL ball",
                                              "2 balls found, game expects 2", "NULL firstBall, LENGTH 1",
                                              "REQ'd BALL NULL!"));
    EXPECT_THAT(sent, ElementsAre("[Korvane]ball_failed"));
}

TEST_F(MatchHost, AnswersBallFailedForALocationWithNoIntegerForm) {
    Match(2);
    plugin->SpawnBalls(true);
    // NaN and 5e9 have no int form, so each of the two requests gets ball_failed.
    for (Vector location : {Vector{NAN, 0, 93}, Vector{0, 5e9f, 93}}) {
        BallAt(0).location = location;
        plugin->OnNetcodeMessage("ball_loc", PriWrapper(0));
    }
    EXPECT_THAT(sent, ElementsAre("[Korvane]ball_failed", "[Korvane]ball_failed"));
}

TEST_F(MatchHost, IgnoresEverythingButTheRequest) {
    Match(2);
    plugin->SpawnBalls(true);
    // Matching is exact: a different case, a trailing space, a location or the host's own failure
    // word are all unexpected, and none of them is answered.
    for (const char* text : {"BALL_LOC", "ball_loc ", "1,2,3", "ball_failed", ""}) {
        std::size_t from = mark();
        plugin->OnNetcodeMessage(text, PriWrapper(0));
        EXPECT_THAT(linesSince(from), ElementsAre(std::string("Got Netcode message: ") + text,
                                                  std::string("Got unexpected message ") + text));
    }
    EXPECT_THAT(sent, IsEmpty());
}

TEST_F(Client, FailuresWriteOneLineAndClearTheRequest) {
    // Each malformed reply logs one line, clears the pending request and leaves both balls as they
    // were. 1,,3 fails on its empty field, while 1,2,3,, fails earlier on its four fields.
    struct { const char* text; std::vector<std::string> lines; } cases[] = {
        {"ball_failed", {"SERVER SAYS BALL FAILED"}},
        {"", {"Got non-conforming (0 splits) message "}},
        {"ball_loc", {"Got non-conforming (1 splits) message ball_loc"}},
        {"1,2", {"Got non-conforming (2 splits) message 1,2"}},
        {"1,2,3,,", {"Got non-conforming (4 splits) message 1,2,3,,"}},
        {"1,,3", {"Invalid argument converting string to int: invalid stoi argument"}},
        {"x,2,3", {"Invalid argument converting string to int: invalid stoi argument"}},
        {"1,2,-", {"Invalid argument converting string to int: invalid stoi argument"}},
        {"1,99999999999,3", {"Out of range converting string to int: stoi argument out of range"}},
    };
    for (auto& c : cases) {
        plugin->ballRequestPending = true;
        std::vector<std::string> expected{std::string("Got Netcode message: ") + c.text};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_THAT(Receive(c.text, matchHost()), ElementsAreArray(expected)) << c.text;
        EXPECT_FALSE(plugin->ballRequestPending) << c.text;
        ExpectUnchanged();
    }
}

// One way the client's game can be broken, and the lines the client should log after the netcode
// line.
struct GameFault {
    const char* name;
    std::function<void(travenor::sim::Game&)> arrange;
    std::vector<std::string> lines;
};

class ClientInAFaultyGame : public Client, public testing::WithParamInterface<GameFault> {};

TEST_P(ClientInAFaultyGame, WritesWhatIsWrongAndClearsTheRequest) {
    GetParam().arrange(game());
    std::vector<std::string> expected{"Got Netcode message: 1,2,3"};
    expected.insert(expected.end(), GetParam().lines.begin(), GetParam().lines.end());
    // The reply is well formed, so any failure comes only from the arranged game state.
    EXPECT_THAT(Receive("1,2,3", matchHost()), ElementsAreArray(expected));
    EXPECT_FALSE(plugin->ballRequestPending);
    ExpectUnchanged();
}

// Each case's name becomes the test's suffix. ThreeBalls makes the count disagree with the two the
// game expects.
INSTANTIATE_TEST_SUITE_P(
    Client, ClientInAFaultyGame,
    testing::Values(GameFault{"NoGameState", [](auto& g) { g.server.reset(); }, {"NUlL SERVER"}},
                    GameFault{"ThreeBalls", [](auto& g) { g.addBall({0, 0, 93}); },
                              {"3 balls found, game expects 2", "Incorrect number of balls (3)"}},
                    GameFault{"FirstBallGone", [](auto& g) { g.server->balls[0].reset(); },
                              {"2 balls found, game expects 2", "NULL firstBall, LENGTH 1"}},
                    GameFault{"SecondBallGone", [](auto& g) { g.server->balls[1].reset(); },
                              {"2 balls found, game expects 2", "NULL secondBall, LENGTH 1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Client, TakesTheNearerBallAsBlue) {
    // The nearer ball becomes blue, and a tie goes to the second. The log rounds, but the choice
    // uses the unrounded distances: 10.2 against 10.4 both log 10.0, yet the first is nearer. -0.4
    // makes 812.4 against 812, so the second wins.
    struct { const char* text; Vector first, second; std::string distances; bool secondIsBlue; } cases[] = {
        {"90,0,93", {100, 0, 93}, {-100, 0, 93}, "Ball distances: 1st: 10.0, 2nd: 190.0", false},
        {"-90,0,93", {100, 0, 93}, {-100, 0, 93}, "Ball distances: 1st: 190.0, 2nd: 10.0", true},
        {"0,0,0", {5, 0, 0}, {-5, 0, 0}, "Ball distances: 1st: 5.0, 2nd: 5.0", true},          // equal: second
        {"0,0,0", {10.6f, 0, 0}, {10.4f, 0, 0}, "Ball distances: 1st: 11.0, 2nd: 10.0", true},
        {"0,0,0", {10.2f, 0, 0}, {10.4f, 0, 0}, "Ball distances: 1st: 10.0, 2nd: 10.0", false},  // unrounded decide
        {"12.5,-3,0", {12, -3, 0}, {13, -3, 0}, "Ball distances: 1st: 0.0, 2nd: 1.0", false},
        {" -8,7x,0,", {-8, 7, 0}, {-8, 8, 0}, "Ball distances: 1st: 0.0, 2nd: 1.0", false},
        {"0,0,812", {0, 0, -0.4f}, {0, 0, 0}, "Ball distances: 1st: 812.0, 2nd: 812.0", true},
        // Whole floats beyond 2^24: the shortest digits that give the float back, not every digit of it.
        {"0,0,0", {123456792, 0, 0}, {0, 16777216, 0}, "Ball distances: 1st: 123456790.0, 2nd: 16777216.0", true},
        {"0,0,0", {0, -1e20f, 0}, {0, 0, 1.2345679e20f}, "Ball distances: 1st: 1e+20, 2nd: 1.2345679e+20", false},
    };
    for (auto& c : cases) {
        BallAt(0).location = c.first;
        BallAt(1).location = c.second;
        plugin->ballRequestPending = true;
        EXPECT_THAT(Receive(c.text, matchHost()),
                    ElementsAre(std::string("Got Netcode message: ") + c.text, "2 balls found, game expects 2", c.distances))
            << c.text;
        // Assignment is checked by address, so the test does not depend on which wrapper the
        // plugin keeps.
        const auto first = BallAt(0).address(), second = BallAt(1).address();
        EXPECT_EQ(plugin->blueBall, c.secondIsBlue ? second : first) << c.text;
        EXPECT_EQ(plugin->orangeBall, c.secondIsBlue ? first : second) << c.text;
        EXPECT_FALSE(plugin->ballRequestPending);
    }
}

TEST_F(Client, OnlyTheMatchHostsAnswersCount) {
    // 0xdead names no live player, so it stands for a sender the registry cannot find.
    for (PriWrapper sender : {otherPlayer(), PriWrapper(0), PriWrapper(0xdead)}) {
        for (const char* text : {"90,0,93", "ball_failed", "ball_loc", "1,2"}) {
            // Only the netcode line is logged: the request stays pending and neither ball changes.
            EXPECT_THAT(Receive(text, sender), ElementsAre(std::string("Got Netcode message: ") + text));
            EXPECT_TRUE(plugin->ballRequestPending);
            ExpectUnchanged();
        }
    }
}

TEST_F(Client, AnAnswerNobodyAskedForStillAssigns) {
    plugin->ballRequestPending = false;
    // 90,0,93 lies 10 from ball 0 at x 100, so ball 0 becomes blue even though no request was
    // pending.
    Receive("90,0,93", matchHost());
    EXPECT_EQ(plugin->blueBall, BallAt(0).address());
    EXPECT_FALSE(plugin->ballRequestPending);
}
