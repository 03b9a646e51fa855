#pragma once
// The clipping stage proper: outcodes of camera-space points against the
// view volume (z >= near, |x| <= z, |y| <= z, no far plane) and
// Sutherland-Hodgman clipping of polygon rings and edges, making the
// intersection vertices in the frame's vertex pool. Plain records in and
// out; the Fustrum transforms, rejects and stores around it.
#include <cmath>
#include <cstdint>

#include "core/Vector3.h"
#include "engine3d/objects/MeshRecords.h"
#include "engine3d/objects/RecordPool.h"

// Outcode bits, one per plane: a point is outside a plane when it has its bit.
constexpr int32_t kOutsideTop = 1;      // plane 0: y = z
constexpr int32_t kOutsideBottom = 2;   // plane 1: y = -z
constexpr int32_t kOutsideRight = 4;    // plane 2: x = z
constexpr int32_t kOutsideLeft = 8;     // plane 3: x = -z
constexpr int32_t kOutsideNear = 16;    // plane 4: z = near
// A coordinate that is not a finite number: no plane clears this bit, so a
// polygon or edge with such a corner is dropped whole.
constexpr int32_t kNotFinite = 32;

// The bits of (x, y, z): magnitudes compared as floats, sides taken from the
// sign bit (-0 is negative), a point exactly on a plane inside. Inline: the
// transform takes one per vertex.
inline int32_t outcodeOf(const Vector3& p, float near) {
  int32_t code = 0;
  const float ax = std::fabs(p.x), ay = std::fabs(p.y), az = std::fabs(p.z);
  if (ay > az) code |= std::signbit(p.y) ? kOutsideBottom : kOutsideTop;
  if (ax > az) code |= std::signbit(p.x) ? kOutsideLeft : kOutsideRight;
  if (std::signbit(p.z - near)) code |= kOutsideNear;
  if (!(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))) code |= kNotFinite;
  return code;
}

// The attribute words a clip intersection interpolates, by material style
// (0 to 4 u, v; 5 u, v, i, j; 6 u, v, i; 7 i; 8 u, v, j; flat styles none).
struct ClipAttributes {
  bool uv = false;
  bool i = false;
  bool j = false;
};
ClipAttributes clipAttributesForStyle(int style);

// Clipping a convex polygon of 8 corners against 5 planes gives at most 13
// corners; the rings hold that many and the repeat.
constexpr int kMaxClippedCorners = kMaxPolygonCorners + 5;

struct ClipRing {
  int32_t count = 0;
  MeshVertex* corners[kMaxClippedCorners + 1] = {};  // count corners, then the repeat of corner 0
};

// The point where the segment a-b meets `plane` (0 to 4), a new vertex of
// `pool` with the attributes `carried` interpolated and its outcode.
MeshVertex& intersection(const MeshVertex& a, const MeshVertex& b, int plane, float near, ClipAttributes carried,
                         RecordPool<MeshVertex>& pool);

// Clips `ring` in place: the near plane first, after which the outcode OR
// is recomputed from the result, then planes 0 to 3 in order, each only when
// `orCode` has its bit. False when fewer than 3 corners remain or when a
// (non-convex) ring would outgrow the corner slots.
bool clipRing(ClipRing& ring, int32_t orCode, float near, ClipAttributes carried, RecordPool<MeshVertex>& pool);

// Clips the edge a-b against planes 4, 3, 2, 1, 0, each when `orCode` has its
// bit or the near bit; an outside end is replaced by the intersection from the
// inside end. False when both ends are outside one plane.
bool clipSegment(MeshVertex*& a, MeshVertex*& b, int32_t orCode, float near, RecordPool<MeshVertex>& pool);
