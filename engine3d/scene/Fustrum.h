#pragma once
// The camera's view volume and the transform of the object being submitted.
// Camera space: x to the right of the picture, +y drawn upward, z the
// distance along the line of sight; the volume is z >= near, |x| <= z,
// |y| <= z, with no far plane.
#include <cstdint>

#include "core/Vector3.h"
#include "engine3d/objects/Matrix3.h"

class Material;
class PolygonCollector;
struct MeshPolygon;
struct MeshEdge;
struct MeshVertex;
struct FustrumPool;

// A camera-facing square at a mesh vertex: centre in object space, radius in
// camera-space units, drawn with `material`.
struct VertexSprite {
  Vector3 centre;
  float radius = 0.0f;
  Material* material = nullptr;
};

// The vertex attributes a clipped polygon carries into new corners, by style.
enum class AttributeInterpolator { none, uv, uvij, uvi, i, uvj };

class Fustrum {
 public:
  float near = 1.0f;       // near plane distance, camera space
  float aspect = 1.0f;     // target width / height, set by the owner before each frame
  Vector3 cameraPosition;  // world space (Camera::setup)
  Matrix3 view;            // world directions to camera space, fov and aspect folded in (Camera::setup)
  Vector3 objectTranslation;  // current object's position relative to the camera, camera space
  Vector3 objectPivot;        // current object's pivot
  Matrix3 objectMatrix;       // current object's matrix times view
  AttributeInterpolator interpolator = AttributeInterpolator::none;

  // Starts a frame: frameStamp steps, the pool's counts go back to 0.
  void beginFrame();
  // The object being submitted: world position P, pivot Q, matrix M. A mesh
  // point v then lands at camera space (v + Q) * (M * view) + (P - camera) * view.
  // Steps frameStamp, so vertices shared with an earlier object are transformed again.
  void setObjectTransform(const Vector3& position, const Vector3& pivot, const Matrix3& matrix);
  // Transforms the corners (once per object transform), rejects the polygon
  // when all corners are beyond one plane, clips it when any corner is
  // outside, and stores the result in the pool. A result of more than 8
  // corners is stored as a fan of pieces of at most 8 sharing its first
  // corner; a corner that is not a finite number drops the polygon.
  void addPolygon(const MeshPolygon& polygon);
  // The same for an edge, clipped against the planes its ends name (all five
  // once an end is in front of the near plane).
  void addEdge(const MeshEdge& edge);
  // A square of camera-space size 2 r around the centre, at its depth, with
  // u, v running (1, 0), (0, 0), (0, 1), (1, 1) around it; dropped when the
  // centre is in front of the near plane, clipped like a polygon otherwise.
  void addSprite(const VertexSprite& sprite);
  // The clip code of a camera-space point (see Clipping.h).
  int32_t outcode(const Vector3& point) const;
  // Every pool polygon, then every pool edge, to `collector` in pool order;
  // each notes the pool's peaks first.
  void flushPolygons(PolygonCollector& collector);
  void flushEdges(PolygonCollector& collector);

 private:
  // The pool copy of a mesh vertex under the current object transform.
  MeshVertex* transformed(MeshVertex& vertex, FustrumPool& pool);
  // A polygon of pool vertices: rejected when every corner is outside one
  // plane or one is not finite, stored when none is outside, else clipped and
  // stored when something is left.
  void addCorners(Material* material, uint32_t color, MeshVertex* const* corners, int32_t count, FustrumPool& pool);
};
