#include "layers/pixels/PixelPath.h"

namespace {
PixelPath gPath = PixelPath::Fast;
}

void setPixelPath(PixelPath path) { gPath = path; }
PixelPath pixelPath() { return gPath; }

bool avx2PixelPath() {
#if defined(__x86_64__)
  static const bool present = __builtin_cpu_supports("avx2");
  return present && (gPath == PixelPath::Fast || gPath == PixelPath::Avx2);
#else
  return false;
#endif
}

bool processorHasAvx512() {
#if defined(__x86_64__)
  static const bool present = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                              __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
                              __builtin_cpu_supports("avx512vbmi");
  return present;
#else
  return false;
#endif
}

bool avx512PixelPath() { return gPath == PixelPath::Fast && processorHasAvx512(); }
void resetPixelPathForTests() { gPath = PixelPath::Fast; }
