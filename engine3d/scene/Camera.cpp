/*
 * Turns the eye, the point looked at, the field of view and the roll into the position and view
 * matrix that the Fustrum reads when an object transform is set, so it has to run before that.
 */
#include "engine3d/scene/Camera.h"

#include <cmath>

#include "engine3d/scene/Fustrum.h"

namespace {

bool isFinite(const Matrix3& matrix) {
  for (const auto& row : matrix.m)
    for (float value : row)
      if (!std::isfinite(value)) return false;
  return true;
}

}  // namespace

void Camera::setup(Fustrum& fustrum) const {
  fustrum.cameraPosition = position;
  const Vector3 d = lookat - position;
  const float squared = d.squaredLength();
  // Written as a negated test so that a NaN length also ends here, not only a zero one.
  if (!(squared > 0.0f) || !std::isfinite(squared)) {
    fustrum.view = Matrix3{};
    return;
  }
  const Vector3 f = d * (1.0f / std::sqrt(squared));
  // Looking straight along y the usual up vector is the line of sight itself.
  const Vector3 up = (f.x == 0.0f && f.z == 0.0f) ? Vector3{-f.y, 0.0f, 0.0f} : Vector3{0.0f, 1.0f, 0.0f};
  // Neither is normalised: both shrink by the cosine of the pitch.
  const Vector3 r = f.cross(up);
  const Vector3 v = f.cross(r);
  const float c = std::cos(roll), s = std::sin(roll);
  const Vector3 x = r * c + v * s;
  const Vector3 y = v * c - r * s;

  // This cosine equals sin(fov / 2), so k comes out as cot(fov / 2): for fov = pi / 3 it is 0.5,
  // the secant 2 and k = sqrt(3). The fmax keeps rounding near fov = pi from giving the root a
  // negative argument.
  const double halfOutside = std::cos((3.14159265358979323846 - static_cast<double>(fov)) * 0.5);
  const double secant = 1.0 / halfOutside;
  const float k = static_cast<float>(std::sqrt(std::fmax(secant * secant - 1.0, 0.0)));
  const float ka = k * fustrum.aspect;
  fustrum.view = Matrix3::fromRows({x.x * k, y.x * ka, f.x}, {x.y * k, y.y * ka, f.y}, {x.z * k, y.z * ka, f.z});
  if (!isFinite(fustrum.view)) fustrum.view = Matrix3{};
}
