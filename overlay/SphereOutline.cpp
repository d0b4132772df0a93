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
// the call (the planes' unit normals) taken once. Bit n % 4 of visible[n / 4] is point n's.
void WorkOutVisibility(const OutlinePoints& points, const Frustum& frustum, const Sphere& occluder,
                       Vector viewPoint, int visible[kGroups]) {
    Vector4 unit[6];
    Lanes d[6];
    for (int p = 0; p < 6; ++p) {
        unit[p] = Splat(frustum.planes[p].normal / overlay::Length(frustum.planes[p].normal));
        d[p] = Splat(frustum.planes[p].d);
    }
    const Vector4 center = Splat(occluder.center), eye = Splat(viewPoint);
    const Lanes radius = Splat(occluder.radius), zero = Splat(0.0f), one = Splat(1.0f);
    const Lanes collinear = Splat(CollinearLimit());

    for (int g = 0; g < kGroups; ++g) {
        const Vector4 x = points.group(g);
        Mask outside = lanes::None();
        for (int p = 0; p < 6; ++p) outside = outside | (Dot(unit[p], x) + d[p] + zero <= zero);

        const Vector4 toCenter = center - x;
        const Mask startInside = Length(toCenter) <= radius;
        const Vector4 sight = eye - x;
        const Lanes length = Length(sight);
        const Vector4 foot = x + sight * (Dot(sight, toCenter) / (length * length));
        const Mask lineMisses = Length(center - foot) > radius;
        const Vector4 toStart = (x - foot) / Length(x - foot);
        const Vector4 along = sight / length;
        const Mask offLine = Length(Cross(along, toStart)) > collinear;
        const Lanes t = Dot(sight, foot - x) / (length * length);
        const Mask hidden = startInside | (~lineMisses & ~offLine & (t >= zero) & (t <= one));
        visible[g] = lanes::Bits(~outside & ~hidden);
    }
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
    int visible[kGroups];
    WorkOutVisibility(points, frustum, occluder, viewPoint, visible);
    auto shown = [&](int n) { return (visible[n / 4] >> (n % 4) & 1) != 0; };

    Projections project(points, canvas);
    auto draw = [&](int a, int b) {
        const Vector2F start = project(a);  // a before b, when both are new
        const Vector2F end = project(b);
        canvas.DrawLine(start, end);
    };
    for (int k = 0; k < kMeridians; ++k) {
        for (int l = 0; l < kPointsPerMeridian - 1; ++l) {
            const int a = k * kPointsPerMeridian + l;
            if (!shown(a)) continue;
            if (shown(a + 1)) draw(a, a + 1);
            const int next = (k + 1) % kMeridians * kPointsPerMeridian + l;
            if (l >= 1 && shown(next)) draw(a, next);
        }
    }
}

}  // namespace overlay
