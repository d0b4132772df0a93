// The per-frame overlay: when it draws, in which colours and order, and what it says when it can't.
#include <gmock/gmock.h>

#include <cfloat>
#include <cmath>

#include "overlay/Frustum.h"
#include "tests/support/LiteralSphereOutline.h"
#include "tests/support/PluginFixture.h"

using testing::ElementsAre;
using testing_support::PluginTest;
using travenor::sim::Canvas;
using travenor::sim::DrawCall;

namespace {

// Colours compared against each frame's SetColor calls: blue precedes the outline of ball 0,
// orange that of ball 1.
constexpr LinearColor kBlue{0, 0, 255, 255};
constexpr LinearColor kOrange{255, 165, 0, 255};

// Runs the plugin's RenderOverlay on a recording canvas and compares its calls with a reference
// drawn through the same frustum and outline routine.
class Overlay : public PluginTest {
protected:
    // Starts a two-ball match and fixes the camera and both balls' poses, so Frame and Expected
    // see the same scene.
    void Arrange(bool online, int playlist) {
        Match(2, online, playlist);
        auto& camera = *game().camera;
        camera.location = {0, -3000, 300};
        camera.rotation = {-1200, 16384, 0};
        camera.fov = 110;
        BallAt(0).location = {-300, -1500, 92.75f};
        BallAt(0).rotation = {1000, 2000, 3000};
        BallAt(1).location = {300, -1200, 92.75f};
        BallAt(1).rotation = {-500, 7000, 100};
    }
    // Hands the plugin ball 0 as blue and ball 1 as orange directly, skipping its own search.
    void AssignPair() {
        plugin->blueBall = BallAt(0).address();
        plugin->orangeBall = BallAt(1).address();
    }
    // Each call builds a fresh canvas from the camera's current state, so the returned calls are
    // this frame's alone.
    std::vector<DrawCall> Frame(Vector2 size = {1920, 1080}) {
        auto& camera = *game().camera;
        Canvas canvas(size, {camera.location, camera.rotation, camera.fov});
        plugin->RenderOverlay(CanvasWrapper(canvas.address()));
        return canvas.calls;
    }
    // What a frame must hold: each ball's colour, then its outline as the literal evaluation draws it.
    std::vector<DrawCall> Expected(bool blue, bool orange) {
        // Reads the camera at call time, so it must be called while the camera is as it was during
        // the compared frame.
        auto& camera = *game().camera;
        Canvas canvas({1920, 1080}, {camera.location, camera.rotation, camera.fov});
        CanvasWrapper wrapper(canvas.address());
        // The reference uses the default 1920 by 1080 canvas and these near and far values, so it
        // matches only frames drawn at the default size.
        auto frustum = overlay::BuildFrustum(wrapper, overlay::RotatorToQuat(camera.rotation), camera.location,
                                             camera.fov, 50.0f, 20000.0f);
        auto draw = [&](travenor::sim::Ball& ball, LinearColor colour) {
            wrapper.SetColor(colour);
            LiteralDrawSphereOutline({ball.location, overlay::RotatorToQuat(ball.rotation), ball.radius}, wrapper,
                                     frustum, camera.location);
        };
        // Blue is drawn before orange; a false flag leaves out that ball's colour change and
        // outline altogether.
        if (blue) draw(BallAt(0), kBlue);
        if (orange) draw(BallAt(1), kOrange);
        return canvas.calls;
    }
};

// Counts only DrawLine calls, ignoring colour changes.
std::size_t Lines(const std::vector<DrawCall>& calls) {
    return std::count_if(calls.begin(), calls.end(), [](auto& c) { return c.type == DrawCall::Type::DrawLine; });
}

}  // namespace

TEST_F(Overlay, OfflineFrameOutlinesBlueThenOrange) {
    Arrange(false, 0);
    std::size_t from = mark();
    // No pair was assigned, so the plugin searches during this frame and still draws both balls in
    // it.
    auto calls = Frame();  // the pair is found in the same frame
    EXPECT_THAT(linesSince(from), ElementsAre("2 balls found, game expects 2"));
    auto expected = Expected(true, true);
    ASSERT_EQ(calls, expected);
    EXPECT_EQ(calls.front().type, DrawCall::Type::SetColor);
    EXPECT_GT(Lines(calls), 200u);
    // The pair is now valid, so this frame neither searches nor logs, and the line count stays at
    // the one found earlier.
    EXPECT_EQ(Frame(), expected);  // the next frame is the same and silent
    EXPECT_EQ(linesSince(from).size(), 1u);
}

TEST_F(Overlay, PlaylistGate) {
    // Offline frames draw whatever the playlist; online frames draw only in playlist 24. Every
    // case assigns the pair first, so no case logs or sends a request.
    struct { bool online; int playlist; bool draws; } cases[] = {
        {false, 0, true}, {false, 7, true}, {true, 24, true}, {true, 7, false}, {true, 0, false}};
    for (auto& c : cases) {
        Arrange(c.online, c.playlist);
        AssignPair();
        std::size_t from = mark();
        auto calls = Frame();
        EXPECT_EQ(!calls.empty(), c.draws) << c.online << " " << c.playlist;
        if (c.draws) {
            EXPECT_EQ(calls, Expected(true, true));
        }
        EXPECT_TRUE(linesSince(from).empty());
        EXPECT_FALSE(plugin->ballRequestPending);  // the overlay never asked for the pair
    }
}

TEST_F(Overlay, OnlineInPlaylist24AsksForThePairOnce) {
    // Online with no pair, a frame only sends a request: the pending flag is set and blueBall
    // stays 0 until an answer comes.
    Arrange(true, 24);
    Frame();
    EXPECT_TRUE(plugin->ballRequestPending);
    EXPECT_EQ(plugin->blueBall, 0u);
}

TEST_F(Overlay, LooksForThePairEveryFrameUntilItIsValid) {
    Arrange(false, 0);
    // With ball 1 gone, every frame logs the same four lines and draws blue alone, because the
    // search never yields a valid pair.
    game().server->balls[1].reset();  // the game lists a ball that is gone: no pair can be found
    for (int frame = 0; frame < 3; ++frame) {
        std::size_t from = mark();
        EXPECT_EQ(Frame(), Expected(true, false)) << "frame " << frame;
        EXPECT_THAT(linesSince(from), ElementsAre("nuLL ball", "2 balls found, game expects 2",
                                                  "NULL secondBall, LENGTH 1", "Orange ball null"))
            << "frame " << frame;
    }

    // A new ball gets a fresh address; its location is set to Arrange's so that Expected draws it
    // where the frame does.
    game().server->balls[1] = std::make_unique<travenor::sim::Ball>();
    BallAt(1).location = {300, -1200, 92.75f};
    std::size_t from = mark();
    EXPECT_EQ(Frame(), Expected(true, true));
    EXPECT_THAT(linesSince(from), ElementsAre("2 balls found, game expects 2"));
    from = mark();
    EXPECT_EQ(Frame(), Expected(true, true));  // the pair is valid: no more looking
    EXPECT_THAT(linesSince(from), testing::IsEmpty());
}

TEST_F(Overlay, OnlineAsksAgainInTheFrameAfterAFailedAnswer) {
    ProvideCompanion();
    CreateNetcode();
    Arrange(true, 24);
    game().matchHostPlayer = game().players[0]->address();
    const PriWrapper matchHost(game().players[0]->address());
    Frame();
    // While a request is pending a second frame sends nothing, so only one message has gone out.
    Frame();  // one request at a time
    EXPECT_THAT(sent, ElementsAre("[Korvane]ball_loc"));

    // A failure answer from the match host clears the pending request, so the next frame asks
    // again.
    plugin->OnNetcodeMessage("ball_failed", matchHost);
    Frame();
    EXPECT_THAT(sent, ElementsAre("[Korvane]ball_loc", "[Korvane]ball_loc"));

    // A coordinate answer from the match host settles the pair; both balls then draw and no
    // further request is sent.
    plugin->OnNetcodeMessage("-300,-1500,92", matchHost);
    EXPECT_EQ(Frame(), Expected(true, true));
    EXPECT_EQ(sent.size(), 2u);  // the pair is valid: no more asking
}

TEST_F(Overlay, MissingGameStateOrCamera) {
    std::size_t from = mark();
    EXPECT_TRUE(Frame().empty());  // no match: nothing at all
    EXPECT_TRUE(linesSince(from).empty());

    Arrange(false, 0);
    // Without a camera the plugin logs once per frame and returns before touching the pair, so
    // blueBall stays 0.
    game().camera.reset();
    Canvas canvas({1920, 1080}, {});
    plugin->RenderOverlay(CanvasWrapper(canvas.address()));
    plugin->RenderOverlay(CanvasWrapper(canvas.address()));
    EXPECT_TRUE(canvas.calls.empty());
    EXPECT_THAT(linesSince(from), ElementsAre("Null camera", "Null camera"));
    EXPECT_EQ(plugin->blueBall, 0u);  // the pair was not looked at
}

TEST_F(Overlay, MissingBallsAreReportedEveryFrame) {
    Arrange(true, 24);
    // While pending, the plugin neither searches nor changes the pair; a missing blue then draws
    // nothing at all, not even the present orange, and is logged each frame.
    plugin->ballRequestPending = true;  // an answer is awaited: the pair stays as it is
    plugin->orangeBall = BallAt(1).address();
    std::size_t from = mark();
    EXPECT_TRUE(Frame().empty());
    EXPECT_TRUE(Frame().empty());
    EXPECT_THAT(linesSince(from), ElementsAre("blueBall NULL", "blueBall NULL"));

    plugin->blueBall = BallAt(0).address();
    // A missing orange still lets blue draw, with one log line per frame.
    plugin->orangeBall = 0;
    from = mark();
    EXPECT_EQ(Frame(), Expected(true, false));
    EXPECT_THAT(linesSince(from), ElementsAre("Orange ball null"));
}

TEST_F(Overlay, DegenerateViewsDrawNothing) {
    Arrange(false, 0);
    AssignPair();
    // Each case has a non-positive dimension, or a field of view that is zero, negative, not
    // finite, or at or beyond 180 degrees; the last two are finite but too extreme for float.
    struct { Vector2 size; float fov; } cases[] = {
        {{0, 1080}, 110}, {{1920, 0}, 110}, {{-1920, 1080}, 110}, {{1920, -1080}, 110},
        {{1920, 1080}, 0}, {{1920, 1080}, NAN}, {{1920, 1080}, 360}, {{1920, 1080}, 180},
        {{1920, 1080}, 250}, {{1920, 1080}, -30}, {{1920, 1080}, -1e-3f}, {{1920, 1080}, INFINITY},
        // Too wide or too tall for float to keep points behind the camera out.
        {{1920, 1080}, 179.99f}, {{1, 1048576}, 110}};
    // Only fov changes per case, the size goes to Frame, and each case must produce no draw call
    // and no log line.
    for (auto& c : cases) {
        game().camera->fov = c.fov;
        std::size_t from = mark();
        EXPECT_TRUE(Frame(c.size).empty()) << c.size.x << "x" << c.size.y << " fov " << c.fov;
        EXPECT_TRUE(linesSince(from).empty());
    }
}

TEST_F(Overlay, FieldsOfViewJustInsideTheOpenRangeStillDraw) {
    Arrange(false, 0);
    AssignPair();
    // Values just inside the open range still give exactly the reference output.
    for (float fov : {1.0f, 179.0f}) {
        game().camera->fov = fov;
        EXPECT_EQ(Frame(), Expected(true, true)) << "fov " << fov;
    }
}

// A ball that is not finite in place, size or turn, or so far out or so large that its outline's
// points overflow float, is left unoutlined; the other ball still is, and the pair logic goes on as
// before.
TEST_F(Overlay, NonFiniteBallIsNotOutlined) {
    struct Case { const char* what; void (*spoil)(travenor::sim::Ball&); };
    // Each spoiler touches one field of one ball; the FLT_MAX values are finite yet overflow once
    // the outline's points are computed.
    const Case cases[] = {
        {"location NaN", [](travenor::sim::Ball& b) { b.location.x = NAN; }},
        {"location infinite", [](travenor::sim::Ball& b) { b.location.z = INFINITY; }},
        {"radius NaN", [](travenor::sim::Ball& b) { b.radius = NAN; }},
        {"radius infinite", [](travenor::sim::Ball& b) { b.radius = -INFINITY; }},
        {"location and radius float's largest", [](travenor::sim::Ball& b) {
             b.location = {FLT_MAX, FLT_MAX, FLT_MAX};
             b.radius = FLT_MAX;
         }},
    };
    for (const Case& c : cases) {
        // spoiled picks the ball: for 0 the expectation is Expected(false, true), orange alone,
        // and for 1 blue alone.
        for (int spoiled : {0, 1}) {
            Arrange(false, 0);
            AssignPair();
            c.spoil(BallAt(spoiled));
            std::size_t from = mark();
            auto calls = Frame();
            EXPECT_EQ(calls, Expected(spoiled != 0, spoiled != 1)) << c.what << " on ball " << spoiled;
            // Every line endpoint drawn for the healthy ball must be finite.
            for (auto& call : calls)
                if (call.type == DrawCall::Type::DrawLine) {
                    EXPECT_TRUE(std::isfinite(call.start.x) && std::isfinite(call.start.y) &&
                                std::isfinite(call.end.x) && std::isfinite(call.end.y))
                        << c.what;
                }
            // A ball left unoutlined is not reported in the log.
            EXPECT_TRUE(linesSince(from).empty()) << c.what;
        }
    }
}
