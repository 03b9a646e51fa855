#pragma once
// The eye of a scene: position, the point looked at, the full horizontal
// field of view and a roll about the line of sight (radians). Held in place
// by its Repository resource ("Camera"); the camera modifiers write it.
#include "core/Vector3.h"

class Fustrum;

class Camera {
 public:
  Vector3 position{0.0f, 0.0f, 256.0f};
  Vector3 lookat{0.0f, 0.0f, 0.0f};
  float fov = 1.0471976f;  // pi / 3
  float roll = 0.0f;

  // Writes the fustrum's cameraPosition and view: a world point W is then at
  // camera space (W - position) * view. The view's columns are the
  // unnormalised right and down axes scaled by k and k * aspect (k the
  // cotangent of half the fov) and the unit line of sight; `aspect` must be
  // set. A camera with no line of sight (lookat equal to position), or whose
  // view would not be finite, gets a view of zeros: every point then lies in
  // front of the near plane and nothing is drawn.
  void setup(Fustrum& fustrum) const;
};
