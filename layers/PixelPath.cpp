/*
 * Keeps the path choice in one global shared by all callers.
 */
#include "layers/PixelPath.h"

namespace {
PixelPath gPath = PixelPath::Fast;
}

void setPixelPath(PixelPath path) { gPath = path; }
PixelPath pixelPath() { return gPath; }
void resetPixelPathForTests() { gPath = PixelPath::Fast; }
