#pragma once
// A straight line of sub-pixel precision drawn into a 32-bit layer. Along its
// major axis it advances one pixel at a time in 16.16 fixed point and lights
// the two pixels across the line nearest to it with shades chosen by coverage
// from a caller-supplied ramp of 32 colours: the pixel after the line's
// position (one column right, or one row down) takes shades[k], the pixel at
// it shades[31 - k], k the top five bits of the position's fraction. The
// (pixel, colour) pairs are gathered first and then combined with the layer
// through plotListOp under one render value.
//
// The caller fills the record (usually on the stack) and calls drawClipped;
// callers that clip themselves call draw. Lines start at the ceiling of their
// start point and stop before the ceiling of their end point along the major
// axis, so a line whose two ceilings are equal draws nothing.
//
// Working storage is shared by all lines (not re-entrant): a pair list of
// kMaxSteps steps and a table of kRowTableRows row offsets, rebuilt when the
// target's width changes. Longer lines, and lines on taller targets, are
// drawn in batches that each fit both; a pixel that would land outside the
// target is dropped, so no end point, however far off, writes outside it.
// A render value outside 0..35 draws nothing; a null `shades` draws nothing.
#include "layers/surfaces/Color32.h"
#include "layers/pixels/RenderOps.h"

class Layer32bpp;
class Window;

struct AntialiasedLine {
  static constexpr int kShadeCount = 32;
  static constexpr int kMaxSteps = 1024;  // two pairs per step
  static constexpr int kRowTableRows = 481;

  // Words put into the pair list by the last draw, two per pair (four per
  // step whose two pixels both lie in the target); 0 after a line that drew nothing.
  int count = 0;
  const Color32* shades = nullptr;  // kShadeCount colours, borrowed
  int render = kRenderCopy;
  // End points in target pixels; clip rewrites them.
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;

  // True when nothing of the line lies in the window; otherwise the end
  // points have been brought into it (one correction per end and axis, no
  // second pass: a line still outside after it is reported as nothing).
  bool clip(const Window& window);
  // Draws the line as it stands; pixels outside the target are dropped.
  void draw(Layer32bpp& target);
  // Clips against the part of `window` inside the target, then draws.
  void drawClipped(Layer32bpp& target, const Window& window);

  // Forgets the width the row table was built for, so that the next draw
  // rebuilds it. The effects that draw lines call it before each execution's lines.
  static void resetRowTable();
};
