// One drawn frame: the canvas a drawable receives, and everything drawn on it.
#pragma once
#include <emmintrin.h>

#include <cmath>
#include <vector>

#include "sim/Registry.h"
#include "travenor/ValueTypes.h"

namespace travenor::sim {

struct CameraView {
    Vector location;
    Rotator rotation;
    float fov = 90;                    // horizontal, degrees
};

struct TRAVENOR_API DrawCall {
    enum class Type { SetColor, DrawLine } type;
    LinearColor color;                 // SetColor
    Vector2F start, end;               // DrawLine
    bool operator==(const DrawCall&) const;
};

// A pinhole camera with a horizontal field of view, as the frustum of a plugin's overlay assumes:
// x = W/2 + (d·R / d·F)·f, y = H/2 − (d·U / d·F)·f with f = (W/2) / tan(fov/2), d the offset from
// the camera and F, R, U its forward, right and up axes (the game's rotator conventions: a positive
// yaw turns +X toward +Y, a positive pitch raises +X toward +Z, roll turns about +X).
class TRAVENOR_API CameraProjection {
public:
    CameraProjection(const CameraView& view, Vector2 size);
    Vector2F project(Vector location) const;            // behind the camera comes out mirrored; cull first
    double depth(Vector location) const;                // distance in front of the camera along F
    double apparentRadius(Vector center, float radius) const;  // pixels a sphere spans there; 0 behind the camera

private:
    double origin_[3], forward_[3], right_[3], up_[3];
    double halfWidth_, halfHeight_, focal_;
};

// A double beyond float's range becomes an infinity of its sign, so that converting it to float is
// defined and gives that infinity.
inline double WithinFloat(double value) {
    constexpr double kMost = 3.4028234663852886e38;  // the largest float
    if (std::fabs(value) > kMost) return value > 0 ? INFINITY : -INFINITY;
    return value;
}

// A canvas position from its double coordinates: both converted at once, each rounding as its own
// conversion would.
inline Vector2F ToFloats(double x, double y) {
    alignas(16) float pair[4];
    _mm_store_ps(pair, _mm_cvtpd_ps(_mm_unpacklo_pd(_mm_set_sd(WithinFloat(x)), _mm_set_sd(WithinFloat(y)))));
    return {pair[0], pair[1]};
}

// Inline, as project: the host checks every projected point's depth.
inline double CameraProjection::depth(Vector location) const {
    return (location.x - origin_[0]) * forward_[0] + (location.y - origin_[1]) * forward_[1] +
           (location.z - origin_[2]) * forward_[2];
}

// Inline: every projected outline point crosses into the host through it.
inline Vector2F CameraProjection::project(Vector location) const {
    const double d[3] = {location.x - origin_[0], location.y - origin_[1], location.z - origin_[2]};
    double forward = d[0] * forward_[0] + d[1] * forward_[1] + d[2] * forward_[2];
    if (std::fabs(forward) < 1e-6) forward = forward < 0 ? -1e-6 : 1e-6;
    const double right = d[0] * right_[0] + d[1] * right_[1] + d[2] * right_[2];
    const double up = d[0] * up_[0] + d[1] * up_[1] + d[2] * up_[2];
    const double scale = focal_ / forward;
    return ToFloats(halfWidth_ + right * scale, halfHeight_ - up * scale);
}

struct TRAVENOR_API Canvas : Object {
    static constexpr Kind kKind = Kind::Canvas;
    Canvas(Vector2 size, CameraView view) : Object(kKind), size(size), view(view), projection(view, size) {}
    Vector2 size;
    CameraView view;
    CameraProjection projection;
    std::vector<DrawCall> calls;       // in the order the plugins made them
    // Where tests and benchmarks watch how often the frame's projection is asked for, and for what.
    bool recordProjections = false;
    std::vector<Vector> projections;   // ProjectF's arguments, in call order, while recording
    void recordProjection(Vector location);  // out of line, off the projection's fast path
};

}  // namespace travenor::sim
