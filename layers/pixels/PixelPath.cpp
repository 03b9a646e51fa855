#include "layers/pixels/PixelPath.h"

void setPixelPath(PixelPath path) { pixelpath::current = path; }
void resetPixelPathForTests() {
  pixelpath::current = PixelPath::Fast;
  pixelpath::tableReadsGather = !pixelpath::processorGathersSlowly;
}
void setTableReadsGatherForTests(bool gather) { pixelpath::tableReadsGather = gather; }
void limitFastPathsToAvx2() { pixelpath::fastPathTakesAvx512 = false; }
