#include "overlay/SphereOutline.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "overlay/Lanes.h"

namespace overlay {
namespace {

using lanes::Lanes;
using lanes::Mask;
using lanes::Splat;
using lanes::Vector4;

static_assert(kPointsPerMeridian % 4 == 0, "a group of four never spans two meridians");

// The turns about Z (one per meridian) and about X (one per point) never change; work them out once,
// the meridians' also in lanes.
struct Turns {
    Quat meridian[kMeridians];
    lanes::QuatLanes meridianLanes[kMeridians];
    Quat point[kPointsPerMeridian];
};

const Turns& TurnTable() {
    static const Turns turns = [] {
        Turns t;
        for (int i = 0; i < kMeridians; ++i) {
            const float a = static_cast<float>(i) * 6.283185f / 30 * 0.5f;
            t.meridian[i] = {0, 0, std::sin(a), std::cos(a)};
            t.meridianLanes[i] = lanes::Splat(t.meridian[i]);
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

// The largest float s with sqrt(s) <= limit. The square root rounds correctly and never decreases,
// so for any sum of squares s, sqrt(s) <= limit exactly when s <= SquareLimit(limit), and
// sqrt(s) > limit exactly when s > SquareLimit(limit): a length meets a limit without its root.
// Not-a-number stays not-a-number, so every comparison with it fails as the root's would.
float SquareLimit(float limit) {
    if (std::isnan(limit) || limit < 0) return std::isnan(limit) ? limit : -1.0f;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    float s = limit * limit;  // within a few units in the last place of the answer
    while (s > 0 && !(std::sqrt(s) <= limit)) s = std::nextafter(s, 0.0f);
    while (s < kInfinity && std::sqrt(std::nextafter(s, kInfinity)) <= limit) s = std::nextafter(s, kInfinity);
    return s;
}

Lanes SquaredLength(const Vector4& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
Lanes Biggest(const Vector4& v) { return lanes::Max(lanes::Max(lanes::Abs(v.x), lanes::Abs(v.y)), lanes::Abs(v.z)); }

// Lanes where the occlusion test's collinearity check (the sine between the sight line and the way
// from the foot back to the point above 0.001) is certainly false, so its six divisions can be
// skipped. The way back, fromFoot = x − (x + sight·k), is −sight·k up to roundings of at most
// 3ε·|sight·k| + ε·|x| per component (ε = 2⁻²⁴). With |fromFoot| ≥ |x| / 1000 (largest components)
// that is under 6.1e-5·|fromFoot|, so the sine is under 1.05e-4, and normalising and crossing add a
// few ε: the check's squared length stays under 1.2e-8 against its limit of 1e-6. The range limits
// keep every square and quotient on the way a normal float. A not-a-number anywhere makes the
// check's own result not-a-number, which also counts as false.
Mask ClearlyOnLine(const Vector4& x, const Vector4& sight, const Vector4& fromFoot) {
    const Lanes way = Biggest(fromFoot), look = Biggest(sight), low = Splat(1e-15f), high = Splat(1e15f);
    return (way >= Splat(1e-3f) * Biggest(x)) & (way >= low) & (way <= high) & (look >= low) & (look <= high);
}

// RotateVector by a meridian's turn q = (0, 0, s, c) without the terms that multiply by its zero x
// and y. Those terms are ±0 for finite v, and adding ±0 changes a sum only when the sum is zero,
// and then only in its sign; what follows (sums and products, the ball's turn, no division) keeps
// such a difference a matter of a zero's sign. Adding a centre with no zero component then gives
// every point exactly the bits of the full turn: MakePoints takes this path only then.
Vector4 TurnAboutZ(const Vector4& v, const lanes::QuatLanes& q) {
    const Lanes s = q.z, c = q.w;
    const Lanes tx = v.x * c - v.y * s;
    const Lanes ty = v.y * c + v.x * s;
    const Lanes tz = v.z * c;
    const Lanes minusTw = v.z * s;  // tw = −(v.z·s), and negating is exact
    return {tx * c - ty * s, tx * s + ty * c, minusTw * s + tz * c};
}

// Small enough that no product or sum of the turns overflows, so no zero term can be ∞ · 0.
bool TamePoints(const Sphere& sphere) {
    const Quat q = sphere.rotation;
    const Vector c = sphere.center;
    auto within = [](float value, float limit) { return std::fabs(value) <= limit; };  // false for NaN
    return within(sphere.radius, 1e30f) && within(q.x, 2) && within(q.y, 2) && within(q.z, 2) && within(q.w, 2) &&
           within(c.x, 1e30f) && within(c.y, 1e30f) && within(c.z, 1e30f) && c.x != 0 && c.y != 0 && c.z != 0;
}

// Every outline point, four neighbours at a time: each(m, quarter, points) gets points 4·quarter …
// 4·quarter + 3 of meridian m, meridian by meridian.
template <class Each> void MakePoints(const Sphere& sphere, Each each) {
    const Turns& turns = TurnTable();
    // The first turn depends only on the point's place in its meridian: sixteen of them serve all.
    const Vector base{0, 0, sphere.radius * 0.95f};
    alignas(16) float firstX[kPointsPerMeridian], firstY[kPointsPerMeridian], firstZ[kPointsPerMeridian];
    for (int j = 0; j < kPointsPerMeridian; ++j) {
        const Vector v = overlay::RotateVector(base, turns.point[j]);
        firstX[j] = v.x, firstY[j] = v.y, firstZ[j] = v.z;
    }
    const Vector4 center = Splat(sphere.center);
    const lanes::QuatLanes ball = lanes::Splat(sphere.rotation);
    const bool tame = TamePoints(sphere);
    for (int i = 0; i < kMeridians; ++i)
        for (int g = 0; g < kPointsPerMeridian / 4; ++g) {
            const Vector4 first{lanes::Load(firstX + 4 * g), lanes::Load(firstY + 4 * g), lanes::Load(firstZ + 4 * g)};
            const lanes::QuatLanes& meridian = turns.meridianLanes[i];
            const Vector4 onMeridian = tame ? TurnAboutZ(first, meridian) : RotateVector(first, meridian);
            each(i, g, RotateVector(onMeridian, ball) + center);
        }
}

// |q|², worked in double. A rotation q scales every point's offset from the centre by it, as the
// conjugate stands in for the inverse.
double TurnSquared(Quat q) {
    return static_cast<double>(q.x) * q.x + static_cast<double>(q.y) * q.y + static_cast<double>(q.z) * q.z +
           static_cast<double>(q.w) * q.w;
}

// How far from the centre any outline point may lie, with room for rounding: 0.95·|radius|·|q|²,
// raised to |radius|·max(1, |q|²) for a twentieth to spare. A not-a-number in the rotation gives
// not-a-number.
double Reach(const Sphere& sphere) {
    const double turnSquared = TurnSquared(sphere.rotation);
    return std::fabs(static_cast<double>(sphere.radius)) * (turnSquared < 1 ? 1.0 : turnSquared);
}

// True when every outline point certainly passes its own test against the plane (unit · x + d > 0
// as the points' test rounds it), judged once for the whole ball. Each point lies within the reach
// of the centre, give or take roundings of a few ε of it (ε = 2⁻²⁴), so the centre must clear the
// plane by the reach plus the rounding of a point's own test, at most 4ε·(|unit|₁·|x|∞ + |d|) with
// the point's rounding from the centre, which 1e-5 of the scene's magnitudes (and a floor far above
// any underflow) covers many times over. Worked in double, so the judgement's own rounding is
// negligible; anything not finite fails it.
bool BallClearsPlane(const Sphere& sphere, Vector unit, float d) {
    const double reach = Reach(sphere);
    const Vector c = sphere.center;
    const double centre = static_cast<double>(unit.x) * c.x + static_cast<double>(unit.y) * c.y +
                          static_cast<double>(unit.z) * c.z + d;
    const double unitLength = std::sqrt(static_cast<double>(unit.x) * unit.x +
                                        static_cast<double>(unit.y) * unit.y + static_cast<double>(unit.z) * unit.z);
    const double unitSum = std::fabs(unit.x) + std::fabs(unit.y) + std::fabs(unit.z);
    const double farthest = std::max({std::fabs(c.x), std::fabs(c.y), std::fabs(c.z)}) + reach;
    const double margin = 1e-5 * (unitSum * farthest + std::fabs(d)) + 1e-30;
    return std::isfinite(centre) && std::isfinite(farthest) && centre > unitLength * reach + margin;
}

// Thresholds that settle a point's occlusion test without working it through, judged once for the
// ball. A threshold this ball cannot trust is one that no value meets, so its lanes take the full test.
struct Settling {
    float frontLimit = -std::numeric_limits<float>::infinity();  // sight · toCentre below it: shows
    float missSquared = std::numeric_limits<float>::infinity();   // the sight line's distance² above it: shows
    float hitSquared = -std::numeric_limits<float>::infinity();   // below it: the line goes through the occluder
    float waySquared = std::numeric_limits<float>::infinity();    // way² along the line that keeps a hit certain
};

// The occlusion test of a point x with the camera at e, the centre c and the occluder's radius r, as
// the full test rounds it: hidden when |c − x| <= r, else shown when the foot P of c on the line
// x + s·D (D = e − x) lies farther than r from c, else hidden when the way from P back to x is
// parallel to D within a sine of 0.001 and P lies between x and e (0 <= t <= 1). With u = c − x, the
// lanes have S = D·D, T = u·u, A = D·u ("toward") and V = S − A, all as floats.
//
// Clearly in front: A below frontLimit. The closest approach then lies behind the point, t < 0, so
// only the point's own distance from the centre can hide it. That distance is 0.95·radius·|q|² for a
// rotation q; with |q|² >= 0.96 it is at least 0.912·radius, 0.012·radius clear of the occluder.
// scale bounds every coordinate in the test (the centre, the eye, every point through the reach), so
// the full test's roundings move a length by a few ε·scale and a dot product by a few ε·scale²
// (ε = 2⁻²⁴): a radius above 2e-3·scale keeps the margin a hundred times wider than the first, and
// frontLimit = −1e-4·scale² keeps t's sign far beyond the second.
//
// Misses and hits: Q = T·S − A² is S times the square of the line's distance d from the centre
// (Lagrange's identity), so d² is compared with a limit through Q against S·limit² without a root or
// a division. Every value the full test rounds is bounded by s = scale, and the distances it compares
// by the reach U, so its computed |c − P| lies within 26ε·(s + U) of d (its roundings of P, of c − P
// and of the length, the ratio's rounding carried along D, and u's own rounding), less than
// E = 64ε·(s + U). With U <= 2r the rounding of Q and of S·limit² moves the d they tell by at most
// 5ε·limit + 65ε·U, under E as well. So Q > S·(r + 4E)² leaves the full test's distance above r + 2E:
// the line misses, and as x lies on it, |c − x| > r too: shown. Q < S·(r − 4E)² leaves it below
// r − 2E, so the line goes through the occluder; the point is hidden if the two checks on the foot
// hold. Both are settled by the way w = A/√S from x to P and the way v = V/√S from P to e, each at
// least W = 100·E: the rounded way back from P to x is off −D by under 10ε·w + 3ε·(s + U), a sine
// under 1/2000 + 10ε that the roundings of normalising and crossing (some 20ε more) keep below
// 0.001; and t, within that much over |D| of w/|D| = 1 − v/|D|, stays inside [0, 1]. The squared
// tests read w >= W as A > 0 and A² >= S·W², v >= W as V > 0 and V² >= S·W², rounding far below
// their margin. A miss also needs S >= W², which keeps S and Q normal; a hit implies it. r − 4E >=
// r/2, s <= 1e8 and r >= 1e-2 keep every value the lanes and the full test round between float's
// normal range's ends.
Settling SettleOcclusion(const Sphere& sphere, float occluderRadius, Vector viewPoint) {
    Settling settle;
    const double reach = Reach(sphere);
    const double scale = std::fabs(sphere.center.x) + std::fabs(sphere.center.y) + std::fabs(sphere.center.z) +
                         std::fabs(viewPoint.x) + std::fabs(viewPoint.y) + std::fabs(viewPoint.z) + reach;
    if (TurnSquared(sphere.rotation) >= 0.96 && sphere.radius > 1e-3f && sphere.radius > 2e-3 * scale && scale < 1e15)
        settle.frontLimit = static_cast<float>(-1e-4 * scale * scale);

    const double r = occluderRadius;
    const double error = 64 * std::ldexp(scale + reach, -24);
    const double way = 100 * error;
    if (r >= 1e-2 && scale <= 1e8 && reach <= 2 * r && 4 * error <= r / 2) {
        const auto above = [](double square) {  // the smallest float not below square
            const float f = static_cast<float>(square);
            return f < square ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
        };
        const auto below = [](double square) {  // the largest float not above square
            const float f = static_cast<float>(square);
            return f > square ? std::nextafter(f, 0.0f) : f;
        };
        settle.missSquared = above((r + 4 * error) * (r + 4 * error));
        settle.hitSquared = below((r - 4 * error) * (r - 4 * error));
        settle.waySquared = above(way * way);
    }
    return settle;
}

// The test of a point's visibility, for four points at once: inside the frustum
// (Frustum::ContainsPoint with radius 0) and not behind the occluder (SegmentHitsSphere from the point
// to the camera), with what does not change within the call (the planes' unit normals) taken once.
// It answers with bit n set where lane n shows.
auto VisibilityTest(const Frustum& frustum, const Sphere& sphere, const Sphere& occluder, Vector viewPoint) {
    Vector4 unit[6];
    Lanes d[6];
    // Only the planes that some point may fail are tested point by point, and only the points that
    // the ball's thresholds (SettleOcclusion) leave open take the occlusion test in full.
    int planesAcross = 0;
    for (const Plane& plane : frustum.planes) {
        const Vector normal = plane.normal / overlay::Length(plane.normal);
        if (BallClearsPlane(sphere, normal, plane.d)) continue;
        unit[planesAcross] = Splat(normal), d[planesAcross++] = Splat(plane.d);
    }
    const Vector4 center = Splat(occluder.center), eye = Splat(viewPoint);
    const Lanes zero = Splat(0.0f), one = Splat(1.0f);
    const Lanes radiusSquared = Splat(SquareLimit(occluder.radius));
    static const float collinearSquared = SquareLimit(CollinearLimit());
    const Lanes collinear = Splat(collinearSquared);

    const Settling settling = SettleOcclusion(sphere, occluder.radius, viewPoint);
    const Lanes frontLimit = Splat(settling.frontLimit), missSquared = Splat(settling.missSquared),
                hitSquared = Splat(settling.hitSquared), waySquared = Splat(settling.waySquared);

    // Whether the occluder hides each point: settled by the ball's thresholds where they can, else
    // the full test as the literal rounds it.
    auto hidden = [=](const Vector4& x) {
        const Vector4 toCenter = center - x;
        const Vector4 sight = eye - x;
        const Lanes toward = Dot(sight, toCenter);
        const Mask front = toward < frontLimit;
        if (lanes::Bits(front) == 0xF) return lanes::None();
        const Lanes sightSquared = SquaredLength(sight), toCenterSquared = SquaredLength(toCenter);
        const Lanes spread = toCenterSquared * sightSquared - toward * toward;  // S·(the line's distance)²
        const Lanes beyond = sightSquared - toward;
        const Lanes wayLimit = sightSquared * waySquared;
        const Mask shows = front | ((spread > sightSquared * missSquared) & (sightSquared >= waySquared));
        const Mask hides = (spread < sightSquared * hitSquared) & (toward > zero) & (toward * toward >= wayLimit) &
                           (beyond > zero) & (beyond * beyond >= wayLimit);
        if (lanes::Bits(shows | hides) == 0xF) return hides;

        const Mask startInside = toCenterSquared <= radiusSquared;
        const Lanes length = Length(sight);
        const Vector4 foot = x + sight * (toward / (length * length));
        const Mask lineMisses = SquaredLength(center - foot) > radiusSquared;
        const Lanes t = Dot(sight, foot - x) / (length * length);
        const Mask mayHide = ~startInside & ~lineMisses & (t >= zero) & (t <= one);
        const Vector4 fromFoot = x - foot;
        Mask offLine = lanes::None();
        if (lanes::Bits(mayHide & ~ClearlyOnLine(x, sight, fromFoot)) != 0) {
            const Vector4 toStart = fromFoot / Length(fromFoot);
            const Vector4 along = sight / length;
            offLine = SquaredLength(Cross(along, toStart)) > collinear;
        }
        return startInside | (mayHide & ~offLine);
    };

    return [=](const Vector4& x) {
        Mask outside = lanes::None();
        // The literal adds the zero radius too; that only turns −0 into +0, which compare alike.
        for (int p = 0; p < planesAcross; ++p) outside = outside | (Dot(unit[p], x) + d[p] <= zero);
        return static_cast<unsigned>(lanes::Bits(~outside & ~hidden(x)));
    };
}

}  // namespace

Vector OutlinePoint(const Sphere& sphere, int meridian, int point) {
    const Turns& turns = TurnTable();
    const Vector base{0, 0, sphere.radius * 0.95f};
    return RotateVector(RotateVector(RotateVector(base, turns.point[point]), turns.meridian[meridian]),
                        sphere.rotation) + sphere.center;
}

bool HasOutline(const Sphere& sphere) {
    constexpr double kFarthestPoint = 1e30;
    // A not-a-number or infinity anywhere in the centre, the radius or the rotation makes the sum
    // one, and fails the comparison.
    const double reach = Reach(sphere);
    for (float coordinate : {sphere.center.x, sphere.center.y, sphere.center.z})
        if (!(std::fabs(static_cast<double>(coordinate)) + reach <= kFarthestPoint)) return false;
    return true;
}

bool SeeOutline(const Sphere& sphere, const Frustum& frustum, Vector viewPoint, SeenOutline& seen) {
    const Sphere occluder{sphere.center, sphere.rotation, sphere.radius * 0.9f};
    // Every sight line starts inside the occluder: nothing can show.
    if (Length(occluder.center - viewPoint) <= occluder.radius) return false;
    const auto shown = VisibilityTest(frustum, sphere, occluder, viewPoint);
    unsigned any = 0;
    MakePoints(sphere, [&](int meridian, int quarter, const lanes::Vector4& points) {
        const unsigned bits = shown(points) << (4 * quarter);
        seen.visible[meridian] = quarter == 0 ? bits : seen.visible[meridian] | bits;
        any |= bits;
        const int first = meridian * kPointsPerMeridian + 4 * quarter;
        lanes::StorePairs(seen.xy[first], points.x, points.y);
        lanes::Store(seen.z + first, points.z);
    });
    return any != 0;
}

void DrawSphereOutline(Sphere sphere, CanvasWrapper canvas, const Frustum& frustum, Vector viewPoint) {
    DrawSphereOutlineOn(sphere, canvas, frustum, viewPoint);
}

}  // namespace overlay
