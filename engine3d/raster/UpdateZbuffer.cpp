/*
 * Steps the shared Zbuffer's frame tag on each execution; the tag returns to 0 only together with
 * a depth fill, since words left under higher tags would otherwise beat new ones.
 */
#include "engine3d/raster/UpdateZbuffer.h"

#include <memory>


UpdateZbuffer::UpdateZbuffer() : zbuffer_(declare("zbuffer", std::make_unique<SymbolParameter<Zbuffer>>("zbuffer"))) {}

void UpdateZbuffer::execute(float) {
  Zbuffer& zbuffer = zbuffer_.get();
  if (zbuffer.frameTag == Zbuffer::kLastFrameTag) {
    zbuffer.frameTag = 0;
    zbuffer.depth.fill(0, static_cast<int>(zbuffer.depth.elementCount()), 32);
  } else {
    zbuffer.frameTag += Zbuffer::kFrameTagStep;
  }
}
