/*
 * Implements the simulated frame's out-of-line parts; the constructor turns the view's rotator
 * into three axes once, so the inline project and depth need only dot products per point.
 */
#include "sim/Canvas.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace travenor::sim {

bool DrawCall::operator==(const DrawCall& o) const {
    // Floats compare by their bits: an identical NaN is equal, while 0 and -0 differ.
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (type != o.type) return false;
    // Each kind compares only its own fields.
    if (type == Type::SetColor)
        return same(color.R, o.color.R) && same(color.G, o.color.G) && same(color.B, o.color.B) &&
               same(color.A, o.color.A);
    return same(start.x, o.start.x) && same(start.y, o.start.y) && same(end.x, o.end.x) && same(end.y, o.end.y);
}

namespace {

struct Axes { double f[3], r[3], u[3]; };

// The camera's forward, right and up axes. Same conventions as the game's rotators: a positive
// yaw turns +X toward +Y, a positive pitch raises +X toward +Z, roll turns about +X.
Axes CameraAxes(Rotator rot) {
    // A full turn of 65536 units is 2π, so each unit adds π/65536 to the quaternion's half angle.
    const double half = M_PI / 65536.0;
    double hp = rot.pitch * half, hy = rot.yaw * half, hr = rot.roll * half;
    double sp = std::sin(hp), cp = std::cos(hp), sy = std::sin(hy), cy = std::cos(hy);
    double sr = std::sin(hr), cr = std::cos(hr);
    // With pitch and roll zero the quaternion is (0, 0, sin hy, cos hy), so yaw 16384, a quarter
    // turn, rotates +X onto +Y.
    double qx = cr * sp * sy - sr * cp * cy, qy = -cr * sp * cy - sr * cp * sy;
    double qz = cr * cp * sy - sr * sp * cy, qw = cr * cp * cy + sr * sp * sy;
    auto rotate = [&](double vx, double vy, double vz, double* out) {
        // v + 2w(q×v) + 2q×(q×v)
        double cx = qy * vz - qz * vy, cy2 = qz * vx - qx * vz, cz = qx * vy - qy * vx;
        double ccx = qy * cz - qz * cy2, ccy = qz * cx - qx * cz, ccz = qx * cy2 - qy * cx;
        out[0] = vx + 2 * (qw * cx + ccx);
        out[1] = vy + 2 * (qw * cy2 + ccy);
        out[2] = vz + 2 * (qw * cz + ccz);
    };
    Axes axes;
    rotate(1, 0, 0, axes.f);
    rotate(0, 1, 0, axes.r);
    rotate(0, 0, 1, axes.u);
    return axes;
}

}  // namespace

CameraProjection::CameraProjection(const CameraView& view, Vector2 size) {
    Axes axes = CameraAxes(view.rotation);
    for (int i = 0; i < 3; ++i) forward_[i] = axes.f[i], right_[i] = axes.r[i], up_[i] = axes.u[i];
    origin_[0] = view.location.x, origin_[1] = view.location.y, origin_[2] = view.location.z;
    halfWidth_ = size.x * 0.5;
    halfHeight_ = size.y * 0.5;
    // A 1920-wide canvas at fov 90 gives halfWidth 960 and tan 45° = 1, so the focal length is 960
    // pixels.
    focal_ = halfWidth_ / std::tan(view.fov * 0.5 * M_PI / 180.0);
}

double CameraProjection::apparentRadius(Vector center, float radius) const {
    const double distance = depth(center);
    // A sphere of radius 100 at depth 960 with focal 960 spans 100 pixels.
    return distance > 0 ? radius * focal_ / distance : 0;
}

void Canvas::recordProjection(Vector location) { projections.push_back(location); }

}  // namespace travenor::sim
