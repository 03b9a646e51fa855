#include "layers/pixels/PixelPath.h"

void setPixelPath(PixelPath path) { pixelpath::current = path; }
void resetPixelPathForTests() { pixelpath::current = PixelPath::Fast; }
void limitFastPathsToAvx2() { pixelpath::fastPathTakesAvx512 = false; }
