// Plane: unit normal n and offset d; a point X lies at signed distance n·X + d, positive on the
// side n points to. From three points: n = (p0 − p1) × (p2 − p1), normalised, d = −(n·p1) / |n|.
#pragma once
#include "overlay/VectorMath.h"

namespace overlay {

struct Plane {
    Vector normal;
    float d = 0;
};

inline Plane PlaneFromPoints(Vector p0, Vector p1, Vector p2) {
    const Vector n = Cross(p0 - p1, p2 - p1);
    const float length = Length(n);
    return {n / length, -Dot(n, p1) / length};
}

}  // namespace overlay
