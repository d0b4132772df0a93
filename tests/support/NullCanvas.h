// A canvas that takes an outline's calls at next to no cost, so that a benchmark can time an
// outline's own arithmetic apart from the host's. ProjectF hands back the point's x and y; DrawLine
// keeps a count and the latest line. The members are compiled on their own, out of the callers'
// sight: a call can be neither inlined nor dropped, and its arguments must be worked out.
#pragma once
#include "travenor/ValueTypes.h"

namespace testing_support {

struct NullCanvas {
    Vector2F ProjectF(Vector location);
    void DrawLine(Vector2F start, Vector2F end);

    int projections = 0;
    int lines = 0;
    Vector2F latest[2]{};
};

}  // namespace testing_support
