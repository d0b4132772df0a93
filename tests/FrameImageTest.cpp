// Frames a user looks at: each ball drawn as the rim the camera really sees and outlined in its
// team's colour, whatever the coordinates handed to the picture.
#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "host/picture/FrameImage.h"
#include "host/picture/RgbImage.h"
#include "host/picture/SceneView.h"
#include "tests/support/HostFixture.h"
#include "tests/support/Picture.h"

using testing_support::CheckRim;
using testing_support::HostTest;
using testing_support::Picture;
using travenor::host::Rgb;

namespace {

// Pixels and draw calls are compared against these colours exactly, channel by channel.
constexpr Rgb kBlue{0, 0, 255}, kOrange{255, 165, 0};

// Signed distances to a convex outline's edges, positive inside, whichever way round it runs.
double DistanceInside(const std::vector<Vector2F>& outline, Vector2F p) {
    // Shoelace sum: its sign gives the outline's direction. For the square (0,0),(1,0),(1,1),(0,1)
    // it is 0+1+1+0 = 2, which is positive, so the cross products are used as they are.
    double area = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const Vector2F a = outline[i], b = outline[(i + 1) % outline.size()];
        area += double(a.x) * b.y - double(b.x) * a.y;
    }
    double nearest = INFINITY;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const Vector2F a = outline[i], b = outline[(i + 1) % outline.size()];
        const double ex = b.x - a.x, ey = b.y - a.y, length = std::hypot(ex, ey);
        // Repeated points give zero-length edges, which would divide by zero.
        if (length == 0) continue;
        // The cross product divided by the edge's length is the signed perpendicular distance to
        // that edge's line. For a convex outline, the smallest of these is how deep inside the
        // point lies, and a negative value is how far outside it is.
        const double cross = (ex * (p.y - a.y) - ey * (p.x - a.x)) / length;
        nearest = std::min(nearest, area > 0 ? cross : -cross);
    }
    // INFINITY when the outline has no usable edge.
    return nearest;
}

// Every line end point the plugins drew in the colour set before it.
std::vector<Vector2F> EndPointsIn(const travenor::sim::Canvas& canvas, Rgb colour) {
    std::vector<Vector2F> points;
    // Draw calls made before any SetColor, or after a different colour, are skipped.
    bool current = false;
    for (auto& call : canvas.calls) {
        if (call.type == travenor::sim::DrawCall::Type::SetColor) {
            const Rgb c = travenor::host::ToRgb(call.color);
            current = c.r == colour.r && c.g == colour.g && c.b == colour.b;
        } else if (current) {
            points.push_back(call.start);
            points.push_back(call.end);
        }
    }
    return points;
}

}  // namespace

// Counts pixels of each colour within 30 pixels of each ball's projected centre. Each ball must
// show its own colour and none of the other's, and the sky near the top must show neither.
TEST_F(HostTest, FrameImageShowsEachBallOutlinedInItsColour) {
    LoadKorvane();
    host->execute("match start balls 2");
    host->execute("canvas 800 450");
    host->execute("camera 0 -3000 300 -1200 16384 0 110");
    host->execute("ball 0 place -300 -1500 92.75");
    host->execute("ball 1 place 400 -1200 92.75");
    const auto file = folder / "frame.png";
    host->execute("frame " + file.generic_string());  // the console reads a backslash as an escape

    Picture picture;
    ASSERT_TRUE(picture.read(file));
    ASSERT_EQ(picture.width, 800);
    auto canvas = game().drawFrame();  // where the host projects each ball's centre
    Vector2F blue = canvas->projection.project(game().server->balls[0]->location);
    Vector2F orange = canvas->projection.project(game().server->balls[1]->location);
    EXPECT_GT(picture.count(blue.x, blue.y, 30, kBlue), 100);
    EXPECT_EQ(picture.count(blue.x, blue.y, 30, kOrange), 0);
    EXPECT_GT(picture.count(orange.x, orange.y, 30, kOrange), 100);
    EXPECT_EQ(picture.count(orange.x, orange.y, 30, kBlue), 0);
    EXPECT_EQ(picture.count(400, 60, 40, kBlue) + picture.count(400, 60, 40, kOrange), 0);  // sky: nothing
}

// The command's reply names the folder. Twelve ticks with frames on leave 3 pictures, and the
// twelve ticks after "frames off" add none.
TEST_F(HostTest, FramesCommandWritesFramesIntoTheFolderItNames) {
    LoadKorvane();
    host->execute("match start balls 2");
    host->execute("canvas 320 180");
    auto lines = run("frames 4 " + (folder / "shots").generic_string());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], testing::HasSubstr((folder / "shots").generic_string()));
    host->execute("tick 12");
    host->execute("frames off");
    host->execute("tick 12");
    int written = 0;
    for (auto& entry : std::filesystem::directory_iterator(folder / "shots")) written += entry.path().extension() == ".png";
    EXPECT_EQ(written, 3);
}

// ---- A sphere's rim through a pinhole camera.

TEST(SphereRim, StraightAheadIsACircleOfTheTangentConesRadius) {
    // Camera at the origin looking along +X; 800 wide at 90° gives a focal length of 400 pixels.
    const travenor::sim::CameraProjection projection({{0, 0, 0}, {0, 0, 0}, 90}, {800, 600});
    // Example: a focal length of 400, a distance of 1000 and a radius of 100 give 400·100/√990000
    // ≈ 40.2 pixels around the centre (400,300).
    auto rim = travenor::host::SphereRim(projection, {0, 0, 0}, {1000, 0, 0}, 100);
    ASSERT_TRUE(rim.has_value());
    const double expected = 400 * 100 / std::sqrt(1000.0 * 1000 - 100 * 100);  // f·tan of the cone's half angle
    for (auto p : *rim) EXPECT_NEAR(std::hypot(p.x - 400, p.y - 300), expected, 1e-3);
}

TEST(SphereRim, AwayFromTheMiddleOfTheViewItStretchesAwayFromIt) {
    const travenor::sim::CameraProjection projection({{0, 0, 0}, {0, 0, 0}, 120}, {800, 450});
    auto rim = travenor::host::SphereRim(projection, {0, 0, 0}, {800, 1000, 0}, 92.75f);  // far to the right
    ASSERT_TRUE(rim.has_value());
    float left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
    for (auto p : *rim) left = std::min(left, p.x), right = std::max(right, p.x), top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    EXPECT_GT(right - left, 1.5f * (bottom - top));
}

// Each case must make SphereRim return no value.
struct NoRimCase { const char* name; Vector center; float radius; };

class SphereRimAbsent : public testing::TestWithParam<NoRimCase> {};

TEST_P(SphereRimAbsent, NothingIsDrawn) {
    const travenor::sim::CameraProjection projection({{0, 0, 0}, {0, 0, 0}, 90}, {800, 600});
    EXPECT_FALSE(travenor::host::SphereRim(projection, {0, 0, 0}, GetParam().center, GetParam().radius).has_value());
}

// NaN and infinity stand for centres that cannot be projected.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();
INSTANTIATE_TEST_SUITE_P(Cases, SphereRimAbsent, testing::Values(
    NoRimCase{"CameraInside", {50, 0, 0}, 100},
    NoRimCase{"BehindTheCamera", {-1000, 0, 0}, 100},
    NoRimCase{"AcrossTheCameraPlane", {50, 200, 0}, 100},
    NoRimCase{"NotFinite", {kNaN, 0, 0}, 100},
    NoRimCase{"InfinitelyFar", {kInf, 0, 0}, 100},
    NoRimCase{"NoRadius", {1000, 0, 0}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A ball near the edge of a wide view: the rim the host draws is the one Korvane outlines.

class EdgeBallTest : public HostTest {
protected:
    // The wide 120° view puts ball 0 near its edge, where perspective stretches the rim most.
    void SetUp() override {
        HostTest::SetUp();
        LoadKorvane();
        host->execute("match start balls 2");
        host->execute("canvas 800 450");
        host->execute("camera 0 -3000 300 0 16384 0 120");
        host->execute("ball 0 place -1000 -2200 92.75");  // near the right edge of the view
        host->execute("ball 1 place 0 -1000 92.75");
    }
    // An empty vector when there is no rim, so the size check below fails instead of throwing.
    std::vector<Vector2F> blueRim() {
        auto canvas = game().drawFrame();
        auto rim = travenor::host::SphereRim(canvas->projection, canvas->view.location, game().server->balls[0]->location,
                                             game().server->balls[0]->radius);
        return rim.value_or(std::vector<Vector2F>{});
    }
};

// The blue outline's end points are compared with a plain disc of apparentRadius and with the
// computed rim. More than 20 points lie over a pixel outside the disc, none lie more than a pixel
// outside the rim, and the outline reaches at least 90% of the rim's extent to the right.
TEST_F(EdgeBallTest, OutlineLiesOnTheDrawnRimWhereACircleWouldNotHoldIt) {
    auto canvas = game().drawFrame();
    const auto ends = EndPointsIn(*canvas, kBlue);
    const auto rim = blueRim();
    ASSERT_GT(ends.size(), 100u);
    ASSERT_EQ(rim.size(), std::size_t(travenor::host::kRimPoints));

    const Vector center = game().server->balls[0]->location;
    const Vector2F middle = canvas->projection.project(center);
    const double circle = canvas->projection.apparentRadius(center, 92.75f);
    int outsideCircle = 0, outsideRim = 0;
    double reach = 0, rimReach = 0;
    for (auto p : ends) {
        outsideCircle += std::hypot(p.x - middle.x, p.y - middle.y) > circle + 1;
        outsideRim += DistanceInside(rim, p) < -1;
        reach = std::max(reach, double(p.x - middle.x));
    }
    for (auto p : rim) rimReach = std::max(rimReach, double(p.x - middle.x));
    EXPECT_GT(outsideCircle, 20);                        // a plain disc would leave much of the outline hanging off it
    EXPECT_EQ(outsideRim, 0);
    EXPECT_GT(reach, 0.9 * rimReach);                    // and the rim is no larger than what the outline surrounds
}

// Checks points on the rim with a tolerance of 3 pixels. At least 90% must have ball grey inside
// and field green outside.
TEST_F(EdgeBallTest, FrameImageDrawsThatRim) {
    const auto file = folder / "edge.png";
    host->execute("frame " + file.generic_string());
    Picture picture;
    ASSERT_TRUE(picture.read(file));
    auto check = CheckRim(picture, blueRim(), 3, travenor::host::kFieldGreen, travenor::host::kBallGrey);
    ASSERT_GT(check.points, 80);
    EXPECT_GE(check.ballInside, check.points * 9 / 10);
    EXPECT_GE(check.fieldOutside, check.points * 9 / 10);
}

// ---- Coordinates of any size reach the picture without ever becoming an int they do not fit.

struct HostileScene { const char* name; const char* camera; const char* ball; const char* canvas; };

class HostileFrame : public HostTest, public testing::WithParamInterface<HostileScene> {};

// For extreme cameras, balls and canvases, the frame must still be drawn and written as a picture
// at least one pixel wide.
TEST_P(HostileFrame, IsWrittenWhole) {
    LoadKorvane();
    host->execute("match start balls 2");
    host->execute(std::string("canvas ") + GetParam().canvas);
    host->execute(std::string("camera ") + GetParam().camera);
    host->execute(std::string("ball 0 place ") + GetParam().ball);
    const auto file = folder / "hostile.png";
    const auto lines = run("frame " + file.generic_string());
    EXPECT_THAT(lines, testing::Contains(testing::StartsWith("Frame drawn")));
    EXPECT_THAT(lines, testing::Contains("Frame written to " + file.generic_string()));
    Picture picture;
    ASSERT_TRUE(picture.read(file));
    EXPECT_GE(picture.width, 1);
}

// "0 0" and "100000 3" test canvases that are empty or very lopsided. The remaining cases test
// extreme coordinates and fields of view.
INSTANTIATE_TEST_SUITE_P(Cases, HostileFrame, testing::Values(
    HostileScene{"BallFarBeyondTheFloats", "0 -3000 300 0 16384 0 90", "3e38 3e38 3e38", "320 180"},
    HostileScene{"BallOnTheCamera", "0 -3000 300 0 16384 0 90", "0 -3000 300", "320 180"},
    HostileScene{"BallGrazingTheNearPlane", "0 -3000 300 0 16384 0 90", "0 -2990 300", "320 180"},
    HostileScene{"AlmostFlatView", "0 -3000 300 0 16384 0 179.999", "-1000 -2900 92", "320 180"},
    HostileScene{"NeedleView", "0 -3000 300 0 16384 0 0.0001", "0 -1000 300", "320 180"},
    HostileScene{"CameraFarAway", "1e30 -1e30 1e30 0 16384 0 90", "0 0 92", "320 180"},
    HostileScene{"NoCanvas", "0 -3000 300 0 16384 0 90", "0 -1000 92", "0 0"},
    HostileScene{"CanvasBeyondThePicture", "0 -3000 300 0 16384 0 90", "0 -1000 92", "100000 3"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines and fills with far-off or NaN coordinates must be clipped to the image. The diagonal from
// ±1e6 lights (10,10) but not (10,20).
TEST(RgbImage, ShapesFromFarOutsideLandOnlyInside) {
    travenor::host::RgbImage image(40, 30, {0, 0, 0});
    const Rgb white{255, 255, 255};
    image.line(-1e6, -1e6, 1e6, 1e6, white);      // the diagonal through the picture
    EXPECT_EQ(image.at(10, 10).r, 255);
    EXPECT_EQ(image.at(10, 20).r, 0);

    // Ends this far out leave no precision to place the line by; whatever lands, lands on it.
    travenor::host::RgbImage far(40, 30, {0, 0, 0});
    far.line(-1e30, -1e30, 1e30, 1e30, white);
    far.line(NAN, 0, 20, 20, white);
    far.line(-1e30, 5, -1e29, 5, white);          // wholly to the left
    // Only pixels on the diagonal may be lit, whatever the three far lines left there.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            if (x != y) {
                ASSERT_EQ(far.at(x, y).r, 0) << x << "," << y;
            }
        }

    travenor::host::RgbImage filled(40, 30, {0, 0, 0});
    // A square far larger than the image fills every pixel, corners included.
    filled.fillConvex({{-3e38f, -3e38f}, {3e38f, -3e38f}, {3e38f, 3e38f}, {-3e38f, 3e38f}}, white);
    EXPECT_EQ(filled.at(0, 0).r, 255);
    EXPECT_EQ(filled.at(39, 29).r, 255);

    travenor::host::RgbImage untouched(40, 30, {0, 0, 0});
    // A triangle with a NaN vertex, and one lying wholly outside the image, must each leave every
    // pixel black.
    untouched.fillConvex({{0, 0}, {NAN, 10}, {30, 30}}, white);
    untouched.fillConvex({{1e9f, 1e9f}, {2e9f, 1e9f}, {2e9f, 2e9f}}, white);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(untouched.at(x, y).r, 0) << x << "," << y;
}
