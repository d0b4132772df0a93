// The frame being drawn. Valid only inside the drawable call that received it.
#pragma once
#include <cstdint>

#include "travenor/Export.h"
#include "travenor/ValueTypes.h"

class TRAVENOR_API CanvasWrapper {
public:
    explicit CanvasWrapper(std::uintptr_t address = 0) noexcept : memory_address(address) {}

    std::uintptr_t memory_address;

    bool IsNull() const;                           // true unless the frame is still being drawn
    Vector2 GetSize() const;                       // canvas size in pixels
    Vector2F ProjectF(Vector location) const;      // world location to canvas position, through the frame's camera
    void DrawLine(Vector2F start, Vector2F end);   // a line in the current colour
    void SetColor(LinearColor color);              // colour of the following lines, 0 to 255 a component
};
