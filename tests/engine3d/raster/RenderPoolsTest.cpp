/*
 * Checks the fixed-capacity record pools behind the renderer: their sizes after initialisation,
 * the error raised when one is full, the usage peaks and the refusal of negative sizes. The pools
 * are shared state reached through fustrumPool() and polygonBuffers(), so a test runs the init
 * functions before it adds records, and the fixture resets both sets afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Error.h"
#include "engine3d/raster/PolygonBuffers.h"
#include "engine3d/scene/FustrumPool.h"

namespace {
class RenderPools : public ::testing::Test {
 protected:
  void TearDown() override {
    resetFustrumPoolForTests();
    resetPolygonBuffersForTests();
  }
};

// Tries one add and returns the error's message. If the add succeeds, the record stays in the pool
// and the returned "no error" fails the caller's comparison.
template <class Pool>
std::string overflowOf(Pool& pool) {
  try {
    pool.add();
  } catch (const error& e) {
    return e.message;
  }
  return "no error";
}
}  // namespace

TEST_F(RenderPools, SizedFromTheThreeCapacities) {
  // Three different capacities, so a pool sized from the wrong argument shows up.
  initFustrumPool(3, 5, 2);
  initPolygonLists(3, 5, 2);
  initZbufferList(3);
  FustrumPool& pool = fustrumPool();
  EXPECT_EQ(pool.polygons.capacity(), 3);
  EXPECT_EQ(pool.vertices.capacity(), 5);
  EXPECT_EQ(pool.edges.capacity(), 2);
  PolygonBuffers& lists = polygonBuffers();
  EXPECT_EQ(lists.polygons.capacity(), 3);
  EXPECT_EQ(lists.sortedPolygons.capacity(), 3);
  EXPECT_EQ(lists.sortKeys.capacity(), 3);
  EXPECT_EQ(lists.sortKeysSwap.capacity(), 3);
  EXPECT_EQ(lists.vertices.capacity(), 5);
  EXPECT_EQ(lists.edges.capacity(), 2);
  EXPECT_EQ(lists.zbufferList.capacity(), 3);
  // Pool vertices start with stamp 0, below every frame stamp.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(pool.vertices[i].stamp, 0);
}

TEST_F(RenderPools, AddingPastACapacityRaisesAnError) {
  initFustrumPool(2, 1, 0);
  FustrumPool& pool = fustrumPool();
  pool.polygons.add();
  pool.polygons.add();
  EXPECT_EQ(overflowOf(pool.polygons), "Fustrum pool : out of polygon records (max_polys = 2)");
  pool.vertices.add();
  EXPECT_EQ(overflowOf(pool.vertices), "Fustrum pool : out of vertex records (max_verts = 1)");
  EXPECT_EQ(overflowOf(pool.edges), "Fustrum pool : out of edge records (max_edges = 0)");
  // The refused third add must leave the count at 2.
  EXPECT_EQ(pool.polygons.count(), 2);
  initPolygonLists(1, 1, 1);
  polygonBuffers().vertices.add();
  EXPECT_EQ(overflowOf(polygonBuffers().vertices), "polygon lists : out of projected vertices (max_verts = 1)");
  // initZbufferList has not run in this test, so this list holds 0 records even though
  // initPolygonLists was given 1 polygon.
  EXPECT_EQ(overflowOf(polygonBuffers().zbufferList), "polygon lists : out of depth-buffered polygons (max_polys = 0)");
}

// The line after an overflow's message names the config.txt key to raise.
TEST_F(RenderPools, AnOverflowNamesItsConfigKey) {
  // A generic lambda because the pools differ in type; it reads the error's context, where
  // overflowOf reads its message.
  auto keyLineOf = [](auto& pool) {
    try {
      pool.add();
    } catch (const error& e) {
      return e.context;
    }
    return std::string("no error");
  };
  initFustrumPool(0, 0, 3);
  initPolygonLists(0, 2, 0);
  EXPECT_EQ(keyLineOf(fustrumPool().polygons), "raise max_polys in config.txt, now 0");
  EXPECT_EQ(keyLineOf(fustrumPool().vertices), "raise max_verts in config.txt, now 0");
  // Fills the three edge records so that the next add is the one that fails.
  for (int k = 0; k < 3; ++k) fustrumPool().edges.add();
  EXPECT_EQ(keyLineOf(fustrumPool().edges), "raise max_edges in config.txt, now 3");
  EXPECT_EQ(keyLineOf(polygonBuffers().edges), "raise max_edges in config.txt, now 0");
  polygonBuffers().vertices.add();
  polygonBuffers().vertices.add();
  EXPECT_EQ(keyLineOf(polygonBuffers().vertices), "raise max_verts in config.txt, now 2");
}

TEST_F(RenderPools, PeaksAreRaisedAtTheFlushes) {
  initFustrumPool(10, 10, 10);
  FustrumPool& pool = fustrumPool();
  EXPECT_EQ(maxPolys, 0);
  for (int i = 0; i < 4; ++i) pool.polygons.add();
  for (int i = 0; i < 7; ++i) pool.vertices.add();
  pool.edges.add();
  EXPECT_EQ(maxPolys, 0);  // nothing counted before a flush
  // Raises the polygon and vertex peaks only; the edge peak stays 0 until noteEdgeFlush.
  pool.notePolygonFlush();
  EXPECT_EQ(maxPolys, 4);
  EXPECT_EQ(maxVerts, 7);
  EXPECT_EQ(maxEdges, 0);
  pool.noteEdgeFlush();
  EXPECT_EQ(maxEdges, 1);
  // Empties the pool for a new frame, so the single polygon added next is measured against the
  // earlier peak of 4.
  pool.beginFrame();
  EXPECT_EQ(pool.polygons.count(), 0);
  pool.polygons.add();
  pool.notePolygonFlush();
  pool.noteEdgeFlush();
  EXPECT_EQ(maxPolys, 4);  // a smaller frame leaves the peaks
  EXPECT_EQ(maxVerts, 7);
  EXPECT_EQ(maxEdges, 1);
}

TEST_F(RenderPools, NegativeCapacitiesAreRefused) {
  // Each call has one negative argument, in a different position, and any others are valid, so the
  // negative value alone causes the throw.
  EXPECT_THROW(initFustrumPool(-1, 1, 1), error);
  EXPECT_THROW(initPolygonLists(1, -1, 1), error);
  EXPECT_THROW(initZbufferList(-5), error);
}
