#pragma once
// A node of a scene tree: a local transform (position, pivot, scale of the
// rotation rows, rotation), the mesh it draws and its draw mode. Once per
// rendered frame the scene renderer calls updateWorld on the root and then
// the four submission passes, each visiting a node before its children in
// list order. Back faces are culled here, in the mesh's own space.
//
// A node holds one counted reference to the Mesh or Isosurface resource it
// draws, so that resource cannot be destroyed while the node draws it.
// Destroying a node takes it out of its parent's child list and makes its
// children roots. Linking never makes a cycle: callers check canLinkUnder.
#include <cmath>
#include <cstdint>
#include <string>

#include "core/HeldResource.h"
#include "core/Vector3.h"
#include "engine3d/objects/Matrix3.h"
#include "engine3d/objects/MeshRecords.h"

class Fustrum;
class Material;
class Mesh;
class Isosurface;

// Draw mode bits.
constexpr int32_t kDrawPolygons = 1;
constexpr int32_t kDrawEdges = 2;
constexpr int32_t kDrawVisibleEdges = 4;
constexpr int32_t kDrawVertexSprites = 8;

class Node {
 public:
  Node();
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  Node* parent = nullptr;
  Node* firstChild = nullptr;
  Node* nextSibling = nullptr;
  Vector3 position;
  Vector3 pivot;                  // added to every mesh point before the rotation
  Vector3 scale{1.0f, 1.0f, 1.0f};  // of rotation rows 0, 1, 2
  Matrix3 rotation;
  // Computed by updateWorld, and kept between renders for mesh lighting; a
  // node that no render has updated yet gets them from fillWorldIfNeverUpdated.
  Vector3 worldPosition;
  Vector3 worldPivot;
  Matrix3 worldMatrix;
  Matrix3 inverseWorld;
  int32_t drawMode = kDrawPolygons;

  Mesh* mesh() const { return mesh_; }
  // Draws the named Mesh (or Isosurface) from now on and holds it; the old
  // one is let go (holding the same one again counts nothing more). The name must name a resource of that type (fetched and
  // checked first: on an error the node keeps what it had).
  void drawMesh(const std::string& name);
  void drawIsosurface(const std::string& name);

  // Sets the local transform (rotation from Euler angles in radians).
  void setTransform(const Vector3& newPosition, const Vector3& newPivot, const Vector3& newScale,
                    const Vector3& angles);

  // World fields of this node and all its descendants.
  void updateWorld();
  // Until a render first updates this node: its world fields as that
  // render's updateWorld will make them from the local values of the node and
  // its ancestors, scale included, so a mesh lit before the scene's first
  // render is lit as in the frames after it. A node once updated keeps the
  // fields of its last render.
  void fillWorldIfNeverUpdated();
  // Makes this node the first child of `newParent`, leaving its old parent's
  // list first; its children come along. `newParent` must not be this node or
  // one of its descendants (see canLinkUnder).
  void link(Node& newParent);
  // Leaves the parent's list; a root is left as it is.
  void unlink();
  // False when `newParent` is this node or lies under it.
  bool canLinkUnder(const Node& newParent) const;

  // The four passes; each visits this node, then its descendants.
  void submitPolygons(Fustrum& fustrum);
  void submitEdges(Fustrum& fustrum);
  void submitVisibleEdges(Fustrum& fustrum);
  void submitVertexSprites(Fustrum& fustrum, float radius, Material* material);

 private:
  bool worldUpdated_ = false;
  Mesh* mesh_ = nullptr;
  HeldResource<Mesh> heldMesh_;
  HeldResource<Isosurface> heldIsosurface_;
};

// The camera point in the node's object space: (camera - world position)
// through the inverse world matrix, the pivot left out.
Vector3 cameraInObjectSpace(const Node& node, const Vector3& cameraPosition);
// The front-face test of a polygon against the object-space camera point c:
// s = ((p.x - c.x) N.x + (p.z - c.z) N.z) + (p.y - c.y) N.y with p the first
// corner; facing when the sign bit of s is clear (+0 faces); not a number
// never faces. Inline: the polygon pass takes it once per polygon.
inline bool facesCamera(const MeshPolygon& polygon, const Vector3& c) {
  if (polygon.count < 1) return false;
  const Vector3& p = polygon.vertices[0]->position;
  const Vector3& n = polygon.normal;
  const float s = ((p.x - c.x) * n.x + (p.z - c.z) * n.z) + (p.y - c.y) * n.y;
  return !std::signbit(s) && !std::isnan(s);
}

// Resets the run-wide marks of the visible-edge pass; for tests.
void resetNodeMarksForTests();
