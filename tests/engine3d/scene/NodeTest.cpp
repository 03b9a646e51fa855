/*
 * Builds small trees of Nodes and checks how local transforms become world transforms, how links
 * change, how a node holds its mesh and what the submit passes send through a Fustrum. Nodes name
 * their mesh, which the repository must already hold, and a world update has to come before the
 * passes that use it. The repository, the vertex pool, the frame stamp and the node marks are
 * global, so the fixture resets them before each test. Most drawing tests go through render, which
 * runs one whole frame and returns what the flushes gave.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/Repository.h"
#include "core/Resource.h"
#include "engine3d/objects/FrameStamp.h"
#include "engine3d/objects/Material.h"
#include "engine3d/objects/Mesh.h"
#include "engine3d/objects/PolygonCollector.h"
#include "engine3d/scene/Fustrum.h"
#include "engine3d/scene/FustrumPool.h"
#include "engine3d/scene/Node.h"
#include "support/HeapAllocationCount.h"
#include "support/MeshBuilder.h"

namespace {
constexpr float kQuarterTurn = 1.5707963267948966f;

// The polygons are shallow copies whose corner pointers still lead to the vertices handed over,
// which lets tests compare identity; the lines are copied as positions.
struct Lines final : PolygonCollector {
  std::vector<MeshPolygon> polygons;
  std::vector<std::pair<Vector3, Vector3>> lines;
  void addPolygon(const MeshPolygon& p) override { polygons.push_back(p); }
  void addLine(const MeshEdge& e) override { lines.emplace_back(e.v1->position, e.v2->position); }
  void reset() override {}
};

// Near, not equal, because the cosine of a float quarter turn is about -4e-8 and not 0.
void expectRows(const Matrix3& m, const std::vector<Vector3>& rows) {
  for (int r = 0; r < 3; ++r) {
    EXPECT_NEAR(m.m[r][0], rows[r].x, 1e-6f) << "row " << r;
    EXPECT_NEAR(m.m[r][1], rows[r].y, 1e-6f) << "row " << r;
    EXPECT_NEAR(m.m[r][2], rows[r].z, 1e-6f) << "row " << r;
  }
}

// A triangle in the plane z = 0 facing +z, with its three edges and one
// vertex that no polygon uses.
std::unique_ptr<Mesh> makeTriangleMesh(Material* material) {
  // The sizes are vertices, polygons and edges. The polygon and the edges point into the mesh's
  // own vertex array, so the mesh must stay at one address; passing the unique_ptr on moves the
  // ownership and not the mesh.
  auto mesh = std::make_unique<Mesh>(4, 1, 3);
  Vector3 points[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}};
  for (int k = 0; k < 4; ++k) mesh->verts[k].position = points[k];
  MeshPolygon& p = mesh->polys[0];
  p.material = material;
  p.count = 3;
  for (int k = 0; k < 3; ++k) p.vertices[k] = &mesh->verts[k];
  p.vertices[3] = p.vertices[0];
  // The normal is stored, not worked out from the corners, so a test can set it to a value that
  // the corners would not give.
  p.normal = {0, 0, 1};
  // The remainder closes the ring: 0-1, 1-2, 2-0.
  for (int k = 0; k < 3; ++k) mesh->edges[k] = {&mesh->verts[k], &mesh->verts[(k + 1) % 3]};
  return mesh;
}

// The camera on the -z axis (z = -10) looking along +z: camera space is
// (x, y, z + 10). A polygon faces the camera when (first corner - camera)
// . normal is not negative, so the test triangle (normal +z) faces it; from
// the back camera (z = +10, looking along -z) it faces away.
class NodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    repository().resetForTests();
    resetFustrumPoolForTests();
    resetFrameStampForTests();
    resetNodeMarksForTests();
    initFustrumPool(64, 256, 64);
    fustrum.cameraPosition = {0, 0, -10};
    fustrum.view = Matrix3::identity();
  }
  void lookFromBehind() {
    fustrum.cameraPosition = {0, 0, 10};
    // The view acts after the camera position is taken off: z = 0 becomes -(0 - 10) = 10, so the
    // triangle is as deep as from the front. x and y keep their signs, so this is a mirror and not
    // a turn.
    fustrum.view = Matrix3::fromRows({1, 0, 0}, {0, 1, 0}, {0, 0, -1});
  }
  void lookFromFront() {
    fustrum.cameraPosition = {0, 0, -10};
    fustrum.view = Matrix3::identity();
  }
  void TearDown() override {
    // Mesh polygons point at materials such as `plain`, which lives in this fixture, so the
    // repository is emptied while the fixture still exists. The nodes are locals of the test
    // bodies and are already gone.
    repository().resetForTests();
    resetFustrumPoolForTests();
    resetFrameStampForTests();
  }

  Mesh& insertMesh(const std::string& name, std::unique_ptr<Mesh> mesh) {
    // Taken before the move leaves `mesh` null; it stays good because the Mesh itself does not
    // move.
    Mesh& held = *mesh;
    repository().insert(std::make_unique<ResourceOwner<Mesh>>(std::move(mesh)), name);
    return held;
  }
  // One frame of the four passes over `root`.
  Lines render(Node& root, float radius = 1.0f, Material* spriteMaterial = nullptr) {
    // All four passes are called whatever the test is about, and each node's drawMode picks what
    // comes out. Sprites are flushed as polygons, so they are counted in `polygons` and not in
    // `lines`.
    fustrum.beginFrame();
    root.updateWorld();
    stepFrameStamp();
    root.submitPolygons(fustrum);
    root.submitEdges(fustrum);
    root.submitVisibleEdges(fustrum);
    root.submitVertexSprites(fustrum, radius, spriteMaterial);
    stepFrameStamp();
    Lines out;
    fustrum.flushPolygons(out);
    fustrum.flushEdges(out);
    return out;
  }

  Fustrum fustrum;
  Material plain;
};
}  // namespace

TEST_F(NodeTest, ANewNodeHasTheDefaultsAndWorldFieldsAtItsLocalValues) {
  Node node;
  EXPECT_EQ(node.parent, nullptr);
  EXPECT_EQ(node.firstChild, nullptr);
  EXPECT_EQ(node.nextSibling, nullptr);
  EXPECT_EQ(node.position, (Vector3{0, 0, 0}));
  EXPECT_EQ(node.pivot, (Vector3{0, 0, 0}));
  EXPECT_EQ(node.scale, (Vector3{1, 1, 1}));
  EXPECT_EQ(node.rotation, Matrix3::identity());
  EXPECT_EQ(node.drawMode, 1);
  EXPECT_EQ(node.mesh(), nullptr);
  EXPECT_EQ(node.worldMatrix, Matrix3::identity());
  EXPECT_EQ(node.inverseWorld, Matrix3::identity());

  // Set but never rendered: filled on demand as the first update will make
  // them, the scale included; once updated, kept until the next update.
  node.setTransform({1, 2, 3}, {4, 5, 6}, {2, 2, 2}, {kQuarterTurn, 0, 0});
  node.fillWorldIfNeverUpdated();
  EXPECT_EQ(node.worldPosition, (Vector3{1, 2, 3}));
  EXPECT_EQ(node.worldPivot, (Vector3{4, 5, 6}));
  // The first angle turns x into y, and each row carries its scale: row 0 is (0, 1, 0) times 2.
  // The inverse starts from the transpose, whose row 0 is (0, -1, 0), and divides by 2.
  expectRows(node.worldMatrix, {{0, 2, 0}, {-2, 0, 0}, {0, 0, 2}});
  expectRows(node.inverseWorld, {{0, -0.5f, 0}, {0.5f, 0, 0}, {0, 0, 0.5f}});
  node.updateWorld();
  node.setTransform({7, 7, 7}, {}, {1, 1, 1}, {});
  // The node has been updated by now, so this call must leave the world fields alone even though
  // the local position is (7, 7, 7).
  node.fillWorldIfNeverUpdated();
  EXPECT_EQ(node.worldPosition, (Vector3{1, 2, 3}));
  expectRows(node.worldMatrix, {{0, 2, 0}, {-2, 0, 0}, {0, 0, 2}});
}

TEST_F(NodeTest, ANeverUpdatedNodeFillsItsWorldFromItsAncestorsLocalValues) {
  Node root, parent, child;
  root.setTransform({100, 0, 0}, {}, {1, 1, 1}, {});
  parent.setTransform({10, 0, 0}, {0, 1, 0}, {1, 1, 1}, {kQuarterTurn, 0, 0});  // x into y
  child.setTransform({1, 0, 0}, {0.5f, 0, 0}, {3, 1, 1}, {});
  parent.link(root);
  child.link(parent);
  child.fillWorldIfNeverUpdated();
  // A twin of the first tree, brought up to date from its root the usual way. The filled child has
  // to match it exactly, so both routes must multiply in the same order.
  Node fresh, freshParent, freshRoot;
  freshRoot.setTransform({100, 0, 0}, {}, {1, 1, 1}, {});
  freshParent.setTransform({10, 0, 0}, {0, 1, 0}, {1, 1, 1}, {kQuarterTurn, 0, 0});
  fresh.setTransform({1, 0, 0}, {0.5f, 0, 0}, {3, 1, 1}, {});
  freshParent.link(freshRoot);
  fresh.link(freshParent);
  freshRoot.updateWorld();
  // Positions and pivots just add up along the chain: 100 + 10 + 1 = 111, and (0.5, 0, 0) + (0, 1,
  // 0) = (0.5, 1, 0).
  EXPECT_EQ(child.worldPosition, (Vector3{111, 0, 0}));
  EXPECT_EQ(child.worldPivot, (Vector3{0.5f, 1, 0}));
  EXPECT_EQ(child.worldMatrix, fresh.worldMatrix);
  EXPECT_EQ(child.inverseWorld, fresh.inverseWorld);
  EXPECT_EQ(parent.worldPosition, (Vector3{0, 0, 0}));  // the ancestors' own fields are not touched
  EXPECT_EQ(root.worldMatrix, Matrix3::identity());
}

TEST_F(NodeTest, TheParentMatrixDoesNotActOnTheChildPosition) {
  Node parent, child;
  parent.setTransform({10, 0, 0}, {0, 0, 0}, {1, 1, 1}, {kQuarterTurn, 0, 0});  // x into y
  child.setTransform({1, 0, 0}, {0.5f, 0, 0}, {1, 1, 1}, {0, kQuarterTurn, 0});
  child.link(parent);
  parent.updateWorld();
  // Turned by the parent, the child's (1, 0, 0) would become (0, 1, 0) and the sum (10, 1, 0). It
  // is added as it stands: 10 + 1 = 11.
  EXPECT_EQ(child.worldPosition, (Vector3{11, 0, 0}));
  EXPECT_EQ(child.worldPivot, (Vector3{0.5f, 0, 0}));
  // Points are row vectors, so the child's matrix stands on the left and acts first. The inverse
  // undoes the two in the opposite order, which puts the parent's inverse on the left.
  EXPECT_EQ(child.worldMatrix, child.rotation * parent.rotation);
  EXPECT_EQ(child.inverseWorld, parent.inverseWorld * child.rotation.transposed());
}

TEST_F(NodeTest, InverseRowsAreScaledNotColumns) {
  Node node;
  node.setTransform({}, {}, {2, 1, 1}, {kQuarterTurn, 0, 0});
  node.updateWorld();
  // The scale of 2 halves row 0 of the transpose. Halving column 0 would give (0, -1, 0) and (0.5,
  // 0, 0) instead.
  expectRows(node.inverseWorld, {{0, -0.5f, 0}, {1, 0, 0}, {0, 0, 1}});
  expectRows(node.worldMatrix, {{0, 2, 0}, {-1, 0, 0}, {0, 0, 1}});

  node.setTransform({}, {}, {2, 2, 2}, {0.3f, 0.2f, 0.1f});
  node.updateWorld();
  // With three equal scales, dividing rows or columns comes to the same, so here the product is
  // the identity.
  Matrix3 product = node.worldMatrix * node.inverseWorld;
  expectRows(product, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});

  node.setTransform({}, {}, {0, 1, 1}, {});
  node.updateWorld();
  // A scale of zero gives a row of zeros, not the infinity or NaN that dividing by it would leave.
  expectRows(node.inverseWorld, {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}});
}

TEST_F(NodeTest, LinkPutsTheNodeFirstAndUnlinkTakesItOut) {
  Node root, a, b, c;
  a.link(root);
  // A link puts the node at the front, so siblings stand in the reverse of the order they were
  // linked in: b, then a.
  b.link(root);
  c.link(b);
  EXPECT_EQ(root.firstChild, &b);
  EXPECT_EQ(b.nextSibling, &a);
  a.link(root);  // under the parent it has: to the front
  EXPECT_EQ(root.firstChild, &a);
  EXPECT_EQ(a.nextSibling, &b);
  EXPECT_EQ(b.nextSibling, nullptr);
  b.link(a);  // with its subtree
  EXPECT_EQ(a.firstChild, &b);
  EXPECT_EQ(a.nextSibling, nullptr);
  EXPECT_EQ(b.firstChild, &c);
  EXPECT_EQ(c.parent, &b);
  b.unlink();
  EXPECT_EQ(b.parent, nullptr);
  EXPECT_EQ(a.firstChild, nullptr);
  EXPECT_EQ(b.firstChild, &c);
  b.unlink();  // a root: nothing changes
  EXPECT_EQ(b.firstChild, &c);
  // A node may not go under itself or under a node of its own subtree, which would close the
  // parent links into a loop. Going under the parent it already has is allowed.
  EXPECT_FALSE(b.canLinkUnder(b));
  EXPECT_FALSE(b.canLinkUnder(c));
  EXPECT_TRUE(c.canLinkUnder(b));
  EXPECT_TRUE(a.canLinkUnder(c));
}

TEST_F(NodeTest, ADestroyedNodeLeavesItsParentAndFreesItsChildren) {
  Node root, first, last;
  first.link(root);
  // On the heap, so that it can be destroyed in the middle of the test while its parent, siblings
  // and child live on.
  auto middle = std::make_unique<Node>();
  Node grandchild;
  middle->link(root);
  last.link(root);
  grandchild.link(*middle);
  middle.reset();
  EXPECT_EQ(root.firstChild, &last);
  EXPECT_EQ(last.nextSibling, &first);
  // The child is only detached: a node does not own its children, and this one is a local
  // variable.
  EXPECT_EQ(grandchild.parent, nullptr);
  EXPECT_EQ(grandchild.nextSibling, nullptr);
}

TEST_F(NodeTest, ANewNodeSubmitsNothingButItsChildrenAreVisited) {
  Node root, child;
  insertMesh("tri", makeTriangleMesh(&plain));
  child.drawMesh("tri");
  child.link(root);
  Lines got = render(root);
  EXPECT_EQ(got.polygons.size(), 1u);
}

TEST_F(NodeTest, BackFacesAreCulledAndDoubleFacedOnesFlipOnce) {
  Node node;
  Mesh& mesh = insertMesh("tri", makeTriangleMesh(&plain));
  node.drawMesh("tri");
  EXPECT_EQ(render(node).polygons.size(), 1u);
  lookFromBehind();
  EXPECT_EQ(render(node).polygons.size(), 0u);

  // The mesh points at this material, so the change takes effect at the next render without
  // touching the mesh.
  plain.doubleface = true;
  MeshVertex* firstCorner = mesh.polys[0].vertices[0];
  EXPECT_EQ(render(node).polygons.size(), 1u);
  // The flip is written into the mesh itself: the normal is negated and the corner order turned
  // round, so the last corner, verts[2], comes first. The next frame finds the polygon already
  // facing the camera.
  EXPECT_EQ(mesh.polys[0].normal, (Vector3{0, 0, -1}));
  EXPECT_EQ(mesh.polys[0].vertices[0], &mesh.verts[2]);
  EXPECT_EQ(render(node).polygons.size(), 1u);  // seen from the same side: not flipped again
  EXPECT_EQ(mesh.polys[0].normal, (Vector3{0, 0, -1}));
  lookFromFront();
  EXPECT_EQ(render(node).polygons.size(), 1u);
  EXPECT_EQ(mesh.polys[0].vertices[0], firstCorner);  // flipped back
}

TEST_F(NodeTest, TheFrontFaceTestReadsTheSignBit) {
  Mesh& mesh = insertMesh("tri", makeTriangleMesh(&plain));
  MeshPolygon& p = mesh.polys[0];  // first corner at the origin
  // s is (first corner - camera) . normal. Since -0 equals 0 in floating point, a test of s >= 0
  // would accept the case that gives -0; the zero cases are there to tell the two tests apart.
  struct Case {
    Vector3 normal, camera;
    bool faces;
  } cases[] = {
      {{0, 0, 1}, {0, 0, 5}, false},         // s = -5
      {{0, 0, 1}, {0, 0, -5}, true},         // s = 5
      {{0, 0, 1}, {0.2f, 0.2f, 0}, true},    // (-0 + +0) + -0 = +0
      {{0, 0, 0}, {1, 1, 1}, false},         // (-0 + -0) + -0 = -0
      {{std::nanf(""), 0, 1}, {0, 0, -5}, false},
  };
  for (const Case& c : cases) {
    p.normal = c.normal;
    EXPECT_EQ(facesCamera(p, c.camera), c.faces) << c.normal << " " << c.camera;
  }
}

TEST_F(NodeTest, AFaceInThePlaneThroughTheCameraIsSubmitted) {
  Node node;
  insertMesh("tri", makeTriangleMesh(&plain));
  node.drawMesh("tri");
  fustrum.cameraPosition = {0.2f, 0.2f, 0};  // in the triangle's plane: s = +0
  fustrum.view = Matrix3::identity();
  node.updateWorld();
  fustrum.beginFrame();
  node.submitPolygons(fustrum);
  EXPECT_EQ(fustrumPool().vertices.count(), 3);  // submitted (and then rejected, all in front of the near plane)
}

TEST_F(NodeTest, TheCameraPointLeavesThePivotOut) {
  Node node;
  node.setTransform({1, 0, 0}, {100, 0, 0}, {1, 1, 1}, {});
  node.updateWorld();
  // Only the position is taken off: 4 - 1 = 3. Taking off the pivot as well would give x = -97.
  EXPECT_EQ(cameraInObjectSpace(node, {4, 5, 6}), (Vector3{3, 5, 6}));
}

TEST_F(NodeTest, VisibleEdgesFollowTheFacingOfTheirPolygons) {
  Node node;
  insertMesh("tri", makeTriangleMesh(&plain));
  node.drawMesh("tri");
  // Replaces the default mode instead of adding to it, so the edges have to come out without
  // polygons being asked for.
  node.drawMode = kDrawVisibleEdges;
  EXPECT_EQ(render(node).lines.size(), 3u);
  lookFromBehind();
  EXPECT_EQ(render(node).lines.size(), 0u);
}

TEST_F(NodeTest, VisibleEdgesAreTransformedUnderTheirOwnNode) {
  // One mesh under two nodes, both drawing polygons and visible edges: each
  // node's edges lie where that node puts the mesh.
  Node root, left, right;
  insertMesh("tri", makeTriangleMesh(&plain));
  for (Node* n : {&left, &right}) {
    n->drawMesh("tri");
    n->drawMode = kDrawPolygons | kDrawVisibleEdges;
    n->link(root);
  }
  left.setTransform({-2, 0, 0}, {}, {1, 1, 1}, {});
  right.setTransform({2, 0, 0}, {}, {1, 1, 1}, {});
  Lines got = render(root);
  ASSERT_EQ(got.polygons.size(), 2u);
  ASSERT_EQ(got.lines.size(), 6u);
  // right is the first child: its edges come first.
  for (int k = 0; k < 3; ++k) {
    // The triangle is 1 wide: under right its x runs from 2 to 3, under left from -2 to -1. Edges
    // placed with the other node's transform would fall outside these bounds.
    EXPECT_GE(got.lines[k].first.x, 2.0f);
    EXPECT_LE(got.lines[k + 3].first.x, -1.0f);
  }
  EXPECT_EQ(fustrumPool().vertices.count(), 12);  // 3 per node per pass
}

TEST_F(NodeTest, OneMeshUnderTwoNodesGivesTwoCopiesOfEachVertex) {
  Node root, a, b;
  insertMesh("tri", makeTriangleMesh(&plain));
  a.drawMesh("tri");
  b.drawMesh("tri");
  a.link(root);
  b.link(root);
  Lines got = render(root);
  ASSERT_EQ(got.polygons.size(), 2u);
  EXPECT_EQ(fustrumPool().vertices.count(), 6);
  // Both nodes share the same mesh vertices, so the transform set for the second node has to make
  // them be transformed anew; reused records would draw its triangle where the first node put it.
  EXPECT_NE(got.polygons[0].vertices[0], got.polygons[1].vertices[0]);
}

TEST_F(NodeTest, AllEdgesAndASpriteAtEveryVertex) {
  Node node;
  insertMesh("tri", makeTriangleMesh(&plain));
  node.drawMesh("tri");
  node.drawMode = kDrawEdges | kDrawVertexSprites;
  lookFromBehind();  // the triangle faces away: edges and sprites regardless
  Material flare;
  Lines got = render(node, 0.1f, &flare);
  EXPECT_EQ(got.lines.size(), 3u);
  // From behind, (5, 5, 5) lands at (5, 5, 5) in camera space, on both x = z and y = z. Its sprite
  // is cut down to a quarter but still counts as one polygon.
  ASSERT_EQ(got.polygons.size(), 4u);  // the unused vertex (5, 5, 5) too
  for (const MeshPolygon& p : got.polygons) EXPECT_EQ(p.material, &flare);
}

TEST_F(NodeTest, ANodeHoldsItsMesh) {
  Node node;
  insertMesh("tri", makeTriangleMesh(&plain));
  Mesh& other = insertMesh("other", makeTriangleMesh(&plain));
  node.drawMesh("tri");
  EXPECT_EQ(repository().find("tri")->refCount, 1);
  node.drawMesh("tri");
  // Naming the mesh it already holds must not count it twice, or the later change to another mesh
  // would leave a reference behind.
  EXPECT_EQ(repository().find("tri")->refCount, 1);
  node.drawMesh("other");
  EXPECT_EQ(node.mesh(), &other);
  EXPECT_EQ(repository().find("tri")->refCount, 0);
  EXPECT_EQ(repository().find("other")->refCount, 1);
  // The lookup has to fail before the old mesh is let go, so that the node keeps a usable mesh
  // after the throw.
  EXPECT_THROW(node.drawMesh("missing"), error);
  EXPECT_EQ(node.mesh(), &other);
}

TEST_F(NodeTest, AFrameOfATreeAllocatesNothing) {
  // Two nodes under a root drawing a cube with every pass, the camera inside
  // the cube's corner so that clipping runs; the first frame sizes the marks.
  resetFustrumPoolForTests();
  initFustrumPool(512, 4096, 256);
  Node root, a, b;
  insertMesh("cube", makeCubeMesh(2.0f, {&plain, 0x00FFFFFF}));
  for (Node* n : {&a, &b}) {
    n->drawMesh("cube");
    n->drawMode = kDrawPolygons | kDrawEdges | kDrawVisibleEdges | kDrawVertexSprites;
    n->link(root);
  }
  a.setTransform({0, 0, 1}, {}, {1, 1, 1}, {0.3f, 0.2f, 0.1f});
  b.setTransform({1, 0, 3}, {}, {1, 2, 1}, {});
  plain.doubleface = true;
  render(root);
  // Counted from after the first frame, whose one-time allocations are not the concern here.
  long before = heapAllocations();
  size_t drawn = 0;
  for (int frame = 0; frame < 3; ++frame) {
    // The passes are called directly and not through render, whose Lines would allocate as it
    // filled.
    fustrum.beginFrame();
    root.updateWorld();
    root.submitPolygons(fustrum);
    root.submitEdges(fustrum);
    root.submitVisibleEdges(fustrum);
    root.submitVertexSprites(fustrum, 0.25f, &plain);
    drawn = static_cast<size_t>(fustrumPool().polygons.count());
  }
  EXPECT_EQ(heapAllocations() - before, 0);
  // Guards against passing for the wrong reason: a frame that drew nothing would allocate nothing
  // either.
  EXPECT_GT(drawn, 0u);
}
