#include "engine3d/scene/Clipping.h"

#include <cmath>
#include <utility>

ClipAttributes clipAttributesForStyle(int style) {
  switch (style) {
    case 0: case 1: case 2: case 3: case 4: return {true, false, false};
    case 5: return {true, true, true};
    case 6: return {true, true, false};
    case 7: return {false, true, false};
    case 8: return {true, false, true};
    default: return {};
  }
}

namespace {
int32_t planeBit(int plane) { return 1 << plane; }

float lerp(float a, float b, float t) { return a + (b - a) * t; }
}  // namespace

MeshVertex& intersection(const MeshVertex& a, const MeshVertex& b, int plane, float near, ClipAttributes carried,
                         RecordPool<MeshVertex>& pool) {
  MeshVertex& out = pool.add();
  out.stamp = 0;  // not projected yet in this frame
  out.link = nullptr;
  const Vector3& p = a.position;
  float dx = b.position.x - p.x, dy = b.position.y - p.y, dz = b.position.z - p.z;
  float t = 0.0f;
  if (plane < 4) {
    // Planes 0 and 1 are y = +z and y = -z, planes 2 and 3 x = +z and x = -z:
    // t = (a.z - s a.c) / (s dc - dz) for the cut coordinate c and side s.
    float side = (plane & 1) ? -1.0f : 1.0f;
    bool cutsY = plane < 2;
    float cut = cutsY ? p.y : p.x, cutStep = cutsY ? dy : dx;
    float other = cutsY ? p.x : p.y, otherStep = cutsY ? dx : dy;
    t = (p.z - side * cut) / (side * cutStep - dz);
    float z = p.z + dz * t;
    out.position.z = z;
    (cutsY ? out.position.y : out.position.x) = side * z;
    (cutsY ? out.position.x : out.position.y) = other + otherStep * t;
  } else {
    t = (near - p.z) / dz;
    out.position.z = near;
    out.position.x = p.x + dx * t;
    out.position.y = p.y + dy * t;
  }
  if (carried.uv) {
    out.u = lerp(a.u, b.u, t);
    out.v = lerp(a.v, b.v, t);
  }
  if (carried.i) out.i = lerp(a.i, b.i, t);
  if (carried.j) out.j = lerp(a.j, b.j, t);
  out.outcode = outcodeOf(out.position, near);
  return out;
}

namespace {
// One Sutherland-Hodgman pass of `source` against `plane` into `target`;
// false when the result would not fit the corner slots.
bool clipPlane(const ClipRing& source, ClipRing& target, int plane, float near, ClipAttributes carried,
               RecordPool<MeshVertex>& pool) {
  int32_t bit = planeBit(plane);
  int32_t written = 0;
  auto put = [&](MeshVertex* corner) {
    if (written >= kMaxClippedCorners) return false;
    target.corners[written++] = corner;
    return true;
  };
  for (int32_t k = 0; k < source.count; ++k) {
    MeshVertex* q = source.corners[k];
    MeshVertex* r = source.corners[k + 1];
    bool qIn = (q->outcode & bit) == 0, rIn = (r->outcode & bit) == 0;
    if (qIn && !put(q)) return false;
    if (qIn != rIn && !put(&intersection(*q, *r, plane, near, carried, pool))) return false;
  }
  target.count = written;
  target.corners[written] = target.corners[0];
  return true;
}
}  // namespace

bool clipRing(ClipRing& ring, int32_t orCode, float near, ClipAttributes carried, RecordPool<MeshVertex>& pool) {
  ClipRing other;
  ClipRing* source = &ring;
  ClipRing* target = &other;
  auto pass = [&](int plane) {
    if (!clipPlane(*source, *target, plane, near, carried, pool)) return false;
    std::swap(source, target);
    return true;
  };
  if (orCode & kOutsideNear) {
    if (!pass(4)) return false;
    orCode = 0;
    for (int32_t k = 0; k < source->count; ++k) orCode |= source->corners[k]->outcode;
  }
  for (int plane = 0; plane < 4; ++plane)
    if ((orCode & planeBit(plane)) && !pass(plane)) return false;
  if (source->count < 3) return false;
  // Intersections of huge coordinates can overflow; such a ring is dropped
  // like any other with a corner that is not a number.
  for (int32_t k = 0; k < source->count; ++k)
    if (source->corners[k]->outcode & kNotFinite) return false;
  if (source != &ring) ring = *source;
  return true;
}

bool clipSegment(MeshVertex*& a, MeshVertex*& b, int32_t orCode, float near, RecordPool<MeshVertex>& pool) {
  for (int plane = 4; plane >= 0; --plane) {
    int32_t bit = planeBit(plane);
    if (!(orCode & (kOutsideNear | bit))) continue;
    bool aOut = (a->outcode & bit) != 0, bOut = (b->outcode & bit) != 0;
    if (aOut && bOut) return false;
    if (aOut) a = &intersection(*b, *a, plane, near, {}, pool);
    else if (bOut) b = &intersection(*a, *b, plane, near, {}, pool);
  }
  return ((a->outcode | b->outcode) & kNotFinite) == 0;
}
