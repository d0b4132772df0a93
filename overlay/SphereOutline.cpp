#include "overlay/SphereOutline.h"

#include <cmath>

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

// The visibility of one point, worked out the same way as Frustum::ContainsPoint and
// SegmentHitsSphere, with what does not change within one call (the planes' unit normals, the
// camera's own test against the occluder, the sight line's length) taken once instead of per use.
class Visibility {
public:
    Visibility(const Frustum& frustum, const Sphere& occluder, Vector viewPoint)
        : center_(occluder.center), radius_(occluder.radius), viewPoint_(viewPoint),
          cameraInside_(Length(occluder.center - viewPoint) <= occluder.radius) {
        for (int p = 0; p < 6; ++p) {
            unitNormal_[p] = frustum.planes[p].normal / Length(frustum.planes[p].normal);
            d_[p] = frustum.planes[p].d;
        }
    }

    bool operator()(Vector x) const { return InFrustum(x) && !Hidden(x); }

private:
    bool InFrustum(Vector x) const {
        for (int p = 0; p < 6; ++p)
            if (Dot(unitNormal_[p], x) + d_[p] + 0.0f <= 0) return false;
        return true;
    }

    // The sight line from x to the camera touches the occluder.
    bool Hidden(Vector x) const {
        if (cameraInside_) return true;
        if (Length(center_ - x) <= radius_) return true;
        const Vector d = viewPoint_ - x;
        const float length = Length(d);
        const Vector foot = x + d * (Dot(d, center_ - x) / (length * length));
        if (Length(center_ - foot) > radius_) return false;
        const Vector toStart = Normalize(x - foot);
        const Vector along = d / length;
        if (static_cast<double>(Length(Cross(along, toStart))) > 0.001) return false;
        const float t = Dot(d, foot - x) / (length * length);
        return t >= 0.0f && t <= 1.0f;
    }

    Vector unitNormal_[6];
    float d_[6];
    Vector center_;
    float radius_;
    Vector viewPoint_;
    bool cameraInside_;
};

}  // namespace

Vector OutlinePoint(const Sphere& sphere, int meridian, int point) {
    const Turns& turns = TurnTable();
    const Vector base{0, 0, sphere.radius * 0.95f};
    return RotateVector(RotateVector(RotateVector(base, turns.point[point]), turns.meridian[meridian]),
                        sphere.rotation) + sphere.center;
}

void DrawSphereOutline(Sphere sphere, CanvasWrapper canvas, const Frustum& frustum, Vector viewPoint) {
    Vector points[kMeridians][kPointsPerMeridian];
    for (int i = 0; i < kMeridians; ++i)
        for (int j = 0; j < kPointsPerMeridian; ++j) points[i][j] = OutlinePoint(sphere, i, j);

    const Visibility visibility(frustum, Sphere{sphere.center, sphere.rotation, sphere.radius * 0.9f}, viewPoint);
    signed char known[kMeridians][kPointsPerMeridian];  // -1 not yet worked out, else 0 or 1
    for (auto& row : known)
        for (auto& v : row) v = -1;
    auto visible = [&](int i, int j) {
        if (known[i][j] < 0) known[i][j] = visibility(points[i][j]) ? 1 : 0;
        return known[i][j] == 1;
    };

    for (int k = 0; k < kMeridians; ++k) {
        for (int l = 0; l < kPointsPerMeridian - 1; ++l) {
            if (!visible(k, l)) continue;
            const Vector a = points[k][l];
            if (visible(k, l + 1)) canvas.DrawLine(canvas.ProjectF(a), canvas.ProjectF(points[k][l + 1]));
            if (l >= 1) {
                const int next = (k + 1) % kMeridians;
                if (visible(next, l)) canvas.DrawLine(canvas.ProjectF(a), canvas.ProjectF(points[next][l]));
            }
        }
    }
}

}  // namespace overlay
