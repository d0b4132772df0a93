// The overlay's maths: rotators, rotations, planes, segments, spheres, the view frustum and the
// outline's points, on the cases that pin each formula down.
#include <gtest/gtest.h>

#include <cmath>

#include "overlay/Frustum.h"
#include "overlay/SphereOutline.h"
#include "sim/Canvas.h"

using namespace overlay;

namespace {

// A tolerance of 0 demands exact equality, which the identity and plane checks below rely on.
void ExpectNear(Vector actual, Vector expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A frustum built through a real canvas of the given size.
Frustum FrustumAt(Vector location, Quat rotation, float fov, Vector2 size) {
    // The frustum takes its aspect from this canvas, and near and far are fixed at 50 and 20000,
    // so every frustum test has its corners at x = 50 and x = 20000.
    travenor::sim::Canvas canvas(size, {});
    return BuildFrustum(CanvasWrapper(canvas.address()), rotation, location, fov, 50.0f, 20000.0f);
}

}  // namespace

TEST(Rotation, RotatorToQuatAndRotateVector) {
    Quat identity = RotatorToQuat({0, 0, 0});
    EXPECT_EQ(identity.x, 0.0f);
    EXPECT_EQ(identity.y, 0.0f);  // may be a negative zero
    EXPECT_EQ(identity.z, 0.0f);
    EXPECT_EQ(identity.w, 1.0f);
    Vector v{1.5f, -2.25f, 3.0f};
    ExpectNear(RotateVector(v, identity), v, 0);

    // These checks show that 16384 in one component is a quarter turn: the second component turns
    // +x to +y, the first turns +x to +z, and the third turns +z to +y.
    Quat yaw = RotatorToQuat({0, 16384, 0});
    EXPECT_NEAR(yaw.x, 0, 1e-7);
    EXPECT_NEAR(yaw.y, 0, 1e-7);
    EXPECT_NEAR(yaw.z, std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(yaw.w, std::sqrt(0.5f), 1e-6);
    ExpectNear(RotateVector({1, 0, 0}, yaw), {0, 1, 0}, 1e-5f);
    ExpectNear(RotateVector({1, 0, 0}, RotatorToQuat({16384, 0, 0})), {0, 0, 1}, 1e-5f);
    ExpectNear(RotateVector({0, 0, 1}, RotatorToQuat({0, 0, 16384})), {0, 1, 0}, 1e-5f);
}

TEST(Plane, NormalFollowsThePointOrder) {
    // The normal is the opposite of (b − a) × (c − a), here −(0, 0, 1), and swapping the first and
    // last points flips it.
    Plane plane = PlaneFromPoints({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    ExpectNear(plane.normal, {0, 0, -1}, 0);
    EXPECT_EQ(plane.d, 0.0f);
    ExpectNear(PlaneFromPoints({0, 1, 0}, {1, 0, 0}, {0, 0, 0}).normal, {0, 0, 1}, 0);
    Plane offset = PlaneFromPoints({0, 0, 5}, {1, 0, 5}, {0, 1, 5});
    EXPECT_EQ(offset.d, 5.0f);  // (0, 0, −1)·(x, y, 5) + 5 = 0 on the plane
}

TEST(Segment, PointsOnAndOffTheSegment) {
    // Both ends count as on the segment. The parameter is the fraction of the way from start to
    // end, so 2.5 on a length of 10 gives 0.25.
    const Segment s{{0, 0, 0}, {10, 0, 0}};
    struct { Vector p; bool on; } cases[] = {
        {{0, 0, 0}, true}, {{10, 0, 0}, true}, {{5, 0, 0}, true},
        {{5, 1, 0}, false}, {{11, 0, 0}, false}, {{-1, 0, 0}, false}};
    for (auto& c : cases) EXPECT_EQ(PointOnSegment(s, c.p), c.on) << c.p.x << "," << c.p.y;
    EXPECT_EQ(SegmentParameter(s, {2.5f, 0, 0}), 0.25f);
}

TEST(Sphere, SegmentTouchesOrMissesTheSphere) {
    // Touching the surface at an end or at a tangent counts as a hit. The last case misses
    // although its line passes 5 from the centre, because the segment's nearest point is its start
    // (20, 5), about 20.6 away.
    const Sphere sphere{{0, 0, 0}, {}, 10};
    struct { const char* name; Segment s; bool hits; } cases[] = {
        {"end on the surface", {{100, 0, 0}, {10, 0, 0}}, true},
        {"start on the surface", {{-10, 0, 0}, {-100, 0, 0}}, true},
        {"tangent between the ends", {{-50, 10, 0}, {50, 10, 0}}, true},
        {"through the centre", {{-50, 0, 0}, {50, 0, 0}}, true},
        {"pointing at it, stopping short", {{100, 0, 0}, {20, 0, 0}}, false},
        {"passing just outside", {{-50, 10.01f, 0}, {50, 10.01f, 0}}, false},
        {"closest approach beyond an end", {{20, 5, 0}, {50, 5, 0}}, false}};
    for (auto& c : cases) EXPECT_EQ(SegmentHitsSphere(sphere, c.s), c.hits) << c.name;
}

TEST(Frustum, CornersAndPlanesOfAWideCanvas) {
    // At 90 degrees the half-width equals the distance, and the half-height is 1080 / 1920 =
    // 0.5625 of it: 11250 at the far end and 28.125 at the near end. Corners run far first, then
    // near, and every plane points inward, so the near plane is x − 50 and the far plane is −x +
    // 20000.
    Frustum f = FrustumAt({0, 0, 0}, {0, 0, 0, 1}, 90, {1920, 1080});
    const Vector corners[8] = {{20000, -20000, 11250}, {20000, 20000, 11250}, {20000, 20000, -11250},
                               {20000, -20000, -11250}, {50, -50, 28.125f}, {50, 50, 28.125f},
                               {50, 50, -28.125f}, {50, -50, -28.125f}};
    for (int i = 0; i < 8; ++i) ExpectNear(f.corners[i], corners[i], i < 4 ? 0.1f : 1e-4f);
    const Vector normals[6] = {{0.490f, 0, -0.872f}, {0.490f, 0, 0.872f}, {0.707f, 0.707f, 0},
                               {0.707f, -0.707f, 0}, {1, 0, 0}, {-1, 0, 0}};
    const float ds[6] = {0, 0, 0, 0, -50, 20000};
    for (int i = 0; i < 6; ++i) {
        ExpectNear(f.planes[i].normal, normals[i], 1e-3f);
        EXPECT_NEAR(f.planes[i].d, ds[i], i == 5 ? 0.01f : 1e-3f) << "plane " << i;
    }
}

TEST(Frustum, ContainmentAtTheBounds) {
    Frustum f = FrustumAt({0, 0, 0}, {0, 0, 0, 1}, 90, {1920, 1080});
    // Inside needs n · p + d > −radius on every plane. So (50, 0, 0), lying on the near plane, is
    // out, while (45, 0, 0) with radius 10 is in. At x = 1000 the half-height is 562.5, which sits
    // between the 560 and 570 cases.
    struct { Vector p; float radius; bool inside; } cases[] = {
        {{1000, 0, 0}, 0, true},   {{10, 0, 0}, 0, false},    {{1000, 1100, 0}, 0, false},
        {{1000, 0, 560}, 0, true}, {{1000, 0, 570}, 0, false}, {{50, 0, 0}, 0, false},
        {{20001, 0, 0}, 0, false}, {{45, 0, 0}, 10, true},     {{45, 0, 0}, 0, false}};
    for (auto& c : cases)
        EXPECT_EQ(f.ContainsPoint(c.p, c.radius), c.inside) << c.p.x << "," << c.p.y << "," << c.p.z;
}

TEST(Frustum, AspectSetsTheVerticalExtentOnly) {
    // Only the vertical extent scales, by height over width: doubling the width halves z.
    Frustum square = FrustumAt({0, 0, 0}, {0, 0, 0, 1}, 90, {1000, 1000});
    EXPECT_FLOAT_EQ(square.corners[0].z, -square.corners[0].y);
    Frustum wide = FrustumAt({0, 0, 0}, {0, 0, 0, 1}, 90, {2000, 1000});
    EXPECT_FLOAT_EQ(wide.corners[0].y, square.corners[0].y);
    EXPECT_FLOAT_EQ(wide.corners[0].z, square.corners[0].z * 0.5f);
}

TEST(Frustum, DegenerateViewsAreNotFinite) {
    EXPECT_TRUE(FrustumAt({0, 0, 0}, {0, 0, 0, 1}, 90, {1920, 1080}).IsFinite());
    EXPECT_FALSE(FrustumAt({0, 0, 0}, {0, 0, 0, 1}, 90, {1920, 0}).IsFinite());
    EXPECT_FALSE(FrustumAt({0, 0, 0}, {0, 0, 0, 1}, 90, {0, 1080}).IsFinite());
    EXPECT_FALSE(FrustumAt({0, 0, 0}, {0, 0, 0, 1}, 0, {1920, 1080}).IsFinite());
    EXPECT_FALSE(FrustumAt({0, 0, 0}, {0, 0, 0, 1}, NAN, {1920, 1080}).IsFinite());
}

TEST(OutlinePoints, PolesAndFirstMeridianTurnWithTheBall) {
    // Points lie at 0.95 of the radius. A meridian runs pole to pole over indices 0 to 15 in 12
    // degree steps, so index 1 is 95 × (−sin 12°, cos 12°) in y and z.
    const Sphere ball{{0, 0, 0}, {0, 0, 0, 1}, 100};
    ExpectNear(OutlinePoint(ball, 0, 0), {0, 0, 95}, 0);
    ExpectNear(OutlinePoint(ball, 0, 15), {0, 0, -95}, 1e-3f);
    ExpectNear(OutlinePoint(ball, 0, 1), {0, -19.75f, 92.92f}, 0.01f);
    ExpectNear(OutlinePoint(ball, 7, 0), {0, 0, 95}, 1e-4f);  // both poles are in every meridian

    // The point is turned by the ball's rotation and then moved by its centre, so (0, −19.75) in x
    // and y becomes (19.75, 0).
    const Sphere turned{{10, 20, 30}, RotatorToQuat({0, 16384, 0}), 100};
    ExpectNear(OutlinePoint(turned, 0, 1), {10 + 19.75f, 20, 30 + 92.92f}, 0.01f);
}
