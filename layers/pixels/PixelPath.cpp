#include "layers/pixels/PixelPath.h"

namespace {
PixelPath gPath = PixelPath::Fast;
}

void setPixelPath(PixelPath path) { gPath = path; }
PixelPath pixelPath() { return gPath; }

bool avx2PixelPath() {
#if defined(__x86_64__)
  static const bool present = __builtin_cpu_supports("avx2");
  return present && gPath == PixelPath::Fast;
#else
  return false;
#endif
}
void resetPixelPathForTests() { gPath = PixelPath::Fast; }
