/*
 * Runs the script effects that edit a scene tree and light its meshes. Each constructor declares
 * its parameters on its own Modifier base and keeps the references; execute then resolves the
 * symbols, samples the values and writes into the objects they name. Effects pass nothing to each
 * other directly, so what one leaves in a node or light is what a later one finds, and the order
 * of execution matters. The table at the end ties each script name to its factory.
 */
#include "engine3d/scene/SceneTreeTypes.h"

#include <cmath>
#include <memory>
#include <string>

#include "core/EffectAllocator.h"
#include "core/Error.h"
#include "core/ReferenceManual.h"
#include "engine3d/isosurfaces/Isosurface.h"
#include "engine3d/objects/Light.h"
#include "engine3d/objects/Mesh.h"
#include "engine3d/scene/MeshLighting.h"
#include "engine3d/scene/Node.h"
#include "layers/surfaces/Palette.h"

namespace {
SymbolParameter<Node>& declareNode(Modifier& effect, std::string_view name = "node") {
  return effect.declare(name, std::make_unique<SymbolParameter<Node>>("default_symbol"));
}

// The parameter object moves into the effect through declare; callers keep only the returned
// reference in a member.
MoverParameter<Vector3>& declareVector(Modifier& effect, std::string_view name, float x, float y, float z) {
  return effect.declare(name, std::make_unique<MoverParameter<Vector3>>(x, y, z));
}

BooleanParameter& declareFlag(Modifier& effect, std::string_view name, bool value) {
  return effect.declare(name, std::make_unique<BooleanParameter>(value));
}

// The unit vector from `from` toward `to`, or `kept` when the two are the same point.
Vector3 directionOrKept(const Vector3& from, const Vector3& to, const Vector3& kept) {
  Vector3 d = to - from;
  float squared = d.squaredLength();
  // Without this test a zero distance would give 0 * infinity, a NaN in each component.
  if (squared == 0.0f) return kept;
  // From (0, 0, 0) to (0, 0, 256) the squared length is 65536 and the root 256, so the result is
  // (0, 0, 1).
  return d * (1.0f / std::sqrt(squared));
}
}  // namespace

SetNodeTransformations::SetNodeTransformations()
    : node_(declareNode(*this)),
      position_(declareVector(*this, "position", 0, 0, 0)),
      pivot_(declareVector(*this, "pivot", 0, 0, 0)),
      rotation_(declareVector(*this, "rotation", 0, 0, 0)),
      scale_(declareVector(*this, "scale", 1, 1, 1)) {}

void SetNodeTransformations::execute(float t) {
  Node& node = node_.get();
  Vector3 position = position_.get(t);
  Vector3 pivot = pivot_.get(t);
  Vector3 angles = rotation_.get(t);
  Vector3 scale = scale_.get(t);
  // The angles go last, after the scale. All four arguments are Vector3, so a swapped pair would
  // still compile.
  node.setTransform(position, pivot, scale, angles);
}

LinkNodeToNode::LinkNodeToNode()
    : parent_(declareNode(*this, "parent")), node_(declareNode(*this)) {}

void LinkNodeToNode::execute(float) {
  Node& parent = parent_.get();
  Node& node = node_.get();
  // With A above B above C, linking A under C throws, while linking C directly under A passes.
  if (!node.canLinkUnder(parent))
    throw error("LinkNodeToNode: cannot link " + node_.symbol() + " under " + parent_.symbol() +
                ", which is that node or one of its descendants");
  node.link(parent);
}

UnlinkNode::UnlinkNode() : node_(declareNode(*this)) {}

void UnlinkNode::execute(float) { node_.get().unlink(); }

LinkMeshToNode::LinkMeshToNode()
    : node_(declareNode(*this)), mesh_(declare("mesh", std::make_unique<SymbolParameter<Mesh>>("default_symbol"))) {}

void LinkMeshToNode::execute(float) {
  Node& node = node_.get();
  // The result is dropped: the fetch only makes an unresolvable mesh fail before the node changes,
  // since drawMesh is given just the name.
  mesh_.get();
  node.drawMesh(mesh_.symbol());
}

LinkIsosurfaceToNode::LinkIsosurfaceToNode()
    : node_(declareNode(*this)),
      isosurface_(declare("isosurface", std::make_unique<SymbolParameter<Isosurface>>("default_symbol"))) {}

void LinkIsosurfaceToNode::execute(float) {
  Node& node = node_.get();
  // Fetched for its failure alone, as in LinkMeshToNode.
  isosurface_.get();
  node.drawIsosurface(isosurface_.symbol());
}

SetNodeDrawmode::SetNodeDrawmode()
    : node_(declareNode(*this)),
      drawPolys_(declareFlag(*this, "draw_polys", true)),
      drawEdges_(declareFlag(*this, "draw_edges", false)),
      drawVisibleEdges_(declareFlag(*this, "draw_visible_edges", false)),
      drawVerts_(declareFlag(*this, "draw_verts", false)) {}

void SetNodeDrawmode::execute(float) {
  Node& node = node_.get();
  // The mode is built from zero and replaces the node's old one, so a flag left false switches
  // that part off. Full edges win over visible edges: with draw_polys, draw_edges and
  // draw_visible_edges all true, the mode is kDrawPolygons + kDrawEdges.
  int32_t mode = 0;
  if (drawPolys_.value) mode += kDrawPolygons;
  if (drawEdges_.value)
    mode += kDrawEdges;
  else if (drawVisibleEdges_.value)
    mode += kDrawVisibleEdges;
  if (drawVerts_.value) mode += kDrawVertexSprites;
  node.drawMode = mode;
}

// Declares on the effect that holds this struct as a member, which works because the effect's
// Modifier base is built before its members. The type starts as "void", which matches none of the
// three kinds, so an effect whose type is never set throws when executed.
LightChoice::LightChoice(Modifier& effect)
    : type(effect.declare("type", std::make_unique<StringParameter>("void"))),
      directlight(effect.declare("directlight", std::make_unique<SymbolParameter<Directlight>>("default_symbol"))),
      omnilight(effect.declare("omnilight", std::make_unique<SymbolParameter<Omnilight>>("default_symbol"))),
      spotlight(effect.declare("spotlight", std::make_unique<SymbolParameter<Spotlight>>("default_symbol"))) {
  type.setDescription("select the type of light: directlight|omnilight|spotlight");
}

SetLightTransformations::SetLightTransformations()
    : light_(*this),
      position_(declareVector(*this, "position", 0, 0, 0)),
      lookat_(declareVector(*this, "lookat", 0, 0, 256)),
      attenuation_(declare("attenuation", std::make_unique<MoverParameter<float>>(0.0f))) {}

// The type word decides which parameters are read: a directlight ignores attenuation and an
// omnilight ignores lookat. An unknown word throws before any light is touched.
void SetLightTransformations::execute(float t) {
  const std::string& word = light_.type.value;
  Vector3 position = position_.get(t);
  if (word == "directlight") {
    Directlight& light = light_.directlight.get();
    light.position = position;
    light.direction = directionOrKept(position, lookat_.get(t), light.direction);
  } else if (word == "omnilight") {
    Omnilight& light = light_.omnilight.get();
    light.position = position;
    light.attenuation = attenuation_.get(t);
  } else if (word == "spotlight") {
    Spotlight& light = light_.spotlight.get();
    light.position = position;
    light.attenuation = attenuation_.get(t);
    light.direction = directionOrKept(position, lookat_.get(t), light.direction);
  } else {
    throw error("SetLightTransformations: wrong type name: " + word);
  }
}

LightMesh32bpp::LightMesh32bpp()
    : node_(declareNode(*this)),
      light_(*this),
      palette_(declare("palette", std::make_unique<SymbolParameter<Palette>>("default_symbol"))),
      vertexLighting_(declareFlag(*this, "vertex_lighting", false)),
      add_(declareFlag(*this, "add", false)) {
  palette_.setDescription("used as a lut for the lighting model");
}

void LightMesh32bpp::execute(float) {
  Node& node = node_.get();
  const Palette& table = palette_.get();
  bool perVertex = vertexLighting_.value;
  // The lighting functions take the opposite sense of the script flag: add is false by default, so
  // set is true.
  bool set = !add_.value;
  const std::string& word = light_.type.value;
  // Each branch below either points this at a light or throws, so it is not null when
  // dereferenced.
  Light* light = nullptr;
  if (word == "directlight")
    light = &light_.directlight.get();
  else if (word == "omnilight")
    light = &light_.omnilight.get();
  else if (word == "spotlight")
    light = &light_.spotlight.get();
  else
    throw error("LightMesh32bpp: wrong type name: " + word);
  if (perVertex)
    lightVertices(node, *light, table, set);
  else
    lightPolygons(node, *light, table, set);
}

namespace {
// The tokenizer goes unused: a Node takes no arguments from the script when created.
std::unique_ptr<Resource> createNode(Tokenizer&) { return std::make_unique<ResourceObject<Node>>(); }

constexpr ResourceTypeEntry kSceneTreeTypes[] = {
    {"Node", &createNode, &documentUninitialized},
    effectType<SetNodeTransformations>("SetNodeTransformations"),
    effectType<LinkNodeToNode>("LinkNodeToNode"),
    effectType<UnlinkNode>("UnlinkNode"),
    effectType<LinkMeshToNode>("LinkMeshToNode"),
    effectType<LinkIsosurfaceToNode>("LinkIsosurfaceToNode"),
    effectType<SetNodeDrawmode>("SetNodeDrawmode"),
    effectType<SetLightTransformations>("SetLightTransformations"),
    effectType<LightMesh32bpp>("LightMesh32bpp"),
};
}  // namespace

// The span views a static array, so it stays valid for the whole run.
std::span<const ResourceTypeEntry> sceneTreeResourceTypes() { return kSceneTreeTypes; }
