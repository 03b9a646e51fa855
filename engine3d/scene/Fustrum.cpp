/*
 * Carries mesh polygons, edges and sprites from object space into camera space, clips them against
 * the view volume and gathers the survivors in the shared FustrumPool until a flush hands them to
 * a PolygonCollector. A frame runs beginFrame, then setObjectTransform before each object's
 * submissions, then the flushes; the view, camera position, near and aspect must be set before the
 * transforms that use them. Mesh vertices cache a link to their pool copy, valid only while their
 * stamp matches the current frame stamp, so corners shared between polygons are transformed once.
 */
#include "engine3d/scene/Fustrum.h"

#include <algorithm>
#include <cstdint>

#include "engine3d/objects/FrameStamp.h"
#include "engine3d/objects/Material.h"
#include "engine3d/objects/MeshRecords.h"
#include "engine3d/objects/PolygonCollector.h"
#include "engine3d/scene/Clipping.h"
#include "engine3d/scene/FustrumPool.h"

namespace {
// Picks the attributes that corners made by clipping must receive; with no material, or a style
// not listed, they get only a position and an outcode.
AttributeInterpolator interpolatorFor(const Material* material) {
  if (!material) return AttributeInterpolator::none;
  switch (material->style) {
    case MaterialStyle::texture8bpp:
    case MaterialStyle::texture32bpp:
    case MaterialStyle::texture32bppBlend:
    case MaterialStyle::offsets32bpp:
    case MaterialStyle::textureAnysize32bpp: return AttributeInterpolator::uv;
    case MaterialStyle::dualTexture32bpp: return AttributeInterpolator::uvij;
    case MaterialStyle::textureGouraud32bpp: return AttributeInterpolator::uvi;
    case MaterialStyle::gouraud8bpp: return AttributeInterpolator::i;
    case MaterialStyle::gouraud32bpp: return AttributeInterpolator::uvj;
    default: return AttributeInterpolator::none;
  }
}

ClipAttributes carriedBy(AttributeInterpolator interpolator) {
  switch (interpolator) {
    case AttributeInterpolator::uv: return {true, false, false};
    case AttributeInterpolator::uvij: return {true, true, true};
    case AttributeInterpolator::uvi: return {true, true, false};
    case AttributeInterpolator::i: return {false, true, false};
    case AttributeInterpolator::uvj: return {true, false, true};
    default: return {};
  }
}

// One pool polygon of `count` corners taken from `corners`, closed by the repeat.
void storePolygon(FustrumPool& pool, Material* material, uint32_t color, MeshVertex* const* corners, int32_t count) {
  MeshPolygon& out = pool.polygons.add();
  out.material = material;
  out.color = color;
  out.count = count;
  for (int32_t k = 0; k < count; ++k) out.vertices[k] = corners[k];
  out.vertices[count] = corners[0];
}

// A clipped ring into the pool: whole when it fits the corner slots, else as
// a fan of pieces of at most 8 corners that all start at its corner 0.
void storeRing(FustrumPool& pool, Material* material, uint32_t color, const ClipRing& ring) {
  if (ring.count <= kMaxPolygonCorners) {
    storePolygon(pool, material, color, ring.corners, ring.count);
    return;
  }
  MeshVertex* piece[kMaxPolygonCorners];
  piece[0] = ring.corners[0];
  // Each piece starts on the last corner of the one before, so the fan leaves no gap. With 13
  // corners the first piece takes 0 and 1 to 7, start moves to 7, the second takes 0 and 7 to 12,
  // and start = 12 ends the loop.
  for (int32_t start = 1; start < ring.count - 1;) {
    int32_t taken = std::min<int32_t>(kMaxPolygonCorners - 1, ring.count - start);
    for (int32_t k = 0; k < taken; ++k) piece[k + 1] = ring.corners[start + k];
    storePolygon(pool, material, color, piece, taken + 1);
    start += taken - 1;
  }
}
}  // namespace

int32_t Fustrum::outcode(const Vector3& point) const { return outcodeOf(point, near); }

// The stamp has to step whenever the pool is emptied: links kept in the mesh vertices point at
// records that the new frame will hand out again.
void Fustrum::beginFrame() {
  stepFrameStamp();
  fustrumPool().beginFrame();
}

void Fustrum::setObjectTransform(const Vector3& position, const Vector3& pivot, const Matrix3& matrix) {
  // Both products bake in the view and camera position as they are now, so a later camera change
  // has no effect on this object until its transform is set again.
  objectMatrix = matrix * view;
  objectPivot = pivot;
  objectTranslation = view.transform(position - cameraPosition);
  stepFrameStamp();
}

inline MeshVertex* Fustrum::transformed(MeshVertex& vertex, FustrumPool& pool) {
  // A current stamp means the link was made under this very transform, so the copy, its outcode
  // included, can be shared.
  if (stampIsCurrent(vertex.stamp) && vertex.link) return vertex.link;
  MeshVertex& copy = pool.vertices.add();
  markWithFrameStamp(vertex.stamp);
  vertex.link = &copy;
  copy.stamp = 0;
  copy.link = nullptr;
  copy.position = objectMatrix.transform(vertex.position + objectPivot) + objectTranslation;
  copy.u = vertex.u;
  copy.v = vertex.v;
  copy.j = vertex.j;
  copy.i = vertex.i;
  copy.outcode = outcode(copy.position);
  return &copy;
}

void Fustrum::addCorners(Material* material, uint32_t color, MeshVertex* const* corners, int32_t count,
                         FustrumPool& pool) {
  // A bit left in the AND marks a plane that every corner is beyond; the OR names the planes to
  // clip against. Outcodes 4, 8 and 0 give 0 and 12, so planes 2 and 3 cut the polygon, while 4,
  // 20 and 4 leave 4 and reject it.
  int32_t all = ~0, any = 0;
  for (int32_t k = 0; k < count; ++k) {
    all &= corners[k]->outcode;
    any |= corners[k]->outcode;
  }
  if (all != 0 || (any & kNotFinite)) return;
  if (any == 0) {
    storePolygon(pool, material, color, corners, count);
    return;
  }
  // Only a polygon that needs clipping is copied into a ClipRing (whose
  // slots start zeroed).
  ClipRing ring;
  ring.count = count;
  for (int32_t k = 0; k < count; ++k) ring.corners[k] = corners[k];
  ring.corners[count] = corners[0];
  interpolator = interpolatorFor(material);
  if (clipRing(ring, any, near, carriedBy(interpolator), pool.vertices)) storeRing(pool, material, color, ring);
}

void Fustrum::addPolygon(const MeshPolygon& polygon) {
  // Guards the fixed corner array below. One or two corners still pass and are stored if wholly
  // inside, but are dropped if they need clipping.
  if (polygon.count < 1 || polygon.count > kMaxPolygonCorners) return;
  FustrumPool& pool = fustrumPool();
  MeshVertex* corners[kMaxPolygonCorners];
  for (int32_t k = 0; k < polygon.count; ++k) corners[k] = transformed(*polygon.vertices[k], pool);
  addCorners(polygon.material, polygon.color, corners, polygon.count, pool);
}

void Fustrum::addEdge(const MeshEdge& edge) {
  FustrumPool& pool = fustrumPool();
  MeshVertex* a = transformed(*edge.v1, pool);
  MeshVertex* b = transformed(*edge.v2, pool);
  int32_t any = a->outcode | b->outcode;
  if ((a->outcode & b->outcode) != 0 || (any & kNotFinite)) return;
  // Clipping redirects a and b to new vertices and leaves the shared pool copies untouched, as
  // other polygons and edges may use them too.
  if (any != 0) {
    interpolator = AttributeInterpolator::none;
    if (!clipSegment(a, b, any, near, pool.vertices)) return;
  }
  MeshEdge& out = pool.edges.add();
  out.v1 = a;
  out.v2 = b;
}

void Fustrum::addSprite(const VertexSprite& sprite) {
  Vector3 c = objectMatrix.transform(sprite.centre + objectPivot) + objectTranslation;
  // A centre beyond a side plane is kept because the square may still reach in: centre x = 11 at z
  // = 10 with radius 2 has corners at x = 9 and 13. All corners share the centre's depth, so the
  // near plane never cuts a sprite.
  if (outcode(c) & (kOutsideNear | kNotFinite)) return;
  struct Corner {
    float dx, dy, u, v;
  };
  static constexpr Corner kCorners[4] = {{-1, -1, 1, 0}, {1, -1, 0, 0}, {1, 1, 0, 1}, {-1, 1, 1, 1}};
  FustrumPool& pool = fustrumPool();
  MeshVertex* corners[4];
  for (int k = 0; k < 4; ++k) {
    MeshVertex& corner = pool.vertices.add();
    corner.stamp = 0;
    corner.link = nullptr;
    corner.position = {c.x + kCorners[k].dx * sprite.radius, c.y + kCorners[k].dy * sprite.radius, c.z};
    corner.u = kCorners[k].u;
    corner.v = kCorners[k].v;
    corner.outcode = outcode(corner.position);
    corners[k] = &corner;
  }
  addCorners(sprite.material, 0, corners, 4, pool);
}

// Flushing does not empty the pool, so a second flush in the same frame submits the same polygons
// again.
void Fustrum::flushPolygons(PolygonCollector& collector) {
  FustrumPool& pool = fustrumPool();
  pool.notePolygonFlush();
  for (int k = 0; k < pool.polygons.count(); ++k) collector.addPolygon(pool.polygons[k]);
}

void Fustrum::flushEdges(PolygonCollector& collector) {
  FustrumPool& pool = fustrumPool();
  pool.noteEdgeFlush();
  for (int k = 0; k < pool.edges.count(); ++k) collector.addLine(pool.edges[k]);
}
