#include "layers/pixels/PixelPath.h"

void setPixelPath(PixelPath path) { pixelpath::current = path; }
void resetPixelPathForTests() { pixelpath::current = PixelPath::Fast; }
