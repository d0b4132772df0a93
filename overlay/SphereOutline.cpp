#include "overlay/SphereOutline.h"

#include <cmath>

#include "overlay/Lanes.h"

namespace overlay {
namespace {

using lanes::Lanes;
using lanes::Mask;
using lanes::Splat;
using lanes::Vector4;

constexpr int kPoints = kMeridians * kPointsPerMeridian;
constexpr int kGroups = kPoints / 4;
static_assert(kPointsPerMeridian % 4 == 0, "a group of four never spans two meridians");

// The turns about Z (one per meridian) and about X (one per point) never change; work them out once.
struct Turns {
    Quat meridian[kMeridians];
    Quat point[kPointsPerMeridian];
};

const Turns& TurnTable() {
    static const Turns turns = [] {
        Turns t;
        for (int i = 0; i < kMeridians; ++i) {
            const float a = static_cast<float>(i) * 6.283185f / 30 * 0.5f;
            t.meridian[i] = {0, 0, std::sin(a), std::cos(a)};
        }
        for (int j = 0; j < kPointsPerMeridian; ++j) {
            const float b = static_cast<float>(j) * 3.1415925f / 15 * 0.5f;
            t.point[j] = {std::sin(b), 0, 0, std::cos(b)};
        }
        return t;
    }();
    return turns;
}

// The largest float whose widening to double is not above 0.001: a float f has double(f) > 0.001
// exactly when f is above it.
float CollinearLimit() {
    float limit = 0.001f;
    if (static_cast<double>(limit) > 0.001) limit = std::nextafter(limit, 0.0f);
    return limit;
}

// The outline's points, meridian by meridian (point n is point[n / 16][n % 16]), one array per
// component so that any four neighbours load as one group.
struct OutlinePoints {
    alignas(16) float x[kPoints];
    alignas(16) float y[kPoints];
    alignas(16) float z[kPoints];

    Vector4 group(int g) const { return {lanes::Load(x + 4 * g), lanes::Load(y + 4 * g), lanes::Load(z + 4 * g)}; }
    void setGroup(int g, const Vector4& v) {
        lanes::Store(x + 4 * g, v.x);
        lanes::Store(y + 4 * g, v.y);
        lanes::Store(z + 4 * g, v.z);
    }
    Vector at(int n) const { return {x[n], y[n], z[n]}; }
};

void MakePoints(const Sphere& sphere, OutlinePoints& out) {
    const Turns& turns = TurnTable();
    // The first turn depends only on the point's place in its meridian: sixteen of them serve all.
    const Vector base{0, 0, sphere.radius * 0.95f};
    OutlinePoints firstTurn;
    for (int j = 0; j < kPointsPerMeridian; ++j) {
        const Vector v = overlay::RotateVector(base, turns.point[j]);
        firstTurn.x[j] = v.x, firstTurn.y[j] = v.y, firstTurn.z[j] = v.z;
    }
    const Vector4 center = Splat(sphere.center);
    for (int i = 0; i < kMeridians; ++i)
        for (int g = 0; g < kPointsPerMeridian / 4; ++g)
            out.setGroup(i * (kPointsPerMeridian / 4) + g,
                         RotateVector(RotateVector(firstTurn.group(g), turns.meridian[i]), sphere.rotation) + center);
}

// Visibility of every point: inside the frustum (Frustum::ContainsPoint with radius 0) and not behind
// the occluder (SegmentHitsSphere from the point to the camera), with what does not change within
// the call (the planes' unit normals) taken once. visible[m] holds meridian m's points, bit j for
// point j. False when no point can be inside the frustum.
bool WorkOutVisibility(const OutlinePoints& points, const Frustum& frustum, const Sphere& sphere,
                       const Sphere& occluder, Vector viewPoint, unsigned visible[kMeridians]) {
    Vector4 unit[6];
    Lanes d[6];
    // Every point meets every plane: a whole-ball shortcut with a rounding margin decided points
    // differently from their own test in extreme scenes, and let a point behind the camera through.
    int planesAcross = 0;
    for (const Plane& plane : frustum.planes) {
        const Vector normal = plane.normal / overlay::Length(plane.normal);
        unit[planesAcross] = Splat(normal), d[planesAcross++] = Splat(plane.d);
    }
    const Vector4 center = Splat(occluder.center), eye = Splat(viewPoint);
    const Lanes radius = Splat(occluder.radius), zero = Splat(0.0f), one = Splat(1.0f);
    const Lanes collinear = Splat(CollinearLimit());

    // A point whose sight line clearly heads away from the centre (sight · toCentre well below zero)
    // has the closest approach behind it, t < 0, and lies well outside the occluder (0.95 against
    // 0.9 of the radius): nothing can hide it. Every value in the test is bounded by the scene's
    // scale, so the rounding of the full test moves its result by a tiny fraction of that scale
    // squared; the limits below leave a wide margin, and not-a-number fails them.
    const double scale = std::fabs(sphere.center.x) + std::fabs(sphere.center.y) + std::fabs(sphere.center.z) +
                         std::fabs(viewPoint.x) + std::fabs(viewPoint.y) + std::fabs(viewPoint.z) + sphere.radius;
    const bool clearFront = sphere.radius > 1e-3f && 0.05 * sphere.radius > 1e-4 * scale && scale < 1e15;
    const Lanes frontLimit = Splat(static_cast<float>(-1e-4 * scale * scale));

    for (int g = 0; g < kGroups; ++g) {
        const Vector4 x = points.group(g);
        Mask outside = lanes::None();
        for (int p = 0; p < planesAcross; ++p) outside = outside | (Dot(unit[p], x) + d[p] + zero <= zero);

        const int perMeridian = kPointsPerMeridian / 4;
        if (g % perMeridian == 0) visible[g / perMeridian] = 0;
        auto keep = [&](Mask shown) {
            visible[g / perMeridian] |= static_cast<unsigned>(lanes::Bits(shown)) << (g % perMeridian * 4);
        };

        const Vector4 toCenter = center - x;
        const Vector4 sight = eye - x;
        const Lanes toward = Dot(sight, toCenter);
        if (clearFront && lanes::Bits(toward < frontLimit) == 0xF) {
            keep(~outside);
            continue;
        }
        const Mask startInside = Length(toCenter) <= radius;
        const Lanes length = Length(sight);
        const Vector4 foot = x + sight * (toward / (length * length));
        const Mask lineMisses = Length(center - foot) > radius;
        const Vector4 toStart = (x - foot) / Length(x - foot);
        const Vector4 along = sight / length;
        const Mask offLine = Length(Cross(along, toStart)) > collinear;
        const Lanes t = Dot(sight, foot - x) / (length * length);
        const Mask hidden = startInside | (~lineMisses & ~offLine & (t >= zero) & (t <= one));
        keep(~outside & ~hidden);
    }
    return true;
}

// Each point's canvas position, asked of the host the first time a drawn line needs it.
class Projections {
public:
    Projections(const OutlinePoints& points, CanvasWrapper& canvas) : points_(points), canvas_(canvas) {}
    Vector2F operator()(int n) {
        if (!known_[n]) {
            at_[n] = canvas_.ProjectF(points_.at(n));
            known_[n] = true;
        }
        return at_[n];
    }

private:
    const OutlinePoints& points_;
    CanvasWrapper& canvas_;
    Vector2F at_[kPoints];
    bool known_[kPoints] = {};
};

}  // namespace

Vector OutlinePoint(const Sphere& sphere, int meridian, int point) {
    const Turns& turns = TurnTable();
    const Vector base{0, 0, sphere.radius * 0.95f};
    return RotateVector(RotateVector(RotateVector(base, turns.point[point]), turns.meridian[meridian]),
                        sphere.rotation) + sphere.center;
}

void DrawSphereOutline(Sphere sphere, CanvasWrapper canvas, const Frustum& frustum, Vector viewPoint) {
    const Sphere occluder{sphere.center, sphere.rotation, sphere.radius * 0.9f};
    // Every sight line starts inside the occluder: nothing can show.
    if (Length(occluder.center - viewPoint) <= occluder.radius) return;

    OutlinePoints points;
    MakePoints(sphere, points);
    unsigned visible[kMeridians];
    if (!WorkOutVisibility(points, frustum, sphere, occluder, viewPoint, visible)) return;

    Projections project(points, canvas);
    auto draw = [&](int a, int b) {
        const Vector2F start = project(a);  // a before b, when both are new
        const Vector2F end = project(b);
        canvas.DrawLine(start, end);
    };
    for (int k = 0; k < kMeridians; ++k) {
        const int next = (k + 1) % kMeridians;
        for (int l = 0; l < kPointsPerMeridian - 1; ++l) {
            if (!(visible[k] >> l & 1)) continue;
            const int a = k * kPointsPerMeridian + l;
            if (visible[k] >> (l + 1) & 1) draw(a, a + 1);
            if (l >= 1 && (visible[next] >> l & 1)) draw(a, next * kPointsPerMeridian + l);
        }
    }
}

}  // namespace overlay
