#pragma once
// The polygon rasterizer: one body, instantiated once per span filler.
//
// drawPolygon walks the polygon's two outline chains down the screen from
// its top vertex in 16.16 fixed point: the chain that runs forward through
// the corner list gives every span's start and carries the four attributes
// and 1/z, the backward chain gives its end. Row r covers the columns c with
// x_start <= c + 0.5 < x_end (c0 = (x_start + 0x7FFF) >> 16, c1 likewise);
// a span's start values are the chain's values plus the x-gradients times
// c0 - x_start. So a polygon whose corners run the other way round, or whose
// corners all share a first row, draws nothing.
//
// Rows and columns are cut to settings.clip (the window's part inside the
// target), the start values advanced to the cut column: a polygon reaching
// past the window never writes outside it, and inside a window that holds it
// nothing changes. Positions and slopes are 64-bit and saturate; the chain
// walks are bounded by the corner count.
#include "engine3d/objects/ProjectedRecords.h"
#include "engine3d/raster/SpanFillers.h"

// The change per pixel to the right of a0..a3 and w over the plane of the
// polygon's first three corners, or, when those lie on one line on screen,
// of the first other three that do not. False when no three corners span a
// plane or a gradient of `used` (bit k for a_k, bit 4 for w: what the filler
// reads) is not finite: such a polygon draws nothing. The attributes a style
// leaves unwritten hold whatever an earlier frame left there, so only those
// read decide.
struct PlaneGradients {
  float g[4] = {};
  float gw = 0.0f;
};
bool planeGradients(const ProjectedPolygon& polygon, PlaneGradients& out, unsigned used = 0b11111);

// Whether the shades `shaded` (bit k for a_k: the colour channels or the
// intensity a filler reads, never a map coordinate) of every corner lie on
// the plane the gradients come from: at each corner off that plane's three,
// the plane's shade over the plane's 1/z (what the spans draw there) is
// within kShadeTolerance of the corner's own shade over its 1/z, plus what
// the float rounding of the corners' positions and values can move it (a
// few units in their last place, times the shade's change per pixel, times
// how far the corner lies outside the three). True for fewer than four
// corners and for a polygon that draws nothing anyway (a missing corner, no
// plane). Shades affine on screen up to float rounding fit; a corner lit
// apart from the plane by an eighth of a step does not, unless the polygon
// is so small or its shade so steep that rounding alone moves it as much.
constexpr double kShadeTolerance = 1.0 / 16.0;
bool shadesFitPlane(const ProjectedPolygon& polygon, unsigned shaded);

// drawPolygon of a filler with shades (Filler::kShaded) draws a polygon
// whose shades do not fit one plane as its fan from the first corner,
// (0, 1, 2), (0, 2, 3), ..., each triangle with its own gradients: pixel for
// pixel what the same mesh cut into those triangles draws (two triangles
// meet on a shared edge with no gap and no pixel drawn twice, as every
// chain is stepped from its upper corner the same way). Any other polygon
// is drawn whole.
template <class Filler>
struct StyleRasterizer {
  static void drawPolygon(const ProjectedPolygon& polygon, const DrawStyle& style, const DrawSettings& settings);
};

using PolygonRasterizer = void (*)(const ProjectedPolygon& polygon, const DrawStyle& style,
                                   const DrawSettings& settings);
