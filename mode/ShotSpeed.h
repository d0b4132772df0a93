// The shot log's speed figure: km/h = |v| · 0.036 + 0.5, all in single precision (the squares
// summed x, y, z; the product rounded to float before 0.5 is added), written as "%f" writes it.
#pragma once
#include <cmath>
#include <string>

#include "travenor/ValueTypes.h"

inline float ShotSpeedKmh(Vector velocity) {
    float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    float product = speed * 0.036f;
    return product + 0.5f;
}

inline std::string ShotSpeedText(float kmh) { return std::to_string(static_cast<double>(kmh)); }
