#pragma once
// The value types of all 3D arithmetic, in one include.
#include "geometry/colour.h"
#include "geometry/matrix3.h"
#include "geometry/quaternion.h"
#include "geometry/scale_factor.h"
#include "geometry/vec3.h"
