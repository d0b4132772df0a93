// One drawn frame: the canvas a drawable receives, and everything drawn on it.
#pragma once
#include <vector>

#include "sim/Registry.h"
#include "travenor/ValueTypes.h"

namespace travenor::sim {

struct CameraView {
    Vector location;
    Rotator rotation;
    float fov = 90;                    // horizontal, degrees
};

struct DrawCall {
    enum class Type { SetColor, DrawLine } type;
    LinearColor color;                 // SetColor
    Vector2F start, end;               // DrawLine
    bool operator==(const DrawCall&) const;
};

struct TRAVENOR_API Canvas : Object {
    static constexpr Kind kKind = Kind::Canvas;
    Canvas(Vector2 size, CameraView view) : Object(kKind), size(size), view(view) {}
    Vector2 size;
    CameraView view;
    std::vector<DrawCall> calls;       // in the order the plugins made them
};

// World location to canvas position: a pinhole camera with a horizontal field of view.
// Points behind the camera come out mirrored, as from any projection; callers cull first.
TRAVENOR_API Vector2F ProjectToCanvas(const CameraView& view, Vector2 size, Vector location);

// Distance of a location in front of the camera along its view axis; negative behind it.
TRAVENOR_API double ViewDepth(const CameraView& view, Vector location);

}  // namespace travenor::sim
