/*
 * Runs the node, mesh and light effects in process from one-line scripts, then reads the objects
 * they changed. The fixture inserts meshes, palettes and lights into the Repository under the
 * names the scripts use, and hands back references for the checks. Lighting is mostly checked
 * through a palette that stores its own index, so a polygon's color tells which entry was picked.
 * Other tests cover links that must be refused, holds that keep a mesh from being destroyed, state
 * after a failed command, heap use per frame and the manual text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "core/ReferenceManual.h"
#include "engine3d/isosurfaces/Isosurface.h"
#include "engine3d/objects/Light.h"
#include "engine3d/objects/Material.h"
#include "engine3d/objects/Mesh.h"
#include "engine3d/scene/MeshLighting.h"
#include "engine3d/scene/Node.h"
#include "layers/surfaces/Palette.h"
#include "support/HeapAllocationCount.h"
#include "support/MeshBuilder.h"
#include "support/ScriptFixture.h"

namespace {
// Objects belong to the Repository once inserted. The references kept by a test are good only
// until the resource of that name is destroyed.
class SceneTreeTypes : public ScriptFixture {
 protected:
  // The text begins with the type's name, without the word "execute" that a script file has. An
  // error is thrown to the caller, so commands expected to fail go through failureOf instead.
  void run(const std::string& text) { repository().execute(script(text), 0.0f); }
  // Gives the error's message, or "(no error)" when the command succeeds, so success can be
  // compared like any other text.
  std::string failureOf(const std::string& text) {
    return errorOf([&] { run(text); });
  }
  Node& node(const std::string& name) { return repository().aquire<Node>(name); }
  Node& makeNode(const std::string& name) {
    create("Node " + name + "\n");
    return node(name);
  }
  template <class T>
  T& insertObject(const std::string& name) {
    // insert returns a more general resource type. The cast down is valid because the object
    // passed in was made as ResourceObject<T> in the same expression.
    auto& resource = repository().insert(std::make_unique<ResourceObject<T>>(), name);
    return static_cast<ResourceObject<T>&>(resource).get();
  }
  Mesh& insertMesh(const std::string& name, std::unique_ptr<Mesh> mesh) {
    // The reference is taken before the move: afterwards the pointer is null, while the Mesh
    // itself stays at the same address under its new owner.
    Mesh& held = *mesh;
    repository().insert(std::make_unique<ResourceOwner<Mesh>>(std::move(mesh)), name);
    return held;
  }
  // A lighting table whose entry n is the word n.
  Palette& insertCountingPalette(const std::string& name) {
    auto table = std::make_unique<Palette>();
    // Entries up to 255 fill only the low byte, which is blue, so a face lit through entry 128
    // gets the color 128.
    for (int n = 0; n < Palette::kEntryCount; ++n) table->entries[n].set(static_cast<uint32_t>(n));
    Palette& held = *table;
    repository().insert(std::make_unique<ResourceOwner<Palette>>(std::move(table)), name);
    return held;
  }
};
}  // namespace

TEST_F(SceneTreeTypes, SetNodeTransformationsDefaultsAndRanges) {
  Node& n = makeNode("n");
  // Every field starts away from its default, so the checks below show that a parameter left out
  // of the command writes its default and does not keep the old value.
  n.setTransform({5, 5, 5}, {1, 1, 1}, {3, 3, 3}, {1, 2, 3});
  run("SetNodeTransformations { node = n }");
  EXPECT_EQ(n.position, (Vector3{0, 0, 0}));
  EXPECT_EQ(n.pivot, (Vector3{0, 0, 0}));
  EXPECT_EQ(n.scale, (Vector3{1, 1, 1}));
  EXPECT_EQ(n.rotation, Matrix3::identity());

  // Position components are held to -9999..9999, so 12000 arrives as 9999. The first rotation
  // component is the turn about z, and a quarter turn takes (1, 0, 0) to (0, 1, 0).
  run("SetNodeTransformations { node = n position = const ( 12000 , -12000 , 3 ) rotation = const ( 1.5707963 , 0 , 0 ) }");
  EXPECT_EQ(n.position, (Vector3{9999, -9999, 3}));
  Vector3 turned = n.rotation.transform({1, 0, 0});  // a quarter turn about z: radians
  EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
  EXPECT_NEAR(turned.y, 1.0f, 1e-6f);
}

// A link puts the node at the front of its parent's list of children and first takes it out of the
// place it had. A moved node brings its own children along.
TEST_F(SceneTreeTypes, LinkingAndUnlinking) {
  Node& root = makeNode("root");
  Node& a = makeNode("a");
  Node& b = makeNode("b");
  Node& c = makeNode("c");
  run("LinkNodeToNode { parent = root node = a }");
  run("LinkNodeToNode { parent = root node = b }");
  run("LinkNodeToNode { parent = b node = c }");
  EXPECT_EQ(root.firstChild, &b);
  // The list under root is b, a at this point. Linking a again moves it to the front, giving a, b,
  // and does not enter it twice.
  run("LinkNodeToNode { parent = root node = a }");
  EXPECT_EQ(root.firstChild, &a);
  EXPECT_EQ(a.nextSibling, &b);
  // b leaves root's list for a's, and c stays under b.
  run("LinkNodeToNode { parent = a node = b }");
  EXPECT_EQ(a.firstChild, &b);
  EXPECT_EQ(c.parent, &b);
  run("UnlinkNode { node = b }");
  EXPECT_EQ(b.parent, nullptr);
  EXPECT_EQ(a.firstChild, nullptr);
  // Unlinking a node that has no parent does nothing, and c is still its child: only the tie to
  // the parent is cut.
  run("UnlinkNode { node = b }");
  EXPECT_EQ(b.firstChild, &c);
}

// The new parent may be neither the node itself nor anything below it, at whatever depth:
// grandchild is two levels under root. A cycle would leave a walk down the children without an
// end.
TEST_F(SceneTreeTypes, ALinkThatWouldMakeACycleIsRefused) {
  Node& root = makeNode("root");
  Node& child = makeNode("child");
  makeNode("grandchild");
  run("LinkNodeToNode { parent = root node = child }");
  run("LinkNodeToNode { parent = child node = grandchild }");
  EXPECT_EQ(failureOf("LinkNodeToNode { parent = root node = root }"),
            "LinkNodeToNode: cannot link root under root, which is that node or one of its descendants");
  EXPECT_EQ(failureOf("LinkNodeToNode { parent = grandchild node = root }"),
            "LinkNodeToNode: cannot link root under grandchild, which is that node or one of its descendants");
  // The refusal comes before any pointer is changed, so the tree is as it was before both
  // attempts.
  EXPECT_EQ(root.parent, nullptr);
  EXPECT_EQ(root.firstChild, &child);
  EXPECT_EQ(child.parent, &root);
}

// These effects fetch everything they need before they write, so a missing or mistyped resource
// leaves the nodes untouched. The parent and the node are each made the missing one in turn.
TEST_F(SceneTreeTypes, AFailingFetchChangesNoNode) {
  Node& root = makeNode("root");
  Node& a = makeNode("a");
  EXPECT_EQ(failureOf("LinkNodeToNode { parent = nowhere node = a }"),
            "Repository::aquire: resource not found : nowhere");
  EXPECT_EQ(failureOf("LinkNodeToNode { parent = root node = nowhere }"),
            "Repository::aquire: resource not found : nowhere");
  EXPECT_EQ(root.firstChild, nullptr);
  EXPECT_EQ(a.parent, nullptr);
  EXPECT_NE(failureOf("SetNodeTransformations { node = a position = missing_mover }"), "(no error)");
  EXPECT_EQ(a.position, (Vector3{0, 0, 0}));
  EXPECT_EQ(failureOf("LinkMeshToNode { node = a mesh = root }"),
            "Repository::aquire: type missmatch: root is of type Node, expected type was Mesh");
  EXPECT_EQ(a.mesh(), nullptr);
}

// A node holds the mesh linked to it, and the Repository refuses to destroy a held resource.
// Linking another mesh releases the old one, and destroying the node releases the last.
TEST_F(SceneTreeTypes, LinkMeshToNodeReplacesTheMeshAndHoldsIt) {
  Node& n = makeNode("n");
  insertMesh("first", makeQuadMesh());
  Mesh& second = insertMesh("second", makeQuadMesh());
  run("LinkMeshToNode { node = n mesh = first }");
  run("LinkMeshToNode { node = n mesh = second }");
  EXPECT_EQ(n.mesh(), &second);
  // This succeeds because the executed commands keep no hold of their own once they have run; only
  // the node's link counts.
  EXPECT_NO_THROW(repository().destroy("first"));
  EXPECT_THROW(repository().destroy("second"), error);
  EXPECT_EQ(failureOf("LinkMeshToNode { node = n mesh = first }"), "Repository::aquire: resource not found : first");
  // The failed link did not drop the mesh the node already had.
  EXPECT_EQ(n.mesh(), &second);
  repository().destroy("n");
  EXPECT_NO_THROW(repository().destroy("second"));
}

// An Isosurface is a Mesh and takes the node's single mesh place, so linking either kind replaces
// and releases the other. The reverse does not hold: a plain Mesh is refused where an Isosurface
// is expected.
TEST_F(SceneTreeTypes, LinkIsosurfaceToNodeDrawsTheSurfaceAndHoldsIt) {
  Node& n = makeNode("n");
  auto surface = std::make_unique<Isosurface>(8, 1.0f);
  Isosurface& held = *surface;
  repository().insert(std::make_unique<ResourceOwner<Isosurface>>(std::move(surface)), "blob");
  insertMesh("quad", makeQuadMesh());
  EXPECT_EQ(failureOf("LinkIsosurfaceToNode { node = n isosurface = quad }"),
            "Repository::aquire: type missmatch: quad is of type Mesh, expected type was Isosurface");
  run("LinkIsosurfaceToNode { node = n isosurface = blob }");
  EXPECT_EQ(n.mesh(), static_cast<Mesh*>(&held));
  EXPECT_THROW(repository().destroy("blob"), error);
  run("LinkMeshToNode { node = n mesh = quad }");  // lets the surface go
  EXPECT_NO_THROW(repository().destroy("blob"));
  EXPECT_THROW(repository().destroy("quad"), error);
}

// Created effects stay in the Repository and are executed again and again, as in a running demo,
// so whatever they need from the heap must be taken by the first execution.
TEST_F(SceneTreeTypes, PlayedEveryFrameTheModifiersAllocateNothing) {
  makeNode("root");
  makeNode("n");
  insertMesh("m", makeQuadMesh());
  insertCountingPalette("lut");
  insertObject<Directlight>("sun");
  create("LinkMeshToNode a { node = n mesh = m }");
  create("LinkNodeToNode b { parent = root node = n }");
  create("SetNodeTransformations c { node = n position = const ( 1 , 2 , 3 ) }");
  create("SetNodeDrawmode d { node = n draw_verts = true }");
  create("LightMesh32bpp e { node = n type = \"directlight\" directlight = sun palette = lut }");
  create("SetLightTransformations f { type = \"directlight\" directlight = sun lookat = const ( 1 , 1 , 1 ) }");
  std::vector<Modifier*> effects;
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) effects.push_back(&repository().aquire<Modifier>(name));
  // One pass runs before the count is read, so allocations made only the first time are not
  // counted.
  for (Modifier* effect : effects) effect->execute(0.0f);
  long before = heapAllocations();
  for (int frame = 0; frame < 3; ++frame)
    for (Modifier* effect : effects) effect->execute(0.1f * static_cast<float>(frame));
  EXPECT_EQ(heapAllocations() - before, 0);
  // The link effect has run four times by now, yet the node counts once: linking the same mesh
  // again must not add a hold, or the mesh could never be destroyed.
  EXPECT_EQ(repository().find("m")->refCount, 2);  // the effect's parameter and the node
}

// Polygons count 1, edges 2, visible edges 4 and vertices 8, and only polygons are on by default.
// Asking for all edges overrides visible edges, so the second case gives 2 and not 6. The fifth is
// 1 + 2 + 8 = 11.
TEST_F(SceneTreeTypes, SetNodeDrawmodeSumsTheFlags) {
  Node& n = makeNode("n");
  struct Case {
    const char* flags;
    int32_t mode;
  } cases[] = {
      {"", 1},
      {"draw_polys = false draw_edges = true draw_visible_edges = true", 2},
      {"draw_polys = false draw_visible_edges = true", 4},
      {"draw_polys = false", 0},
      {"draw_polys = true draw_edges = true draw_verts = true", 11},
      {"draw_polys = false draw_verts = true", 8},
  };
  for (const Case& c : cases) {
    run(std::string("SetNodeDrawmode { node = n ") + c.flags + " }");
    EXPECT_EQ(n.drawMode, c.mode) << c.flags;
  }
}

// The index is trunc(intensity x 254 + 1) cut to its low eight bits, so values outside 0..1 wrap
// and are not clamped: 2 gives 509, and 509 - 256 = 253; -1 gives -253, and -253 + 256 = 3. NaN,
// infinity and values too large for an integer give 0.
TEST_F(SceneTreeTypes, LightingIndexTakesTheLowEightBits) {
  struct Case {
    float intensity;
    int32_t index;
  } cases[] = {{0.0f, 1}, {0.5f, 128}, {1.0f, 255}, {2.0f, 253}, {-1.0f, 3}, {std::nanf(""), 0},
               {INFINITY, 0}, {1e30f, 0}};
  for (const Case& c : cases) EXPECT_EQ(lightingIndex(c.intensity), c.index) << c.intensity;
}

TEST_F(SceneTreeTypes, PolygonLightingSetsThenAddsPerChannel) {
  makeNode("n");
  // Three faces lit at 1, 0.5 and 0 by a light along +z.
  auto mesh = std::make_unique<Mesh>(3, 3, 0);
  // The middle normal leans 60 degrees from the light, whose cosine is 0.5. The last one faces the
  // opposite way.
  Vector3 normals[3] = {{0, 0, 1}, {0, 0.8660254f, 0.5f}, {0, 0, -1}};
  for (int k = 0; k < 3; ++k) {
    MeshPolygon& p = mesh->polys[k];
    p.count = 3;
    for (int c = 0; c < 3; ++c) p.vertices[c] = &mesh->verts[c];
    p.vertices[3] = p.vertices[0];
    p.normal = normals[k];
  }
  Mesh& held = insertMesh("m", std::move(mesh));
  insertCountingPalette("lut");
  insertObject<Directlight>("sun");
  run("LinkMeshToNode { node = n mesh = m }");
  // The direction is the line from position to lookat made unit length, here (0, 0, 1).
  run("SetLightTransformations { type = \"directlight\" directlight = sun position = const ( 0 , 0 , 0 ) lookat = const ( 0 , 0 , 10 ) }");
  std::string light = "LightMesh32bpp { node = n type = \"directlight\" directlight = sun palette = lut";
  run(light + " }");
  EXPECT_EQ(held.polys[0].color, 255u);
  EXPECT_EQ(held.polys[1].color, 128u);
  // The cosine here is -1, which as an index would wrap to 3. Entry 1 shows that a face turned
  // away is lit at 0.
  EXPECT_EQ(held.polys[2].color, 1u);
  held.polys[0].color = 0x00FA0000;  // red 250 plus blue 255: both kept
  held.polys[1].color = 144;          // blue 144 + 128 = 272: held at 255
  held.polys[2].color = 0xFF10FF20;   // blue 0x20 + 1; the full bytes stay full
  // With add the light is summed into the color already there, channel by channel, each stopping
  // at 255. A plain integer sum would carry: 144 + 128 = 272 would spill into green.
  run(light + " add = true }");
  EXPECT_EQ(held.polys[0].color, 0x00FA00FFu);
  EXPECT_EQ(held.polys[1].color, 255u);
  EXPECT_EQ(held.polys[2].color, 0xFF10FF21u);
}

// With vertex_lighting the result goes into the vertices' u, v and j in place of the polygon
// color, with green in v. Red and blue are both 100 here, so the test does not tell which of u and
// j takes which.
TEST_F(SceneTreeTypes, VertexLightingAddsPerChannel) {
  makeNode("n");
  auto table = std::make_unique<Palette>();
  table->entries[255].set(0x00643264u);  // red 100, green 50, blue 100
  // A normal that faces the light picks entry 255. Entry 1 is a different grey, so a vertex
  // wrongly left unlit would show other numbers.
  table->entries[1].set(0x00C8C8C8u);
  repository().insert(std::make_unique<ResourceOwner<Palette>>(std::move(table)), "lut");
  Mesh& mesh = insertMesh("m", makeQuadMesh());  // normals +z
  insertObject<Directlight>("sun");
  run("LinkMeshToNode { node = n mesh = m }");
  std::string light = "LightMesh32bpp { node = n type = \"directlight\" directlight = sun palette = lut vertex_lighting = true";
  for (int k = 0; k < mesh.nbrVerts; ++k) {
    mesh.verts[k].u = 200;
    mesh.verts[k].v = 10;
    mesh.verts[k].j = 155;
  }
  run(light + " add = true }");
  // 200 + 100 is held at 255, v becomes 10 + 50 = 60, and j reaches 155 + 100 = 255 exactly.
  EXPECT_EQ(mesh.verts[0].u, 255.0f);
  EXPECT_EQ(mesh.verts[0].v, 60.0f);
  EXPECT_EQ(mesh.verts[0].j, 255.0f);
  // Without add the old values are replaced, not summed.
  run(light + " }");
  EXPECT_EQ(mesh.verts[3].u, 100.0f);
  EXPECT_EQ(mesh.verts[3].v, 50.0f);
  EXPECT_EQ(mesh.verts[3].j, 100.0f);
}

TEST_F(SceneTreeTypes, AMeshLitBeforeItsFirstRenderIsLitAsThatRenderPlacesIt) {
  // A light along +z on a face of normal +z, under two halvings of z: the
  // node's own and its parent's. The light in the mesh's space is
  // (0, 0, 0.5 x 0.5), so the intensity 0.25 picks entry trunc(0.25 x 254 + 1) = 64.
  Node& parent = makeNode("parent");
  Node& child = makeNode("child");
  Mesh& mesh = insertMesh("m", makeQuadMesh());
  insertCountingPalette("lut");
  insertObject<Directlight>("sun");
  run("LinkMeshToNode { node = child mesh = m }");
  run("LinkNodeToNode { parent = parent node = child }");
  run("SetNodeTransformations { node = parent scale = const ( 1 , 1 , 0.5 ) }");
  run("SetNodeTransformations { node = child scale = const ( 1 , 1 , 0.5 ) }");
  run("SetLightTransformations { type = \"directlight\" directlight = sun position = const ( 0 , 0 , 0 ) lookat = const ( 0 , 0 , 10 ) }");
  std::string light = "LightMesh32bpp { node = child type = \"directlight\" directlight = sun palette = lut }";
  // Neither node has been through updateWorld yet, so the lighting has to work out the child's
  // world fields itself from the chain of parents. Using the child's own scale alone would give
  // intensity 0.5 and entry 128.
  run(light);
  EXPECT_EQ(mesh.polys[0].color, 64u);
  EXPECT_EQ(child.worldMatrix.row(2).z, 0.25f);
  EXPECT_EQ(parent.worldMatrix, Matrix3::identity());  // the parent's own fields wait for the render

  // The render makes the same fields; from then on the lighting keeps those
  // of the last render, whatever the transform set since.
  parent.updateWorld();
  run(light);
  EXPECT_EQ(mesh.polys[0].color, 64u);
  run("SetNodeTransformations { node = child scale = const ( 1 , 1 , 1 ) }");
  // The child's scale is 1 again, but its world fields still date from the last updateWorld, so
  // the entry stays 64.
  run(light);
  EXPECT_EQ(mesh.polys[0].color, 64u);
  parent.updateWorld();
  run(light);
  // Now only the parent's halving is left: 0.5 x 254 + 1 = 128.
  EXPECT_EQ(mesh.polys[0].color, 128u);
}

TEST_F(SceneTreeTypes, OnlyTheNodesOwnMeshIsLit) {
  Node& parent = makeNode("parent");
  Node& child = makeNode("child");
  Mesh& own = insertMesh("own", makeQuadMesh());
  Mesh& under = insertMesh("under", makeQuadMesh());
  insertCountingPalette("lut");
  insertObject<Directlight>("sun");
  run("LinkMeshToNode { node = parent mesh = own }");
  run("LinkMeshToNode { node = child mesh = under }");
  run("LinkNodeToNode { parent = parent node = child }");
  // A marker value that must survive, since lighting the parent must not go down to its children.
  under.polys[0].color = 7;
  run("LightMesh32bpp { node = parent type = \"directlight\" directlight = sun palette = lut }");
  // The light was never aimed, so entry 255 also shows that a new Directlight points along +z, the
  // quad's normal.
  EXPECT_EQ(own.polys[0].color, 255u);
  EXPECT_EQ(under.polys[0].color, 7u);
  EXPECT_EQ(child.parent, &parent);
  // A node without a mesh is left alone.
  makeNode("empty");
  EXPECT_EQ(failureOf("LightMesh32bpp { node = empty type = \"directlight\" directlight = sun palette = lut }"),
            "(no error)");
}

// Case matters in the type word, and a missing word is reported as "void". The node has no mesh in
// this test, so the word is checked even when there is nothing to light.
TEST_F(SceneTreeTypes, TypeWordsAreComparedExactly) {
  makeNode("n");
  insertCountingPalette("lut");
  insertObject<Directlight>("sun");
  EXPECT_EQ(failureOf("LightMesh32bpp { node = n type = \"Directlight\" directlight = sun palette = lut }"),
            "LightMesh32bpp: wrong type name: Directlight");
  EXPECT_EQ(failureOf("LightMesh32bpp { node = n directlight = sun palette = lut }"),
            "LightMesh32bpp: wrong type name: void");
  EXPECT_EQ(failureOf("SetLightTransformations { type = \"spot\" }"), "SetLightTransformations: wrong type name: spot");
  // The other two light symbols are never fetched.
  EXPECT_EQ(failureOf("LightMesh32bpp { node = n type = \"directlight\" directlight = sun palette = lut "
                      "omnilight = nothing spotlight = nothing }"),
            "(no error)");
}

// Each kind reads only the parameters it uses. The commands give a missing resource for one that
// the kind ignores, attenuation for a directlight and lookat for an omnilight, and must still
// succeed.
TEST_F(SceneTreeTypes, SetLightTransformationsByKind) {
  insertObject<Directlight>("sun");
  insertObject<Omnilight>("bulb");
  insertObject<Spotlight>("spot");
  Directlight& sun = repository().aquire<Directlight>("sun");
  Omnilight& bulb = repository().aquire<Omnilight>("bulb");
  Spotlight& spot = repository().aquire<Spotlight>("spot");
  run("SetLightTransformations { type = \"directlight\" directlight = sun position = const ( 1 , 2 , 3 ) "
      "lookat = const ( 1 , 2 , 13 ) attenuation = missing }");
  EXPECT_EQ(sun.position, (Vector3{1, 2, 3}));
  EXPECT_EQ(sun.direction, (Vector3{0, 0, 1}));
  run("SetLightTransformations { type = \"directlight\" directlight = sun position = const ( 0 , 0 , 0 ) "
      "lookat = const ( 0 , -4 , 0 ) }");
  EXPECT_EQ(sun.direction, (Vector3{0, -1, 0}));
  // Position and lookat coincide, so there is no length to divide by and the direction is left
  // alone.
  run("SetLightTransformations { type = \"directlight\" directlight = sun position = const ( 5 , 5 , 5 ) "
      "lookat = const ( 5 , 5 , 5 ) }");
  EXPECT_EQ(sun.direction, (Vector3{0, -1, 0}));  // no line: the old direction stays
  run("SetLightTransformations { type = \"omnilight\" omnilight = bulb position = const ( 4 , 0 , 0 ) "
      "attenuation = const 0.25 lookat = missing }");
  EXPECT_EQ(bulb.position, (Vector3{4, 0, 0}));
  EXPECT_EQ(bulb.attenuation, 0.25f);
  run("SetLightTransformations { type = \"spotlight\" spotlight = spot position = const ( 0 , 0 , 0 ) "
      "attenuation = const 2 lookat = const ( 3 , 0 , 0 ) }");
  EXPECT_EQ(spot.attenuation, 2.0f);
  EXPECT_EQ(spot.direction, (Vector3{1, 0, 0}));
  // No parameter in this command sets the cone, so it must come through unchanged.
  EXPECT_EQ(spot.cone, 1.5f);
  // The position is written before lookat is read.
  EXPECT_NE(failureOf("SetLightTransformations { type = \"spotlight\" spotlight = spot position = const ( 7 , 0 , 0 ) "
                      "lookat = missing }"),
            "(no error)");
  // The new position stays although the command failed, unlike SetNodeTransformations, which
  // changes nothing when a fetch fails.
  EXPECT_EQ(spot.position, (Vector3{7, 0, 0}));
  EXPECT_EQ(spot.direction, (Vector3{1, 0, 0}));
}

// The first nine entries are the types with their descriptions, the last four are parameter lines.
// Each is searched for on its own, so order is not checked, but the text must match character for
// character.
TEST_F(SceneTreeTypes, TheManualListsTheNineTypes) {
  std::ostringstream out;
  printRepository(out, repository());
  std::string manual = out.str();
  const char* entries[] = {
      "Node -> a non initialized object: apply some Modifiers to fill the data structure\n",
      "SetNodeTransformations -> Effect: set the position,rotation,scaling of a Mesh Instance for example\n",
      "LinkNodeToNode -> Effect: add a Mesh,Light,Camera,etc Instance to an other Node of a hiearchy\n",
      "UnlinkNode -> Effect: disable hiearchical transformations\n",
      "LinkMeshToNode -> Effect: change the mesh asociated to this Node\n",
      "LinkIsosurfaceToNode -> Effect: change the mesh asociated to this Node\n",
      "SetNodeDrawmode -> Effect: activate the wireframe or dot (billboard) rendering\n",
      "SetLightTransformations -> Effect: set the position,lookat,color... of a Light\n",
      "LightMesh32bpp -> Effect: add contribution of a light to polygons or vertices color\n",
      "  - type : select the type of light: directlight|omnilight|spotlight\n",
      "  - palette : used as a lut for the lighting model\n",
      "  - node : symbol of a Node Resource\n",
      "  - lookat : Mover<Vector3> or constant value\n",
  };
  for (const char* entry : entries) EXPECT_NE(manual.find(entry), std::string::npos) << entry;
}
