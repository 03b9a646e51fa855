/*
 * Passes a list's window and Material lookup to the shared draws, which read the polygons from the
 * run-wide buffers.
 */
#include "engine3d/raster/PolygonLists.h"

#include "engine3d/raster/PolygonDraw.h"

template <class Projection>
void PainterList<Projection>::draw32(Layer32bpp& target) {
  drawPolygonsPainter32(target, this->window(), this->styleOf_);
}

template <class Projection>
void ZbufferList<Projection>::draw32(Layer32bpp& target, Zbuffer& zbuffer) {
  drawPolygonsZbuffer32(target, this->window(), zbuffer, this->styleOf_);
}

// The draw32 bodies are visible only here, so another projection needs its own instantiation.
template class PainterList<PerspectiveProjection>;
template class PainterList<OrthographicProjection>;
template class ZbufferList<PerspectiveProjection>;
template class ZbufferList<OrthographicProjection>;
