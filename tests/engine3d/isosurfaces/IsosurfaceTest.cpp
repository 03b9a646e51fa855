#include "engine3d/isosurfaces/Isosurface.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/LogStream.h"
#include "support/IsoReference.h"
#include "support/TestSupport.h"

namespace {
IsoBall ballAt(Vector3 centre, float strength = 4.0f) {
  IsoBall ball;
  ball.centre = centre;
  ball.strength = strength;
  return ball;
}

void use(Isosurface& surface, std::vector<IsoPrimitive*> primitives, float isolevel) {
  surface.primitiveCount = static_cast<int>(primitives.size());
  std::copy(primitives.begin(), primitives.end(), surface.primitives);
  surface.isolevel = isolevel;
}

// The lattice edge of every vertex of the last polygonisation.
std::vector<int32_t> vertexEdges(const Isosurface& surface) {
  const IsoLattice& lattice = surface.lattice();
  std::vector<int32_t> edges(surface.nbrVerts, -1);
  for (int e = 0; e < lattice.edgeCount; ++e)
    if (lattice.edges[e].stamp == surface.surfaceStamp - 1) edges.at(lattice.edges[e].vertex) = e;
  return edges;
}

using Triangle = FullLatticeMarch::Triangle;

// A triangle turned so that its smallest edge comes first (winding kept).
Triangle turned(Triangle t) {
  std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
  return t;
}

std::vector<Triangle> trackedSequence(const Isosurface& surface);

std::multiset<Triangle> trackedTriangles(const Isosurface& surface) {
  std::multiset<Triangle> triangles;
  for (const Triangle& t : trackedSequence(surface)) triangles.insert(turned(t));
  return triangles;
}

std::multiset<Triangle> referenceTriangles(const Isosurface& surface) {
  FullLatticeMarch reference(surface.lattice());
  reference.run(surface);
  std::multiset<Triangle> triangles;
  for (const Triangle& t : reference.triangles) triangles.insert(turned(t));
  return triangles;
}

// The search written as the recursion it replaces, over values computed for
// the whole lattice: the triangles in the order the search must produce them.
class RecursiveSearch {
 public:
  explicit RecursiveSearch(const Isosurface& surface)
      : surface_(surface), lattice_(surface.lattice()), values_(lattice_.pointCount), visited_(lattice_.cellCount) {
    for (int p = 0; p < lattice_.pointCount; ++p) {
      float value = 0.0f;
      for (int n = 0; n < surface.primitiveCount; ++n) value += surface.primitives[n]->value(lattice_.points[p].position);
      values_[p] = value;
    }
    const float inverse = 1.0f / lattice_.cellSize;
    for (int n = 0; n < surface.primitiveCount; ++n) {
      const Vector3 seed = surface.primitives[n]->seedPoint();
      const double x = seed.x * inverse, y = seed.y * inverse, z = seed.z * inverse;
      if (!(std::fabs(x) < 1e6 && std::fabs(y) < 1e6 && std::fabs(z) < 1e6)) continue;
      int i = int(std::trunc(x)) + lattice_.nx / 2;
      const int j = int(std::trunc(y)) + lattice_.ny / 2, k = int(std::trunc(z)) + lattice_.nz / 2;
      if (!inside(i, j, k)) continue;
      for (; i < lattice_.nx; ++i) {
        const int cell = lattice_.cellIndex(i, j, k);
        if (visited_[cell]) break;
        visited_[cell] = true;
        if (visit(i, j, k)) {
          neighbours(i, j, k);
          break;
        }
      }
    }
  }
  std::vector<Triangle> triangles;

 private:
  bool inside(int i, int j, int k) const {
    return i >= 0 && i < lattice_.nx && j >= 0 && j < lattice_.ny && k >= 0 && k < lattice_.nz;
  }
  void fill(int i, int j, int k) {
    if (!inside(i, j, k)) return;
    const int cell = lattice_.cellIndex(i, j, k);
    if (visited_[cell]) return;
    visited_[cell] = true;
    if (visit(i, j, k)) neighbours(i, j, k);
  }
  void neighbours(int i, int j, int k) {
    fill(i + 1, j, k);
    fill(i - 1, j, k);
    fill(i, j + 1, k);
    fill(i, j - 1, k);
    fill(i, j, k + 1);
    fill(i, j, k - 1);
  }
  bool visit(int i, int j, int k) {
    int32_t corners[8], edges[12];
    lattice_.cellCorners(i, j, k, corners);
    lattice_.cellEdges(i, j, k, edges);
    int caseIndex = 0;
    for (int n = 0; n < 8; ++n)
      if (values_[corners[n]] < surface_.isolevel) caseIndex |= 1 << n;
    if (caseIndex == 0 || caseIndex == 255) return false;
    const int8_t* row = isoTriangleTable[caseIndex];
    for (int t = 0; t < 15 && row[t] >= 0; t += 3) triangles.push_back({edges[row[t + 2]], edges[row[t + 1]], edges[row[t]]});
    return true;
  }

  const Isosurface& surface_;
  const IsoLattice& lattice_;
  std::vector<float> values_;
  std::vector<bool> visited_;
};

// The polygons of the last polygonisation as lattice-edge triples, in order.
std::vector<Triangle> trackedSequence(const Isosurface& surface) {
  const std::vector<int32_t> edges = vertexEdges(surface);
  std::vector<Triangle> triangles;
  for (int p = 0; p < surface.nbrPolys; ++p) {
    Triangle t;
    for (int n = 0; n < 3; ++n) t[n] = edges.at(surface.polys[p].vertices[n] - surface.verts);
    triangles.push_back(t);
  }
  return triangles;
}

double dot(const Vector3& a, const Vector3& b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }
bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Every polygon a triangle of written vertices, with the repeat of its first
// corner, and every number finite.
void expectWellFormed(const Isosurface& surface) {
  ASSERT_LE(surface.nbrVerts, Isosurface::kVertexSlots);
  ASSERT_LE(surface.nbrPolys, Isosurface::kPolygonSlots);
  for (int p = 0; p < surface.nbrPolys; ++p) {
    const MeshPolygon& polygon = surface.polys[p];
    ASSERT_EQ(polygon.count, 3);
    ASSERT_EQ(polygon.vertices[3], polygon.vertices[0]);
    for (int n = 0; n < 3; ++n) {
      ASSERT_GE(polygon.vertices[n], surface.verts);
      ASSERT_LT(polygon.vertices[n], surface.verts + surface.nbrVerts);
    }
    ASSERT_TRUE(finite(polygon.normal)) << p;
  }
  for (int v = 0; v < surface.nbrVerts; ++v) {
    ASSERT_TRUE(finite(surface.verts[v].position)) << v;
    ASSERT_TRUE(finite(surface.verts[v].normal)) << v;
  }
}
}  // namespace

TEST(Isosurface, ConstructionState) {
  Isosurface surface(4, 0.5f);
  EXPECT_EQ(surface.nbrVerts, 0);
  EXPECT_EQ(surface.nbrPolys, 0);
  EXPECT_EQ(surface.nbrEdges, 0);
  EXPECT_EQ(surface.edges, nullptr);
  EXPECT_EQ(surface.allocatedVerts, 4096);
  EXPECT_EQ(surface.allocatedPolys, 8192);
  EXPECT_EQ(surface.primitiveCount, 0);
  EXPECT_EQ(surface.isolevel, 1.0f);
  EXPECT_EQ(surface.surfaceStamp, 1u);
  EXPECT_EQ(surface.lattice().nx, 4);
  EXPECT_EQ(surface.lattice().cellSize, 0.5f);
}

// One ball well inside the lattice: a closed, consistently wound surface of
// sphere topology, its vertices on the isolevel along their edges, every
// normal toward the centre, and the same triangles as the whole-lattice pass.
TEST(Isosurface, OneBallGivesAClosedSurface) {
  Isosurface surface(32, 0.25f);
  IsoBall ball = ballAt({0.1f, 0.05f, -0.07f});
  use(surface, {&ball}, 1.0f);  // radius 2
  EXPECT_EQ(surface.polygonize(), 2);
  expectWellFormed(surface);
  ASSERT_GT(surface.nbrPolys, 100);

  std::map<std::pair<const MeshVertex*, const MeshVertex*>, int> directed;
  for (int p = 0; p < surface.nbrPolys; ++p)
    for (int n = 0; n < 3; ++n) ++directed[{surface.polys[p].vertices[n], surface.polys[p].vertices[n + 1]}];
  for (const auto& [edge, count] : directed) {
    EXPECT_EQ(count, 1);
    EXPECT_EQ(directed.count({edge.second, edge.first}), 1u);  // the neighbour runs it the other way
  }
  const int edges = static_cast<int>(directed.size()) / 2;
  EXPECT_EQ(surface.nbrVerts - edges + surface.nbrPolys, 2);

  const IsoLattice& lattice = surface.lattice();
  const std::vector<int32_t> vertexEdge = vertexEdges(surface);
  for (int v = 0; v < surface.nbrVerts; ++v) {
    const MeshVertex& vertex = surface.verts[v];
    const IsoLatticeEdge& edge = lattice.edges[vertexEdge.at(v)];
    const IsoLatticePoint& a = lattice.points[edge.lower];
    const IsoLatticePoint& b = lattice.points[edge.upper];
    const Vector3 along = b.position - a.position;
    const double share = dot(vertex.position - a.position, along) / dot(along, along);
    ASSERT_GE(share, 0.0);
    ASSERT_LE(share, 1.0);
    EXPECT_NEAR(a.value + share * (b.value - a.value), 1.0, 1e-5) << v;
    const Vector3 toCentre = ball.centre - vertex.position;
    EXPECT_NEAR(std::sqrt(dot(toCentre, toCentre)), 2.0, 0.02) << v;
    EXPECT_GT(dot(vertex.normal, toCentre), 0.99 * std::sqrt(dot(toCentre, toCentre))) << v;
    EXPECT_NEAR(dot(vertex.normal, vertex.normal), 1.0, 1e-5);
  }
  for (int p = 0; p < surface.nbrPolys; ++p) {
    const MeshPolygon& polygon = surface.polys[p];
    const Vector3 middle = (polygon.vertices[0]->position + polygon.vertices[1]->position + polygon.vertices[2]->position) *
                           (1.0f / 3.0f);
    EXPECT_GT(dot(polygon.normal, ball.centre - middle), 0.0) << p;
  }
  EXPECT_EQ(trackedTriangles(surface), referenceTriangles(surface));
  EXPECT_EQ(trackedSequence(surface), RecursiveSearch(surface).triangles);
}

TEST(Isosurface, TrackedSurfaceEqualsTheWholeLatticePass) {
  IsoBall a = ballAt({-0.6f, 0.2f, 0.1f}, 2.0f), b = ballAt({0.7f, -0.3f, 0.2f}, 3.0f);
  IsoCube cube;
  cube.centre = {0.2f, 0.9f, -0.4f};
  cube.strength = 1.0f;
  cube.turn({0.3f, 0.7f, -0.2f});
  struct Case {
    const char* name;
    std::vector<IsoPrimitive*> primitives;
    float isolevel;
  };
  const Case cases[] = {
      {"two balls", {&a, &b}, 1.0f},
      {"odd grid offsets", {&b}, 0.8f},
      {"balls and a cube", {&a, &b, &cube}, 1.2f},
  };
  for (const Case& c : cases) {
    Isosurface surface(std::string(c.name) == "odd grid offsets" ? 27 : 30, 0.2f);
    use(surface, c.primitives, c.isolevel);
    surface.polygonize();
    expectWellFormed(surface);
    EXPECT_GT(surface.nbrPolys, 0) << c.name;
    EXPECT_EQ(trackedTriangles(surface), referenceTriangles(surface)) << c.name;
    EXPECT_EQ(trackedSequence(surface), RecursiveSearch(surface).triangles) << c.name;
  }
}

TEST(Isosurface, EdgeCases) {
  IsoBall inside = ballAt({0.0f, 0.0f, 0.0f});
  IsoBall farLeft = ballAt({-3.6f, 0.0f, 0.0f}, 0.25f);   // seed in the lattice, its own small sphere
  IsoBall outside = ballAt({-4.5f, 0.0f, 0.0f}, 0.5f);    // seed out of the lattice, surface reaching in
  IsoBall beside = ballAt({0.5f, 0.0f, 0.0f});            // on the same surface as `inside`
  IsoBall notANumber = ballAt({std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f});
  IsoBall far = ballAt({1e30f, 0.0f, 0.0f});
  IsoBall huge = ballAt({3e9f, 0.0f, 0.0f});  // beyond the int range in cells
  IsoTorus torusAlongX;
  torusAlongX.strength = 0.5f;
  torusAlongX.ring = 9.28f;
  torusAlongX.axial = 16.0f;
  torusAlongX.constant = 11.2896f;
  torusAlongX.halfRing = 4.64f;
  torusAlongX.turn({0.0f, -1.5707964f, 0.0f});  // local z along world x

  struct Case {
    const char* name;
    std::vector<IsoPrimitive*> primitives;
    bool empty;             // nothing produced
    bool wholeReference;    // equal to the whole-lattice pass
    float isolevel = 1.0f;
  };
  const Case cases[] = {
      {"no primitives", {}, true, true},
      {"seed outside the lattice", {&outside}, true, false},
      {"not a number seed", {&notANumber}, true, true},
      {"far seed", {&far}, true, true},
      {"seed past the int range", {&huge}, true, true},
      {"torus along x alone", {&torusAlongX}, true, false, 0.15f},
      {"two seeds on one surface", {&inside, &beside}, false, true},
      {"the same seed twice", {&inside, &inside}, false, true},
      {"separate parts, both seeded", {&inside, &farLeft}, false, true},
  };
  for (const Case& c : cases) {
    Isosurface surface(16, 0.5f);  // -4 to 4
    use(surface, c.primitives, c.isolevel);
    EXPECT_EQ(surface.polygonize(), 2) << c.name;
    EXPECT_EQ(surface.surfaceStamp, 2u) << c.name;
    expectWellFormed(surface);
    EXPECT_EQ(surface.nbrPolys == 0, c.empty) << c.name;
    EXPECT_EQ(surface.nbrVerts == 0, c.empty) << c.name;
    const std::multiset<Triangle> reference = referenceTriangles(surface);
    EXPECT_EQ(trackedSequence(surface), RecursiveSearch(surface).triangles) << c.name;
    if (c.wholeReference)
      EXPECT_EQ(trackedTriangles(surface), reference) << c.name;
    else
      EXPECT_FALSE(reference.empty()) << c.name << ": the whole-lattice pass finds it";
  }
}

// A part not joined to the first crossed cell of any seed's march stays out:
// `outside` reaches into the lattice but its seed lies beyond it.
TEST(Isosurface, UnreachedPartIsNotProduced) {
  IsoBall inside = ballAt({0.0f, 0.0f, 0.0f});
  IsoBall outside = ballAt({-4.5f, 0.0f, 0.0f}, 0.5f);
  Isosurface both(16, 0.5f);
  use(both, {&inside, &outside}, 1.0f);
  both.polygonize();
  expectWellFormed(both);
  ASSERT_GT(both.nbrVerts, 0);
  for (int v = 0; v < both.nbrVerts; ++v) EXPECT_GT(both.verts[v].position.x, -3.0f) << v;
  FullLatticeMarch reference(both.lattice());
  reference.run(both);
  int outsidePart = 0;
  for (const FullLatticeMarch::Vertex& vertex : reference.vertices) outsidePart += vertex.position.x < -3.5f;
  EXPECT_GT(outsidePart, 0);
}

// The second seed's march starts in a cell the first one's search visited:
// it stops there, so the surface is produced once, in the first seed's order.
TEST(Isosurface, MarchMeetingAVisitedCellStops) {
  IsoBall inside = ballAt({0.0f, 0.0f, 0.0f});
  Isosurface once(16, 0.5f), twice(16, 0.5f);
  use(once, {&inside}, 1.0f);
  IsoBall sameSeed = ballAt({0.0f, 0.0f, 0.0f}, 0.0f);  // adds nothing to the field
  use(twice, {&inside, &sameSeed}, 1.0f);
  once.polygonize();
  twice.polygonize();
  ASSERT_EQ(once.nbrPolys, twice.nbrPolys);
  for (int p = 0; p < once.nbrPolys; ++p)
    for (int n = 0; n < 3; ++n)
      EXPECT_EQ(once.polys[p].vertices[n] - once.verts, twice.polys[p].vertices[n] - twice.verts) << p;
}

TEST(Isosurface, SurfaceStaysOpenAtTheLatticeBoundary) {
  IsoBall ball = ballAt({-1.0f, 0.0f, 0.0f});
  Isosurface surface(16, 0.25f);  // -2 to 2: the radius-2 sphere is cut by the face x = -2
  use(surface, {&ball}, 1.0f);
  surface.polygonize();
  expectWellFormed(surface);
  std::map<std::pair<const MeshVertex*, const MeshVertex*>, int> sides;
  for (int p = 0; p < surface.nbrPolys; ++p)
    for (int n = 0; n < 3; ++n) {
      auto a = surface.polys[p].vertices[n], b = surface.polys[p].vertices[n + 1];
      ++sides[{std::min(a, b), std::max(a, b)}];
    }
  int open = 0;
  for (const auto& [side, count] : sides) open += count == 1;
  EXPECT_GT(open, 0);
  EXPECT_EQ(trackedTriangles(surface), referenceTriangles(surface));
}

// A corner exactly at the isolevel is not below it. One cell from -1 to 1, a
// ball on corner 0: corners 1, 3 and 4 hold the isolevel, 2, 5, 6 and 7 lie
// below, so the case is 228 (it would be 254 if equal counted as below).
TEST(Isosurface, CornerAtTheIsolevelIsNotBelow) {
  IsoBall ball = ballAt({-1.0f, -1.0f, -1.0f});
  Isosurface surface(1, 2.0f);
  use(surface, {&ball}, 1.0f);
  surface.polygonize();
  int expected = 0;
  while (expected < 5 && isoTriangleTable[228][3 * expected] >= 0) ++expected;
  EXPECT_EQ(surface.nbrPolys, expected);
  EXPECT_NE(expected, 1);
  // The vertices on edges leaving a corner at the isolevel sit on that corner.
  int onCorners = 0;
  for (int v = 0; v < surface.nbrVerts; ++v) {
    const Vector3 p = surface.verts[v].position;
    onCorners += (p == Vector3(1, -1, -1)) + (p == Vector3(-1, 1, -1)) + (p == Vector3(-1, -1, 1));
  }
  EXPECT_EQ(onCorners, surface.nbrVerts);
}

// Points on a primitive's singular set: values held finite, no NaN in a vertex.
TEST(Isosurface, SingularPointsLeaveEveryNumberFinite) {
  IsoBall atPoint = ballAt({0.5f, 0.0f, 0.0f}, 0.1f);  // centred on a lattice point
  IsoCube cube;                                   // D = 0 at q = (1, 0, 0), a lattice point
  cube.strength = 1.0f;
  cube.rotation = cube.inverseRotation = Matrix3::identity();
  IsoTorus torus;
  torus.rotation = torus.inverseRotation = Matrix3::identity();
  torus.strength = 0.5f;
  torus.ring = 9.28f;
  torus.axial = 16.0f;
  torus.constant = 11.2896f;
  torus.halfRing = 4.64f;
  torus.centre = {-0.25f, 0.5f, 0.0f};
  for (std::vector<IsoPrimitive*> primitives :
       {std::vector<IsoPrimitive*>{&atPoint}, {&cube}, {&torus}, {&atPoint, &cube, &torus}}) {
    Isosurface surface(32, 0.25f);
    use(surface, primitives, 0.15f);
    surface.polygonize();
    expectWellFormed(surface);
    EXPECT_GT(surface.nbrPolys, 0);
    for (int p = 0; p < surface.lattice().pointCount; ++p) {
      const IsoLatticePoint& point = surface.lattice().points[p];
      if (point.stamp == 1) {
        ASSERT_TRUE(std::isfinite(point.value));
      }
    }
  }
}

TEST(Isosurface, AZeroGradientGivesAZeroNormal) {
  // Two equal balls: at the midpoint the field equals the isolevel, so the
  // vertices of the edges leaving it sit on it, where the gradients cancel.
  IsoBall left = ballAt({-1.0f, 0.0f, 0.0f}), right = ballAt({1.0f, 0.0f, 0.0f});
  Isosurface surface(8, 1.0f);
  use(surface, {&left, &right}, 8.0f);
  surface.polygonize();
  expectWellFormed(surface);
  int atMidpoint = 0;
  for (int v = 0; v < surface.nbrVerts; ++v)
    if (surface.verts[v].position == Vector3(0, 0, 0)) {
      ++atMidpoint;
      EXPECT_EQ(surface.verts[v].normal, Vector3(0, 0, 0));
    }
  EXPECT_EQ(atMidpoint, 4);  // the edges toward +-y and +-z
}

// A surface larger than the slots: the polygonisation stops at the first cell
// that does not fit, stays within the arrays and logs that once.
TEST(Isosurface, CapacityStopsAtTheFirstCellThatDoesNotFit) {
  ScopedDemoDir dir;
  logstream::instance().open();
  IsoBall ball = ballAt({0.0f, 0.0f, 0.0f});
  Isosurface surface(64, 0.08f);
  use(surface, {&ball}, 1.0f);
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(surface.polygonize(), 2 + frame);
    EXPECT_TRUE(surface.cutAtCapacity());
    expectWellFormed(surface);
    EXPECT_TRUE(surface.nbrVerts > Isosurface::kVertexSlots - 12 || surface.nbrPolys > Isosurface::kPolygonSlots - 5);
  }
  logstream::instance().close();
  int lines = 0;
  for (const std::string& line : readLines("logfile.txt"))
    lines += line ==
             "Isosurface::polygonize: the surface needs more than 4096 vertices or 8192 polygons; it stops at the "
             "first cell that does not fit";
  EXPECT_EQ(lines, 1);

  Isosurface small(16, 0.5f);
  use(small, {&ball}, 1.0f);
  small.polygonize();
  EXPECT_FALSE(small.cutAtCapacity());
}

// The whole capacity's worth of crossed cells, searched on a thread with a
// stack far too small for one call per cell.
TEST(Isosurface, FloodDepthNeedsNoCallStack) {
  IsoBall ball = ballAt({0.0f, 0.0f, 0.0f});
  Isosurface surface(64, 0.08f);
  use(surface, {&ball}, 1.0f);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  auto run = [](void* s) -> void* {
    static_cast<Isosurface*>(s)->polygonize();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, &surface), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  EXPECT_GT(surface.nbrPolys, Isosurface::kPolygonSlots / 2);
  expectWellFormed(surface);
}

// floodFill on its own: nothing outside the lattice or on a cell the surface
// does not cross; from a crossed cell, the whole connected surface.
TEST(Isosurface, FloodFillFromOneCell) {
  IsoBall ball = ballAt({0.0f, 0.0f, 0.0f});
  Isosurface surface(16, 0.5f);
  use(surface, {&ball}, 1.0f);
  surface.floodFill(-1, 0, 0);
  surface.floodFill(8, 8, 16);
  surface.floodFill(8, 8, 8);  // inside the ball: not crossed
  EXPECT_EQ(surface.nbrPolys, 0);
  surface.floodFill(11, 8, 8);  // x from 1.5 to 2: crossed
  EXPECT_GT(surface.nbrPolys, 0);
  ++surface.surfaceStamp;  // as polygonize would end
  expectWellFormed(surface);
  EXPECT_EQ(trackedTriangles(surface), referenceTriangles(surface));
}
