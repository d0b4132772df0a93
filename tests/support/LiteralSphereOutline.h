// The sphere outline evaluated literally, step by step as its description reads: the turns' sines
// and cosines worked out per meridian and per point, and every visibility test redone at every use.
// The reference the fast outline must match call for call, bit for bit.
#pragma once
#include <vector>

#include "overlay/Frustum.h"
#include "overlay/Sphere.h"
#include "tests/support/NullCanvas.h"

// Each drawn line projects its start, then its end, then draws. Defined for the host's canvas and
// for the benchmarks' null canvas.
template <class Canvas>
void LiteralDrawSphereOutlineOn(const overlay::Sphere& sphere, Canvas& canvas, const overlay::Frustum& frustum,
                                Vector viewPoint);
extern template void LiteralDrawSphereOutlineOn(const overlay::Sphere&, CanvasWrapper&, const overlay::Frustum&,
                                                Vector);
extern template void LiteralDrawSphereOutlineOn(const overlay::Sphere&, testing_support::NullCanvas&,
                                                const overlay::Frustum&, Vector);

// LiteralDrawSphereOutlineOn the host's canvas.
void LiteralDrawSphereOutline(overlay::Sphere sphere, CanvasWrapper canvas, const overlay::Frustum& frustum,
                              Vector viewPoint);

// The points whose projection the drawn lines need, each once, in the order of first need (a line's
// start before its end).
std::vector<Vector> LiteralFirstProjections(overlay::Sphere sphere, const overlay::Frustum& frustum,
                                            Vector viewPoint);
