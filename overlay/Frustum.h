// The camera's view volume between a near and a far distance. The field of view is horizontal:
// with T = tan(fov/2), a distance s from the camera spans 2·T·s across and 2·T·s / aspect up.
// Every plane's normal points inward, so an inside point is on the positive side of all six.
#pragma once
#include "overlay/Plane.h"
#include "overlay/Quat.h"
#include "travenor/CanvasWrapper.h"

namespace overlay {

struct Frustum {
    // far top-left, far top-right, far bottom-right, far bottom-left, then the same four near
    Vector corners[8];
    // top, bottom, left, right, near, far
    Plane planes[6];

    // Inside, widened outward by radius; a point exactly on a plane is outside.
    bool ContainsPoint(Vector point, float radius) const;
    bool IsFinite() const;                               // false when a degenerate view made it meaningless
};

Frustum BuildFrustum(CanvasWrapper canvas, Quat rotation, Vector location, float fov, float nearDistance,
                     float farDistance);

}  // namespace overlay
