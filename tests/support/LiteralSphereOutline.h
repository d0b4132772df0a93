// The sphere outline evaluated literally, step by step as its description reads: the turns' sines
// and cosines worked out per meridian and per point, and every visibility test redone at every use.
// The reference the fast outline must match call for call, bit for bit.
#pragma once
#include "overlay/Frustum.h"
#include "overlay/Sphere.h"

void LiteralDrawSphereOutline(overlay::Sphere sphere, CanvasWrapper canvas, const overlay::Frustum& frustum,
                              Vector viewPoint);
