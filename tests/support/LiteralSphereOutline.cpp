#include "tests/support/LiteralSphereOutline.h"

#include <cmath>
#include <vector>

using namespace overlay;

void LiteralDrawSphereOutline(Sphere sphere, CanvasWrapper canvas, const Frustum& frustum, Vector viewPoint) {
    const float R = sphere.radius * 0.95f;
    const Vector base{0, 0, R};
    std::vector<std::vector<Vector>> points;
    for (int i = 0; i < 30; ++i) {
        const float a = static_cast<float>(i) * 6.283185f / 30 * 0.5f;
        const Quat qi{0, 0, std::sin(a), std::cos(a)};
        std::vector<Vector> meridian;
        for (int j = 0; j < 16; ++j) {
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
        for (int l = 0; l <= 14; ++l) {
            const Vector a = points[k][l];
            if (!visible(a)) continue;
            const Vector b = points[k][l + 1];
            if (visible(b)) canvas.DrawLine(canvas.ProjectF(a), canvas.ProjectF(b));
            if (l >= 1) {
                const Vector c = points[(k + 1) % 30][l];
                if (visible(c)) canvas.DrawLine(canvas.ProjectF(a), canvas.ProjectF(c));
            }
        }
    }
}
