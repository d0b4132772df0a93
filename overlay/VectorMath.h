// Component-wise helpers on the host's Vector, single precision, no guards.
#pragma once
#include <cmath>

#include "travenor/ValueTypes.h"

namespace overlay {

inline Vector operator+(Vector a, Vector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector operator-(Vector a, Vector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector operator*(Vector v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline Vector operator/(Vector v, float s) { return {v.x / s, v.y / s, v.z / s}; }
inline float Dot(Vector a, Vector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector Cross(Vector a, Vector b) {       // a × b
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(Vector v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
inline Vector Normalize(Vector v) { return v / Length(v); }  // a zero vector gives non-finite components

}  // namespace overlay
