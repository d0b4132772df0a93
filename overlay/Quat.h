// Rotation quaternion: vector part x, y, z, then scalar w.
// RotateVector(v, q) is the vector part of q ⊗ (v, 0) ⊗ q*, with q* = (−x, −y, −z, w); q must have
// unit length, since the conjugate stands in for the inverse.
#pragma once
#include <cmath>

#include "travenor/ValueTypes.h"

namespace overlay {

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};

// Half angles in radians from rotator units by the literal 4.7936912e-5, then
// x = CR·SP·SY − SR·CP·CY, y = −CR·SP·CY − SR·CP·SY, z = CR·CP·SY − SR·SP·CY, w = CR·CP·CY + SR·SP·SY.
inline Quat RotatorToQuat(Rotator r) {
    const float hp = static_cast<float>(r.pitch) * 4.7936912e-5f;
    const float hy = static_cast<float>(r.yaw) * 4.7936912e-5f;
    const float hr = static_cast<float>(r.roll) * 4.7936912e-5f;
    const float SP = std::sin(hp), CP = std::cos(hp);
    const float SY = std::sin(hy), CY = std::cos(hy);
    const float SR = std::sin(hr), CR = std::cos(hr);
    return {CR * SP * SY - SR * CP * CY, -CR * SP * CY - SR * CP * SY, CR * CP * SY - SR * SP * CY,
            CR * CP * CY + SR * SP * SY};
}

inline Vector RotateVector(Vector v, Quat q) {
    const float tx = v.x * q.w + v.z * q.y - v.y * q.z;
    const float ty = v.y * q.w - v.z * q.x + v.x * q.z;
    const float tz = v.z * q.w + v.y * q.x - v.x * q.y;
    const float tw = -v.x * q.x - v.y * q.y - v.z * q.z;
    return {-tw * q.x + tx * q.w - ty * q.z + tz * q.y, -tw * q.y + tx * q.z + ty * q.w - tz * q.x,
            -tw * q.z - tx * q.y + ty * q.x + tz * q.w};
}

}  // namespace overlay
