#include "layers/pixels/PixelPath.h"

void setPixelPath(PixelPath path) { pixelpath::current = path; }
void resetPixelPathForTests() {
  pixelpath::current = PixelPath::Fast;
  pixelpath::avx2Gathers = !pixelpath::processorGathersSlowly;
}
void setAvx2GathersForTests(bool gathers) { pixelpath::avx2Gathers = gathers; }
void limitFastPathsToAvx2() { pixelpath::fastPathTakesAvx512 = false; }
