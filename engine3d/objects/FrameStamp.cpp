/*
 * Both functions write the one shared stamp and replace 0 with 1.
 */
#include "engine3d/objects/FrameStamp.h"

void stepFrameStamp() {
  ++framestamp::current;
  if (framestamp::current == 0) framestamp::current = 1;
}

void resetFrameStampForTests(uint32_t value) { framestamp::current = value == 0 ? 1 : value; }
