/*
 * Builds the camera's view volume as eight corners and six inward-facing planes, and tests points
 * against it. BuildFrustum fills both arrays, ContainsPoint reads only the planes, and IsFinite
 * tells whether a degenerate view spoiled them.
 */
#include "overlay/Frustum.h"

#include <cmath>

namespace overlay {

bool Frustum::ContainsPoint(Vector point, float radius) const {
    for (const Plane& plane : planes) {
        // Normals are divided by their length on every test, so ContainsPoint does not rely on the
        // stored normals being unit length.
        const Vector unit = plane.normal / Length(plane.normal);
        const float s = Dot(unit, point) + plane.d + radius;
        if (s <= 0) return false;
    }
    return true;
}

bool Frustum::IsFinite() const {
    for (const Plane& plane : planes)
        if (!std::isfinite(plane.normal.x) || !std::isfinite(plane.normal.y) || !std::isfinite(plane.normal.z) ||
            !std::isfinite(plane.d))
            return false;
    return true;
}

Frustum BuildFrustum(CanvasWrapper canvas, Quat rotation, Vector location, float fov, float nearDistance,
                     float farDistance) {
    const Vector forward = Normalize(RotateVector({1, 0, 0}, rotation));
    const Vector right = Normalize(RotateVector({0, 1, 0}, rotation));
    const Vector up = Normalize(RotateVector({0, 0, 1}, rotation));

    const float width = static_cast<float>(canvas.GetSize().x);
    const float height = static_cast<float>(canvas.GetSize().y);
    const float aspect = width / height;
    // Tangent of half the horizontal field of view in radians: for fov 90, t is 1, so at a far
    // distance of 20000 the width is 40000 and, at aspect 16:9, the height is 22500.
    const float t = std::tan(fov * 0.5f * 0.017453292f);
    const float farWidth = 2 * t * farDistance;
    const float farHeight = farWidth / aspect;
    const float nearWidth = 2 * t * nearDistance;
    const float nearHeight = nearWidth / aspect;

    const Vector farCentre = location + forward * farDistance;
    const Vector nearCentre = location + forward * nearDistance;
    const float hf = farHeight * 0.5f, wf = farWidth * 0.5f, hn = nearHeight * 0.5f, wn = nearWidth * 0.5f;

    Frustum f;
    Vector* c = f.corners;
    c[0] = farCentre + up * hf - right * wf;
    c[1] = farCentre + up * hf + right * wf;
    c[2] = farCentre - up * hf + right * wf;
    c[3] = farCentre - up * hf - right * wf;
    c[4] = nearCentre + up * hn - right * wn;
    c[5] = nearCentre + up * hn + right * wn;
    c[6] = nearCentre - up * hn + right * wn;
    c[7] = nearCentre - up * hn - right * wn;

    // Each triple is ordered so the cross product points into the volume. A zero-height canvas
    // makes the upper and lower corners coincide, so the left and right planes come out
    // not-a-number.
    f.planes[0] = PlaneFromPoints(c[0], c[1], c[4]);  // top
    f.planes[1] = PlaneFromPoints(c[2], c[3], c[6]);  // bottom
    f.planes[2] = PlaneFromPoints(c[0], c[4], c[3]);  // left
    f.planes[3] = PlaneFromPoints(c[5], c[1], c[6]);  // right
    f.planes[4] = PlaneFromPoints(c[4], c[5], c[7]);  // near
    f.planes[5] = PlaneFromPoints(c[1], c[0], c[2]);  // far
    return f;
}

}  // namespace overlay
