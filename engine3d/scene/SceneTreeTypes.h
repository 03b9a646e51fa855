#pragma once
// The script types of scene trees: the Node object, the six node modifiers
// (SetNodeTransformations, LinkNodeToNode, UnlinkNode, LinkMeshToNode,
// LinkIsosurfaceToNode, SetNodeDrawmode), SetLightTransformations and
// LightMesh32bpp. The modifiers only write into nodes, lights and meshes; the
// next scene render reads them. Every fetch and read of an execution comes
// before its first write, so a failing one changes nothing (except that
// SetLightTransformations sets the position before it reads the rest).
#include <span>
#include <string_view>

#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/Resource.h"
#include "core/SymbolParameter.h"
#include "core/ValueParameters.h"

class Node;
class Mesh;
class Isosurface;
class Palette;
class Directlight;
class Omnilight;
class Spotlight;
class Light;

class SetNodeTransformations final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "set the position,rotation,scaling of a Mesh Instance for example";
  SetNodeTransformations();
  void execute(float t) override;

 private:
  SymbolParameter<Node>& node_;
  MoverParameter<Vector3>& position_;
  MoverParameter<Vector3>& pivot_;
  MoverParameter<Vector3>& rotation_;
  MoverParameter<Vector3>& scale_;
};

class LinkNodeToNode final : public Modifier {
 public:
  static constexpr std::string_view kDescription =
      "add a Mesh,Light,Camera,etc Instance to an other Node of a hiearchy";
  LinkNodeToNode();
  // Refuses a parent that is the node itself or lies under it (the tree
  // would become a cycle), naming both, and changes nothing then.
  void execute(float t) override;

 private:
  SymbolParameter<Node>& parent_;
  SymbolParameter<Node>& node_;
};

class UnlinkNode final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "disable hiearchical transformations";
  UnlinkNode();
  void execute(float t) override;

 private:
  SymbolParameter<Node>& node_;
};

class LinkMeshToNode final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "change the mesh asociated to this Node";
  LinkMeshToNode();
  void execute(float t) override;

 private:
  SymbolParameter<Node>& node_;
  SymbolParameter<Mesh>& mesh_;
};

class LinkIsosurfaceToNode final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "change the mesh asociated to this Node";
  LinkIsosurfaceToNode();
  void execute(float t) override;

 private:
  SymbolParameter<Node>& node_;
  SymbolParameter<Isosurface>& isosurface_;
};

class SetNodeDrawmode final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "activate the wireframe or dot (billboard) rendering";
  SetNodeDrawmode();
  void execute(float t) override;

 private:
  SymbolParameter<Node>& node_;
  BooleanParameter& drawPolys_;
  BooleanParameter& drawEdges_;
  BooleanParameter& drawVisibleEdges_;
  BooleanParameter& drawVerts_;
};

// The light parameters both light types share: the type word and one
// symbol per kind, of which only the one the word selects is fetched.
struct LightChoice {
  explicit LightChoice(Modifier& effect);
  StringParameter& type;
  SymbolParameter<Directlight>& directlight;
  SymbolParameter<Omnilight>& omnilight;
  SymbolParameter<Spotlight>& spotlight;
};

class SetLightTransformations final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "set the position,lookat,color... of a Light";
  SetLightTransformations();
  // A lookat equal to the position keeps the old direction.
  void execute(float t) override;

 private:
  LightChoice light_;
  MoverParameter<Vector3>& position_;
  MoverParameter<Vector3>& lookat_;
  MoverParameter<float>& attenuation_;
};

class LightMesh32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "add contribution of a light to polygons or vertices color";
  LightMesh32bpp();
  void execute(float t) override;

 private:
  SymbolParameter<Node>& node_;
  LightChoice light_;
  SymbolParameter<Palette>& palette_;
  BooleanParameter& vertexLighting_;
  BooleanParameter& add_;
};

std::span<const ResourceTypeEntry> sceneTreeResourceTypes();
