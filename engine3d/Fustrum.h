#pragma once
// The camera's view volume and the transform of the object being submitted.
// Camera space: x to the right of the picture, +y drawn upward, z the
// distance along the line of sight; the volume is z >= near, |x| <= z,
// |y| <= z, with no far plane.
#include "core/Vector3.h"
#include "engine3d/Matrix3.h"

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
};
