// Four single-precision values at once, in SSE2 registers. Every operation is the IEEE operation of
// scalar float arithmetic applied lane by lane (one rounding each, no fused multiply-add, nothing
// reordered), so a lane computes bit for bit what the same expression computes on one float.
#pragma once
#include <immintrin.h>

#if !defined(__SSE2__) && !defined(_M_X64) && !(defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#error "the overlay's four-lane arithmetic needs SSE2"
#endif

#include "overlay/Quat.h"

namespace overlay::lanes {

struct Lanes {
    __m128 v;
};

// All bits set in a lane where a comparison held, clear where it did not (or met a not-a-number).
struct Mask {
    __m128 v;
};

inline Lanes Splat(float f) { return {_mm_set1_ps(f)}; }
inline Lanes Load(const float* aligned) { return {_mm_load_ps(aligned)}; }
inline void Store(float* aligned, Lanes a) { _mm_store_ps(aligned, a.v); }
// Lane n of a and of b to out[2n] and out[2n + 1].
inline void StorePairs(float* aligned, Lanes a, Lanes b) {
    _mm_store_ps(aligned, _mm_unpacklo_ps(a.v, b.v));
    _mm_store_ps(aligned + 4, _mm_unpackhi_ps(a.v, b.v));
}

inline Lanes operator+(Lanes a, Lanes b) { return {_mm_add_ps(a.v, b.v)}; }
inline Lanes operator-(Lanes a, Lanes b) { return {_mm_sub_ps(a.v, b.v)}; }
inline Lanes operator*(Lanes a, Lanes b) { return {_mm_mul_ps(a.v, b.v)}; }
inline Lanes operator/(Lanes a, Lanes b) { return {_mm_div_ps(a.v, b.v)}; }
inline Lanes operator-(Lanes a) { return {_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))}; }  // flips the sign bit only
inline Lanes Sqrt(Lanes a) { return {_mm_sqrt_ps(a.v)}; }
inline Lanes Abs(Lanes a) { return {_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)}; }  // clears the sign bit only
inline Lanes Max(Lanes a, Lanes b) { return {_mm_max_ps(a.v, b.v)}; }  // b where either is not-a-number

inline Mask operator<(Lanes a, Lanes b) { return {_mm_cmplt_ps(a.v, b.v)}; }
inline Mask operator<=(Lanes a, Lanes b) { return {_mm_cmple_ps(a.v, b.v)}; }
inline Mask operator>=(Lanes a, Lanes b) { return {_mm_cmpge_ps(a.v, b.v)}; }
inline Mask operator>(Lanes a, Lanes b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
inline Mask operator|(Mask a, Mask b) { return {_mm_or_ps(a.v, b.v)}; }
inline Mask operator&(Mask a, Mask b) { return {_mm_and_ps(a.v, b.v)}; }
inline Mask operator~(Mask a) { return {_mm_xor_ps(a.v, _mm_castsi128_ps(_mm_set1_epi32(-1)))}; }
inline Mask None() { return {_mm_setzero_ps()}; }
inline int Bits(Mask m) { return _mm_movemask_ps(m.v); }  // bit n set when lane n holds

struct Vector4 {
    Lanes x, y, z;
};

inline Vector4 Splat(Vector v) { return {Splat(v.x), Splat(v.y), Splat(v.z)}; }
inline Vector4 operator+(const Vector4& a, const Vector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector4 operator-(const Vector4& a, const Vector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector4 operator*(const Vector4& v, Lanes s) { return {v.x * s, v.y * s, v.z * s}; }
inline Vector4 operator/(const Vector4& v, Lanes s) { return {v.x / s, v.y / s, v.z / s}; }
inline Lanes Dot(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector4 Cross(const Vector4& a, const Vector4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Lanes Length(const Vector4& v) { return Sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// A rotation's four components, each in all four lanes.
struct QuatLanes {
    Lanes x, y, z, w;
};

inline QuatLanes Splat(Quat q) { return {Splat(q.x), Splat(q.y), Splat(q.z), Splat(q.w)}; }

// overlay::RotateVector, term for term.
inline Vector4 RotateVector(const Vector4& v, const QuatLanes& q) {
    const Lanes qx = q.x, qy = q.y, qz = q.z, qw = q.w;
    const Lanes tx = v.x * qw + v.z * qy - v.y * qz;
    const Lanes ty = v.y * qw - v.z * qx + v.x * qz;
    const Lanes tz = v.z * qw + v.y * qx - v.x * qy;
    const Lanes tw = -v.x * qx - v.y * qy - v.z * qz;
    return {-tw * qx + tx * qw - ty * qz + tz * qy, -tw * qy + tx * qz + ty * qw - tz * qx,
            -tw * qz - tx * qy + ty * qx + tz * qw};
}
inline Vector4 RotateVector(const Vector4& v, Quat q) { return RotateVector(v, Splat(q)); }

}  // namespace overlay::lanes
