#include "engine3d/objects/FrameStamp.h"

namespace {
uint32_t stamp = 1;
}

uint32_t frameStamp() { return stamp; }

void stepFrameStamp() {
  ++stamp;
  if (stamp == 0) stamp = 1;
}

void resetFrameStampForTests(uint32_t value) { stamp = value == 0 ? 1 : value; }
