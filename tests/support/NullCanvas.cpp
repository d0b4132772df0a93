/*
 * Counts projections and lines, handing back a point's x and y unchanged and keeping only the
 * latest line's ends.
 */
#include "tests/support/NullCanvas.h"

namespace testing_support {

Vector2F NullCanvas::ProjectF(Vector location) {
    ++projections;
    return {location.x, location.y};
}

void NullCanvas::DrawLine(Vector2F start, Vector2F end) {
    ++lines;
    latest[0] = start;
    latest[1] = end;
}

}  // namespace testing_support
