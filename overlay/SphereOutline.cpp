#include "overlay/SphereOutline.h"

#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace overlay {
namespace {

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

// Four points at a time. Every lane runs exactly the single-precision operations of the scalar
// helpers (Dot, Length, RotateVector, ...) in the same order, and packed IEEE arithmetic rounds each
// lane as scalar arithmetic does, so the results are bit for bit those of the one-at-a-time maths.
namespace lanes {

using Lanes = float __attribute__((vector_size(16)));
using LaneMask = int __attribute__((vector_size(16)));

inline Lanes Sqrt(Lanes v) {
#if defined(__SSE2__)
    return _mm_sqrt_ps(v);
#else
    for (int i = 0; i < 4; ++i) v[i] = std::sqrt(v[i]);
    return v;
#endif
}

struct Vector4 {
    Lanes x, y, z;
};

inline Lanes Splat(float f) { return Lanes{f, f, f, f}; }
inline Vector4 Splat(Vector v) { return {Splat(v.x), Splat(v.y), Splat(v.z)}; }
inline Vector4 operator+(const Vector4& a, const Vector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector4 operator-(const Vector4& a, const Vector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector4 operator*(const Vector4& v, Lanes s) { return {v.x * s, v.y * s, v.z * s}; }
inline Vector4 operator/(const Vector4& v, Lanes s) { return {v.x / s, v.y / s, v.z / s}; }
inline Lanes Dot(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector4 Cross(const Vector4& a, const Vector4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Lanes Length(const Vector4& v) { return Sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

inline Vector4 RotateVector(const Vector4& v, Quat q) {
    const Lanes qx = Splat(q.x), qy = Splat(q.y), qz = Splat(q.z), qw = Splat(q.w);
    const Lanes tx = v.x * qw + v.z * qy - v.y * qz;
    const Lanes ty = v.y * qw - v.z * qx + v.x * qz;
    const Lanes tz = v.z * qw + v.y * qx - v.x * qy;
    const Lanes tw = -v.x * qx - v.y * qy - v.z * qz;
    return {-tw * qx + tx * qw - ty * qz + tz * qy, -tw * qy + tx * qz + ty * qw - tz * qx,
            -tw * qz - tx * qy + ty * qx + tz * qw};
}

}  // namespace lanes

using lanes::Lanes;
using lanes::LaneMask;
using lanes::Splat;
using lanes::Vector4;

// The largest float whose widening to double is not above 0.001: a float f has double(f) > 0.001
// exactly when f is above it.
float CollinearLimit() {
    float limit = 0.001f;
    if (static_cast<double>(limit) > 0.001) limit = std::nextafter(limit, 0.0f);
    return limit;
}

// The outline's points, meridian by meridian, in lanes of four.
struct OutlinePoints {
    static constexpr int kCount = kMeridians * kPointsPerMeridian;
    static constexpr int kGroups = kCount / 4;
    static_assert(kPointsPerMeridian % 4 == 0);
    Vector4 groups[kGroups];

    Vector at(int meridian, int point) const {
        const int n = meridian * kPointsPerMeridian + point;
        const Vector4& g = groups[n / 4];
        return {g.x[n % 4], g.y[n % 4], g.z[n % 4]};
    }
};

void MakePoints(const Sphere& sphere, OutlinePoints& out) {
    const Turns& turns = TurnTable();
    // The first turn depends only on the point's place in its meridian: sixteen of them serve all.
    const Vector base{0, 0, sphere.radius * 0.95f};
    Vector4 firstTurn[kPointsPerMeridian / 4];
    for (int j = 0; j < kPointsPerMeridian; ++j) {
        const Vector v = overlay::RotateVector(base, turns.point[j]);
        firstTurn[j / 4].x[j % 4] = v.x;
        firstTurn[j / 4].y[j % 4] = v.y;
        firstTurn[j / 4].z[j % 4] = v.z;
    }
    const Vector4 center = Splat(sphere.center);
    for (int i = 0; i < kMeridians; ++i)
        for (int g = 0; g < kPointsPerMeridian / 4; ++g)
            out.groups[i * (kPointsPerMeridian / 4) + g] =
                RotateVector(RotateVector(firstTurn[g], turns.meridian[i]), sphere.rotation) + center;
}

// Visibility of every point: inside the frustum (Frustum::ContainsPoint with radius 0) and not behind
// the occluder (SegmentHitsSphere from the point to the camera), with what does not change within
// the call (the planes' unit normals, the camera's own test against the occluder) taken once.
void WorkOutVisibility(const OutlinePoints& points, const Frustum& frustum, const Sphere& occluder,
                       Vector viewPoint, bool visible[OutlinePoints::kCount]) {
    if (Length(occluder.center - viewPoint) <= occluder.radius) {  // every sight line starts inside it
        for (int n = 0; n < OutlinePoints::kCount; ++n) visible[n] = false;
        return;
    }
    Vector4 unit[6];
    Lanes d[6];
    for (int p = 0; p < 6; ++p) {
        unit[p] = Splat(frustum.planes[p].normal / overlay::Length(frustum.planes[p].normal));
        d[p] = Splat(frustum.planes[p].d);
    }
    const Vector4 center = Splat(occluder.center), eye = Splat(viewPoint);
    const Lanes radius = Splat(occluder.radius), zero = Splat(0.0f), one = Splat(1.0f);
    const Lanes collinear = Splat(CollinearLimit());

    for (int g = 0; g < OutlinePoints::kGroups; ++g) {
        const Vector4& x = points.groups[g];
        LaneMask outside = {0, 0, 0, 0};
        for (int p = 0; p < 6; ++p) outside |= Dot(unit[p], x) + d[p] + zero <= zero;

        const Vector4 toCenter = center - x;
        const LaneMask startInside = Length(toCenter) <= radius;
        const Vector4 sight = eye - x;
        const Lanes length = Length(sight);
        const Vector4 foot = x + sight * (Dot(sight, toCenter) / (length * length));
        const LaneMask lineMisses = Length(center - foot) > radius;
        const Vector4 toStart = (x - foot) / Length(x - foot);
        const Vector4 along = sight / length;
        const LaneMask offLine = Length(Cross(along, toStart)) > collinear;
        const Lanes t = Dot(sight, foot - x) / (length * length);
        const LaneMask hidden = startInside | (~lineMisses & ~offLine & (t >= zero) & (t <= one));
        const LaneMask shown = ~outside & ~hidden;
        for (int lane = 0; lane < 4; ++lane) visible[g * 4 + lane] = shown[lane] != 0;
    }
}

}  // namespace

Vector OutlinePoint(const Sphere& sphere, int meridian, int point) {
    const Turns& turns = TurnTable();
    const Vector base{0, 0, sphere.radius * 0.95f};
    return RotateVector(RotateVector(RotateVector(base, turns.point[point]), turns.meridian[meridian]),
                        sphere.rotation) + sphere.center;
}

void DrawSphereOutline(Sphere sphere, CanvasWrapper canvas, const Frustum& frustum, Vector viewPoint) {
    OutlinePoints points;
    MakePoints(sphere, points);
    bool visible[OutlinePoints::kCount];
    WorkOutVisibility(points, frustum, Sphere{sphere.center, sphere.rotation, sphere.radius * 0.9f}, viewPoint,
                      visible);
    auto shown = [&](int i, int j) { return visible[i * kPointsPerMeridian + j]; };

    for (int k = 0; k < kMeridians; ++k) {
        for (int l = 0; l < kPointsPerMeridian - 1; ++l) {
            if (!shown(k, l)) continue;
            const Vector a = points.at(k, l);
            if (shown(k, l + 1)) canvas.DrawLine(canvas.ProjectF(a), canvas.ProjectF(points.at(k, l + 1)));
            if (l >= 1) {
                const int next = (k + 1) % kMeridians;
                if (shown(next, l)) canvas.DrawLine(canvas.ProjectF(a), canvas.ProjectF(points.at(next, l)));
            }
        }
    }
}

}  // namespace overlay
