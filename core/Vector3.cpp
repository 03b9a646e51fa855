/*
 * Streams a Vector3 as text: 255, 0 and 0.5 give (255,0,0.5).
 */
#include "core/Vector3.h"

#include <ostream>

std::ostream& operator<<(std::ostream& out, const Vector3& v) {
  return out << '(' << v.x << ',' << v.y << ',' << v.z << ')';
}
