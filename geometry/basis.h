#pragma once
// An orientation built from a viewing direction and an up vector (the view frame of a module's
// shadow light).
#include "geometry/matrix3.h"
#include "geometry/vec3.h"

// With f the normalised direction and u the normalised up vector, `out` gets the columns
// r = normalised (f x u), u and normalised (r x -u); with up (0, -1, 0) the third column is the
// horizontal part of the direction, normalised. A direction along the up vector has no f x u;
// r is then taken perpendicular to u on its own, so the result stays a finite rotation basis.
void BuildBasisFromDirection(Matrix3 &out, const Vec3 &direction, const Vec3 &up);
