/*
 * Builds a grid of 30 meridians of 16 points on a sphere of 0.95 times the radius and tests each
 * point for visibility. It reports lines along each meridian and across to the next through a
 * callback. One wrapper draws those lines on a canvas; the other records the points in the order
 * they are first used.
 */
#include "tests/support/LiteralSphereOutline.h"

#include <cmath>

using namespace overlay;

namespace {

// The emission loop; line(a, b, index of a, index of b) for every line it draws, indices as
// meridian · 16 + point.
template <class Line> void EmitLines(const Sphere& sphere, const Frustum& frustum, Vector viewPoint, Line line) {
    // The points sit at 0.95 of the radius and the occluder at 0.9, so a point's own surface does
    // not block its segment to viewPoint.
    const float R = sphere.radius * 0.95f;
    const Vector base{0, 0, R};
    std::vector<std::vector<Vector>> points;
    for (int i = 0; i < 30; ++i) {
        // a is a half-angle, so meridian i is turned i·12° about z, and the 30 meridians go all
        // the way round.
        const float a = static_cast<float>(i) * 6.283185f / 30 * 0.5f;
        const Quat qi{0, 0, std::sin(a), std::cos(a)};
        std::vector<Vector> meridian;
        for (int j = 0; j < 16; ++j) {
            // Likewise point j is turned j·12° about x, so the points run from the pole at j 0 to
            // the opposite pole at j 15.
            const float b = static_cast<float>(j) * 3.1415925f / 15 * 0.5f;
            const Quat qj{std::sin(b), 0, 0, std::cos(b)};
            meridian.push_back(RotateVector(RotateVector(RotateVector(base, qj), qi), sphere.rotation) + sphere.center);
        }
        points.push_back(meridian);
    }
    const Sphere occluder{sphere.center, sphere.rotation, sphere.radius * 0.9f};
    auto visible = [&](Vector x) {
        return frustum.ContainsPoint(x, 0) && !SegmentHitsSphere(occluder, Segment{x, viewPoint});
    };
    for (int k = 0; k < 30; ++k) {
        // l stops at 14 so that l+1 stays within the 16 points. Cross links skip l 0, the pole
        // every meridian shares, and (k+1)%30 takes meridian 29 back to 0.
        for (int l = 0; l <= 14; ++l) {
            const Vector a = points[k][l];
            if (!visible(a)) continue;
            const Vector b = points[k][l + 1];
            if (visible(b)) line(a, b, k * 16 + l, k * 16 + l + 1);
            if (l >= 1) {
                const Vector c = points[(k + 1) % 30][l];
                if (visible(c)) line(a, c, k * 16 + l, (k + 1) % 30 * 16 + l);
            }
        }
    }
}

}  // namespace

template <class Canvas>
void LiteralDrawSphereOutlineOn(const Sphere& sphere, Canvas& canvas, const Frustum& frustum, Vector viewPoint) {
    EmitLines(sphere, frustum, viewPoint, [&](Vector a, Vector b, int, int) {
        const Vector2F start = canvas.ProjectF(a);
        const Vector2F end = canvas.ProjectF(b);
        canvas.DrawLine(start, end);
    });
}
template void LiteralDrawSphereOutlineOn(const Sphere&, CanvasWrapper&, const Frustum&, Vector);
template void LiteralDrawSphereOutlineOn(const Sphere&, testing_support::NullCanvas&, const Frustum&, Vector);

void LiteralDrawSphereOutline(Sphere sphere, CanvasWrapper canvas, const Frustum& frustum, Vector viewPoint) {
    LiteralDrawSphereOutlineOn(sphere, canvas, frustum, viewPoint);
}

std::vector<Vector> LiteralFirstProjections(Sphere sphere, const Frustum& frustum, Vector viewPoint) {
    std::vector<Vector> order;
    std::vector<bool> needed(30 * 16);
    auto need = [&](Vector p, int n) {
        if (!needed[n]) order.push_back(p);
        needed[n] = true;
    };
    EmitLines(sphere, frustum, viewPoint, [&](Vector a, Vector b, int na, int nb) {
        need(a, na);
        need(b, nb);
    });
    return order;
}
