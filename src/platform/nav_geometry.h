// Geometry that both navigation builds share (the desktop's linked Recast/Detour, the browser's
// module): ground and obstacle footprints, lengths and points along a corner polyline, and how
// an agent's object follows its point on the surface.
#pragma once

#include "platform/math.h"
#include "platform/object.h"

namespace engine {

// Length of the polyline from `from` through the n corners (x, y, z each).
float PolylineLength(const float* from, const float* corners, int n);

// The point `dist` along the polyline from `from` through the corners (its end when beyond).
void PointAlong(const float* from, const float* corners, int n, float dist, float* out);

// A box's footprint in world space: the four corners of its top (ground) or base (obstacle),
// grown by `grow` on every side, in counter-clockwise order seen from above: (-,-), (-,+),
// (+,+), (+,-) of the box's local (x, z). Only its turn about the vertical axis counts.
void FootprintCorners(const Transform& t, float grow, float* corners);

// Whether (x, z) lies on the footprint's corners, give or take `margin`.
bool InsideFootprint(const float* corners, float x, float z, float margin);

// Puts the object at its agent's surface point (raised by baseOffset) and turns its yaw
// towards the motion at angularSpeed degrees per second. Returns the position written.
Vec3 FollowSurfacePoint(Transform& t, const Vec3& point, float base_offset, const Vec3& velocity,
                        float angular_speed, float dt);

}  // namespace engine
