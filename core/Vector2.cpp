/*
 * Streams a Vector2 as text: x 1.5 and y 2 give (1.5,2).
 */
#include "core/Vector2.h"

#include <ostream>

std::ostream& operator<<(std::ostream& out, const Vector2& v) { return out << '(' << v.x << ',' << v.y << ')'; }
