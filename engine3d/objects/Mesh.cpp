#include "engine3d/objects/Mesh.h"

#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <new>
#include <string>
#include <utility>

#include "core/Error.h"
#include "layers/pixels/PixelPath.h"

namespace {

template <class Record>
Record* allocateRecords(int32_t count, const char* what) {
  if (count < 0) throw error(std::string("Mesh::Mesh: wrong count of ") + what + " : " + std::to_string(count));
  if (count == 0) return nullptr;
  try {
    // The byte count is formed in size_t (64 bits) by new[] itself.
    return new Record[static_cast<size_t>(count)];
  } catch (const std::bad_alloc&) {
    throw error(std::string("Mesh::Mesh: out of memory for ") + std::to_string(count) + " " + what);
  }
}

}  // namespace

Mesh::Mesh(int32_t nbrVerts_, int32_t nbrPolys_, int32_t nbrEdges_)
    : nbrVerts(nbrVerts_),
      nbrPolys(nbrPolys_),
      nbrEdges(nbrEdges_),
      allocatedVerts(nbrVerts_),
      allocatedPolys(nbrPolys_),
      allocatedEdges(nbrEdges_) {
  // Checked before anything is allocated, so a throw leaks nothing.
  if (nbrVerts < 0) allocateRecords<MeshVertex>(nbrVerts, "vertices");
  if (nbrPolys < 0) allocateRecords<MeshPolygon>(nbrPolys, "polygons");
  if (nbrEdges < 0) allocateRecords<MeshEdge>(nbrEdges, "edges");
  records = BudgetedBytes(uint64_t{sizeof(MeshVertex)} * static_cast<uint64_t>(nbrVerts) +
                          uint64_t{sizeof(MeshPolygon)} * static_cast<uint64_t>(nbrPolys) +
                          uint64_t{sizeof(MeshEdge)} * static_cast<uint64_t>(nbrEdges));
  try {
    polys = allocateRecords<MeshPolygon>(nbrPolys, "polygons");
    verts = allocateRecords<MeshVertex>(nbrVerts, "vertices");
    edges = allocateRecords<MeshEdge>(nbrEdges, "edges");
  } catch (...) {
    delete[] polys;
    delete[] verts;
    throw;
  }
}

Mesh::~Mesh() {
  delete[] polys;
  delete[] verts;
  delete[] edges;
}

namespace {

// The loops below call these directly so that they inline into the passes.
inline Vector3 unitOrZeroInline(const Vector3& n) {
  const float squared = n.squaredLength();
  if (!(squared > 0.0f) || !std::isfinite(squared)) return {0.0f, 0.0f, 0.0f};
  return n * (1.0f / std::sqrt(squared));
}

inline void setPolygonNormal(MeshPolygon& polygon) {
  const Vector3& a = polygon.vertices[0]->position;
  const Vector3& b = polygon.vertices[1]->position;
  const Vector3& c = polygon.vertices[2]->position;
  polygon.normal = unitOrZeroInline((a - b).cross(a - c));
}

}  // namespace

Vector3 unitOrZero(const Vector3& n) { return unitOrZeroInline(n); }

void Mesh::polygonNormal(MeshPolygon& polygon) { setPolygonNormal(polygon); }

namespace {

// The face-normal pass with the memory it needs next asked for ahead: the
// polygon records a few on (for writing: the normal goes into them), and
// the three corners of a nearer polygon, whose record is in cache by then.
// A large mesh lives in memory rather than in cache, and the processor
// cannot fetch ahead through the corner pointers by itself: each corner
// load waits for its polygon's record.
void faceNormalsPrefetched(MeshPolygon* polys, int32_t count) {
  constexpr int32_t kRecordsAhead = 24, kCornersAhead = 10;
  int32_t p = 0;
  for (; p + kRecordsAhead < count; ++p) {
    __builtin_prefetch(&polys[p + kRecordsAhead], 1, 3);
    const MeshPolygon& next = polys[p + kCornersAhead];
    for (int k = 0; k < 3; ++k) __builtin_prefetch(&next.vertices[k]->position, 0, 3);
    setPolygonNormal(polys[p]);
  }
  for (; p < count; ++p) setPolygonNormal(polys[p]);
}

}  // namespace

void Mesh::computeFaceNormals() {
  if (referencePixelPath()) {
    for (int32_t p = 0; p < nbrPolys; ++p) setPolygonNormal(polys[p]);
  } else {
    faceNormalsPrefetched(polys, nbrPolys);
  }
}

void Mesh::computeVertexNormals() {
  for (int32_t v = 0; v < nbrVerts; ++v) verts[v].normal = {0.0f, 0.0f, 0.0f};
  for (int32_t p = 0; p < nbrPolys; ++p) {
    const MeshPolygon& polygon = polys[p];
    for (int32_t k = 0; k < polygon.count; ++k) polygon.vertices[k]->normal += polygon.normal;
  }
  for (int32_t v = 0; v < nbrVerts; ++v) verts[v].normal = unitOrZeroInline(verts[v].normal);
}

namespace {

// (a, b) of the normal turned by m, mapped from -1 .. 1 onto 0 .. 1, into the
// two coordinate fields named: the reference of the pass.
void envmapInto(MeshVertex* verts, int32_t count, const Matrix3& m, float MeshVertex::*first,
                float MeshVertex::*second) {
  for (int32_t k = 0; k < count; ++k) {
    MeshVertex& vertex = verts[k];
    const Vector3& n = vertex.normal;
    // The first two components of n * m (Matrix3::transform's sums, written
    // out so the loop needs no call).
    const float a = (n.x * m.m[0][0] + n.y * m.m[1][0]) + n.z * m.m[2][0];
    const float b = (n.x * m.m[0][1] + n.y * m.m[1][1]) + n.z * m.m[2][1];
    vertex.*first = (a + 1.0f) * 0.5f;
    vertex.*second = (b + 1.0f) * 0.5f;
  }
}

static_assert(offsetof(MeshVertex, v) == offsetof(MeshVertex, u) + sizeof(float));
static_assert(offsetof(MeshVertex, i) == offsetof(MeshVertex, j) + sizeof(float));
static_assert(offsetof(MeshVertex, normal) + sizeof(Vector3) + sizeof(float) <= sizeof(MeshVertex));

// The same pass two vertices at a time, each lane computing its coordinate
// with the reference's operations in the reference's order. The two fields
// are adjacent (u then v; j then i), so the lanes of one vertex go out as one
// 8-byte store; `swapped` puts b in the lower field (j = b, i = a).
void envmapPairs(MeshVertex* verts, int32_t count, const Matrix3& m, size_t fieldOffset, bool swapped) {
  const int lo = swapped ? 1 : 0, hi = swapped ? 0 : 1;
  const __m128 row0 = _mm_setr_ps(m.m[0][lo], m.m[0][hi], m.m[0][lo], m.m[0][hi]);
  const __m128 row1 = _mm_setr_ps(m.m[1][lo], m.m[1][hi], m.m[1][lo], m.m[1][hi]);
  const __m128 row2 = _mm_setr_ps(m.m[2][lo], m.m[2][hi], m.m[2][lo], m.m[2][hi]);
  const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
  auto field = [fieldOffset](MeshVertex& vertex) {
    return reinterpret_cast<__m64*>(reinterpret_cast<char*>(&vertex) + fieldOffset);
  };
  int32_t k = 0;
  for (; k + 2 <= count; k += 2) {
    // x, y, z of each normal (the fourth float read is the next field, unused).
    const __m128 n0 = _mm_loadu_ps(&verts[k].normal.x);
    const __m128 n1 = _mm_loadu_ps(&verts[k + 1].normal.x);
    const __m128 x = _mm_shuffle_ps(n0, n1, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 y = _mm_shuffle_ps(n0, n1, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 z = _mm_shuffle_ps(n0, n1, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, row0), _mm_mul_ps(y, row1)), _mm_mul_ps(z, row2));
    const __m128 mapped = _mm_mul_ps(_mm_add_ps(sum, one), half);
    _mm_storel_pi(field(verts[k]), mapped);
    _mm_storeh_pi(field(verts[k + 1]), mapped);
  }
  if (k < count) {
    if (swapped) envmapInto(verts + k, count - k, m, &MeshVertex::i, &MeshVertex::j);
    else envmapInto(verts + k, count - k, m, &MeshVertex::u, &MeshVertex::v);
  }
}

}  // namespace

void Mesh::envmapUV(const Matrix3& m) {
  if (referencePixelPath()) envmapInto(verts, nbrVerts, m, &MeshVertex::u, &MeshVertex::v);
  else envmapPairs(verts, nbrVerts, m, offsetof(MeshVertex, u), false);
}

void Mesh::envmapLightmapUV(const Matrix3& m) {
  if (referencePixelPath()) envmapInto(verts, nbrVerts, m, &MeshVertex::i, &MeshVertex::j);
  else envmapPairs(verts, nbrVerts, m, offsetof(MeshVertex, j), true);
}

void Mesh::flipPolygon(MeshPolygon& polygon) {
  const int32_t n = polygon.count;
  if (n < 1 || n > kMaxPolygonCorners) return;  // not a polygon: nothing to reverse
  polygon.vertices[n] = polygon.vertices[n - 1];
  for (int32_t k = 0; k < n / 2; ++k) std::swap(polygon.vertices[k], polygon.vertices[n - 1 - k]);
  polygon.normal = {-polygon.normal.x, -polygon.normal.y, -polygon.normal.z};
}
