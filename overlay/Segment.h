// Straight piece from start to end. A point's parameter t = ((end − start)·(p − start)) / |end − start|²
// is 0 at start and 1 at end.
#pragma once
#include "overlay/VectorMath.h"

namespace overlay {

struct Segment {
    Vector start;
    Vector end;
};

inline float SegmentParameter(const Segment& s, Vector p) {
    const Vector along = s.end - s.start;
    const float length = Length(along);
    return Dot(along, p - s.start) / (length * length);
}

// On the segment's line (the sine of the angle under 0.001, a point at start passing) with 0 ≤ t ≤ 1.
inline bool PointOnSegment(const Segment& s, Vector p) {
    const Vector toStart = Normalize(s.start - p);
    const Vector along = Normalize(s.end - s.start);
    if (static_cast<double>(Length(Cross(along, toStart))) > 0.001) return false;
    const float t = SegmentParameter(s, p);
    return t >= 0.0f && t <= 1.0f;
}

}  // namespace overlay
