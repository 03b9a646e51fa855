/*
 * Draws one flat-coloured rectangle with the 32-bit painter and checks the target against the same
 * corners given as whole pixels.
 */
#include <gtest/gtest.h>

#include "engine3d/PolygonDraw.h"
#include "engine3d/DrawFixture.h"

namespace {
class PolygonDraw : public DrawFixture {};
}  // namespace

TEST_F(PolygonDraw, FlatQuadCoversTheColumnsWhoseCentresLieInside) {
  const DrawStyle flat = flatColorStyle();
  addRect(flat, 10.0f, 10.0f, 20.0f, 20.0f, 0x00ABCDEF);
  drawPolygonsPainter32(target_, window_, styleBehind);
  expectRect(0x00ABCDEF, 10, 10, 20, 20);
}
