#include "engine3d/scene/Node.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine3d/isosurfaces/Isosurface.h"
#include "engine3d/objects/Material.h"
#include "engine3d/objects/Mesh.h"
#include "engine3d/scene/Fustrum.h"

namespace {
// Visits `root` and every node under it, each before its children, children
// in list order. Walks the links without a stack, so a deep tree cannot
// exhaust it.
template <class Visit>
void forEachInTree(Node& root, Visit visit) {
  Node* node = &root;
  for (;;) {
    visit(*node);
    if (node->firstChild) {
      node = node->firstChild;
      continue;
    }
    while (node != &root && !node->nextSibling) node = node->parent;
    if (node == &root) return;
    node = node->nextSibling;
  }
}

// 1 / s, or 0 for a zero scale, so a flattened node gets a zero row instead of an infinite one.
float reciprocalOrZero(float s) { return s == 0.0f ? 0.0f : 1.0f / s; }

Matrix3 scaledRows(const Matrix3& m, const Vector3& factors) {
  return Matrix3::fromRows(m.row(0) * factors.x, m.row(1) * factors.y, m.row(2) * factors.z);
}

// The visible-edge pass marks the corners of front faces here, one word per
// mesh vertex, apart from the vertex stamps that the transform tests: a mark
// never makes the clipping stage take a stale pool copy for a transformed
// vertex. A new round number per pass makes clearing unnecessary.
struct VertexMarks {
  std::vector<uint32_t> words;
  uint32_t round = 0;

  // Starts a pass over a mesh of `count` vertices (grows only for a larger mesh than seen so far).
  void begin(int32_t count) {
    if (words.size() < static_cast<size_t>(count)) words.resize(static_cast<size_t>(count), 0);
    if (++round == 0) {
      std::fill(words.begin(), words.end(), 0);
      round = 1;
    }
  }
  // The index of `vertex` in the mesh's array, or -1 when it points elsewhere.
  static int64_t indexOf(const Mesh& mesh, const MeshVertex* vertex) {
    uintptr_t offset = reinterpret_cast<uintptr_t>(vertex) - reinterpret_cast<uintptr_t>(mesh.verts);
    if (!mesh.verts || offset % sizeof(MeshVertex) != 0) return -1;
    uintptr_t index = offset / sizeof(MeshVertex);
    return index < static_cast<uintptr_t>(mesh.nbrVerts) ? static_cast<int64_t>(index) : -1;
  }
  void mark(const Mesh& mesh, const MeshVertex* vertex) {
    int64_t index = indexOf(mesh, vertex);
    if (index >= 0) words[static_cast<size_t>(index)] = round;
  }
  bool marked(const Mesh& mesh, const MeshVertex* vertex) const {
    int64_t index = indexOf(mesh, vertex);
    return index >= 0 && words[static_cast<size_t>(index)] == round;
  }
};

VertexMarks& vertexMarks() {
  static VertexMarks* marks = new VertexMarks();  // lives until the process ends
  return *marks;
}

void setObjectTransformOf(const Node& node, Fustrum& fustrum) {
  fustrum.setObjectTransform(node.worldPosition, node.worldPivot, node.worldMatrix);
}
}  // namespace

Node::Node() : rotation(Matrix3::identity()), worldMatrix(Matrix3::identity()), inverseWorld(Matrix3::identity()) {}

Node::~Node() {
  unlink();
  for (Node* child = firstChild; child;) {
    Node* next = child->nextSibling;
    child->parent = nullptr;
    child->nextSibling = nullptr;
    child = next;
  }
  firstChild = nullptr;
}

namespace {
// Holds the named T in `held` (found and checked first), lets `other` go, and
// returns what the node now draws.
template <class T, class Other>
Mesh* holdDrawn(HeldResource<T>& held, HeldResource<Other>& other, const std::string& name) {
  T& found = repository().aquire<T>(name);
  if (held.get() != &found || !held.counted()) held.hold(name);
  other.release();
  return held.get();
}
}  // namespace

void Node::drawMesh(const std::string& name) { mesh_ = holdDrawn(heldMesh_, heldIsosurface_, name); }

void Node::drawIsosurface(const std::string& name) { mesh_ = holdDrawn(heldIsosurface_, heldMesh_, name); }

void Node::setTransform(const Vector3& newPosition, const Vector3& newPivot, const Vector3& newScale,
                        const Vector3& angles) {
  position = newPosition;
  pivot = newPivot;
  scale = newScale;
  rotation = Matrix3::fromEuler(angles);
}

namespace {
struct WorldFields {
  Vector3 position, pivot;
  Matrix3 matrix, inverse;
};

WorldFields worldFieldsOf(const Node& node) {
  return {node.worldPosition, node.worldPivot, node.worldMatrix, node.inverseWorld};
}

// The world fields of a node from its local values, composed with its
// parent's (`up`, none at a root); the parent's matrix does not act on the
// node's position or pivot.
WorldFields composeWorld(const Node& node, const WorldFields* up) {
  Vector3 inverseScale{reciprocalOrZero(node.scale.x), reciprocalOrZero(node.scale.y),
                       reciprocalOrZero(node.scale.z)};
  WorldFields world{node.position, node.pivot, scaledRows(node.rotation, node.scale),
                    scaledRows(node.rotation.transposed(), inverseScale)};
  if (up) {
    world.matrix = world.matrix * up->matrix;
    world.position += up->position;
    world.pivot += up->pivot;
    world.inverse = up->inverse * world.inverse;
  }
  return world;
}

void storeWorld(Node& node, const WorldFields& world) {
  node.worldPosition = world.position;
  node.worldPivot = world.pivot;
  node.worldMatrix = world.matrix;
  node.inverseWorld = world.inverse;
}
}  // namespace

void Node::updateWorld() {
  forEachInTree(*this, [](Node& node) {
    WorldFields up;
    if (node.parent) up = worldFieldsOf(*node.parent);
    storeWorld(node, composeWorld(node, node.parent ? &up : nullptr));
    node.worldUpdated_ = true;
  });
}

void Node::fillWorldIfNeverUpdated() {
  if (worldUpdated_) return;
  // The ancestors' fields are made afresh from their local values, root
  // first, apart from their own: those stay as their last render left them.
  // Each ancestor is found by walking up again, so nothing is allocated.
  int depth = 0;
  for (const Node* up = parent; up; up = up->parent) ++depth;
  WorldFields above;
  for (int level = depth; level > 0; --level) {
    const Node* ancestor = this;
    for (int step = 0; step < level; ++step) ancestor = ancestor->parent;
    above = composeWorld(*ancestor, level == depth ? nullptr : &above);
  }
  storeWorld(*this, composeWorld(*this, depth == 0 ? nullptr : &above));
}

bool Node::canLinkUnder(const Node& newParent) const {
  for (const Node* up = &newParent; up; up = up->parent)
    if (up == this) return false;
  return true;
}

void Node::link(Node& newParent) {
  unlink();
  parent = &newParent;
  nextSibling = newParent.firstChild;
  newParent.firstChild = this;
}

void Node::unlink() {
  if (!parent) return;
  Node** slot = &parent->firstChild;
  while (*slot && *slot != this) slot = &(*slot)->nextSibling;
  if (*slot) *slot = nextSibling;
  parent = nullptr;
  nextSibling = nullptr;
}

Vector3 cameraInObjectSpace(const Node& node, const Vector3& cameraPosition) {
  return node.inverseWorld.transform(cameraPosition - node.worldPosition);
}

void Node::submitPolygons(Fustrum& fustrum) {
  forEachInTree(*this, [&](Node& node) {
    Mesh* mesh = node.mesh_;
    if (!mesh || !(node.drawMode & kDrawPolygons)) return;
    Vector3 c = cameraInObjectSpace(node, fustrum.cameraPosition);
    setObjectTransformOf(node, fustrum);
    for (int32_t k = 0; k < mesh->nbrPolys; ++k) {
      MeshPolygon& polygon = mesh->polys[k];
      if (!facesCamera(polygon, c)) {
        if (!polygon.material || !polygon.material->doubleface) continue;
        Mesh::flipPolygon(polygon);
      }
      fustrum.addPolygon(polygon);
    }
  });
}

void Node::submitEdges(Fustrum& fustrum) {
  forEachInTree(*this, [&](Node& node) {
    Mesh* mesh = node.mesh_;
    if (!mesh || !(node.drawMode & kDrawEdges)) return;
    setObjectTransformOf(node, fustrum);
    for (int32_t k = 0; k < mesh->nbrEdges; ++k) fustrum.addEdge(mesh->edges[k]);
  });
}

void Node::submitVisibleEdges(Fustrum& fustrum) {
  forEachInTree(*this, [&](Node& node) {
    Mesh* mesh = node.mesh_;
    if (!mesh || !(node.drawMode & kDrawVisibleEdges)) return;
    setObjectTransformOf(node, fustrum);
    Vector3 c = cameraInObjectSpace(node, fustrum.cameraPosition);
    VertexMarks& marks = vertexMarks();
    marks.begin(mesh->nbrVerts);
    for (int32_t k = 0; k < mesh->nbrPolys; ++k) {
      const MeshPolygon& polygon = mesh->polys[k];
      if (!facesCamera(polygon, c)) continue;
      for (int32_t corner = 0; corner < polygon.count; ++corner) marks.mark(*mesh, polygon.vertices[corner]);
    }
    for (int32_t k = 0; k < mesh->nbrEdges; ++k) {
      const MeshEdge& edge = mesh->edges[k];
      if (marks.marked(*mesh, edge.v1) && marks.marked(*mesh, edge.v2)) fustrum.addEdge(edge);
    }
  });
}

void Node::submitVertexSprites(Fustrum& fustrum, float radius, Material* material) {
  forEachInTree(*this, [&](Node& node) {
    Mesh* mesh = node.mesh_;
    if (!mesh || !(node.drawMode & kDrawVertexSprites)) return;
    setObjectTransformOf(node, fustrum);
    for (int32_t k = 0; k < mesh->nbrVerts; ++k) fustrum.addSprite({mesh->verts[k].position, radius, material});
  });
}

void resetNodeMarksForTests() {
  VertexMarks& marks = vertexMarks();
  marks.words.clear();
  marks.round = 0;
}
