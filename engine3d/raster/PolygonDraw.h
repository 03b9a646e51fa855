#pragma once
// The draws of the projected polygon list (PolygonBuffers.h) into a 32-bit
// layer, and the list's wire edges. The list classes call them once per
// frame, after the projection has filled the list; nothing here empties it.
//
// Every polygon goes by its Material's style and render value to one row of
// a dispatch table (the style's rasterizer and, for texture32bpp,
// textureAnysize32bpp and gouraud32bpp, its inner loop; rows are tried in
// order, so the exact values win over the 0x100 test). A render value whose
// low 8 bits name no operation (above 35) draws nothing in the styles that
// read it; so does a polygon whose Material lacks a layer its style reads,
// holds one of another size, or holds a pattern with fewer elements than the
// target. Polygons of the 8-bit styles write one byte per pixel at
// row * width + column of the target's first bytes.
//
// Pixels land only inside `window`'s part of the target (Window::clipTo).
// With the low-quality flag set, the polygons are drawn in single precision,
// restored on every way out of the draw. Nothing allocates.
#include "engine3d/raster/DrawStyle.h"

class Color32;
class Layer32bpp;
class Window;
class Zbuffer;

// Sorts the current list in place, ascending by the low 16 bits of
// round(10920 * (w2 + w1 + w0)) over each polygon's first three corners:
// far polygons first, equal keys in submission order (two stable byte
// passes over the polygon numbers, then each record copied once into the
// second polygon buffer, which takes the list's place; sortKeys ends in the
// list's order).
void depthSort();

// The painter draw: depthSort, then every polygon, far to near.
void drawPolygonsPainter32(Layer32bpp& target, const Window& window,
                           DrawStyleLookup styleOf = materialDrawStyle);

// The depth-buffered draw: depthSort, then the polygons of solid Materials
// near to far, depth-tested and writing depth, then the others near to far,
// depth-tested only. The depth layer is addressed with the target's pixel
// index; one with fewer words than the target has pixels draws nothing.
void drawPolygonsZbuffer32(Layer32bpp& target, const Window& window, Zbuffer& zbuffer,
                           DrawStyleLookup styleOf = materialDrawStyle);

// The list's edges, last edge first, as antialiased lines in the ramp of 32
// `shades` under `render` (0..35; any other value draws nothing), cut to the
// window's part of the target. Never depth-tested.
void drawEdges(Layer32bpp& target, const Window& window, const Color32* shades, int render);
