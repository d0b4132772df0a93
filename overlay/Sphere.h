// Sphere standing for a ball: centre, the ball's orientation, radius. A segment touches it when an
// end lies within the radius, or when the foot of the perpendicular from the centre onto the
// segment's line lies within the radius and between the ends.
#pragma once
#include "overlay/Quat.h"
#include "overlay/Segment.h"

namespace overlay {

struct Sphere {
    Vector center;
    Quat rotation;
    float radius = 0;
};

inline bool SegmentHitsSphere(const Sphere& sphere, const Segment& segment) {
    const Vector c = sphere.center, a = segment.start, b = segment.end;
    if (Length(c - b) <= sphere.radius) return true;
    if (Length(c - a) <= sphere.radius) return true;
    const Vector d = b - a;
    const float length = Length(d);
    const Vector foot = a + d * (Dot(d, c - a) / (length * length));
    if (Length(c - foot) > sphere.radius) return false;
    return PointOnSegment(segment, foot);
}

}  // namespace overlay
