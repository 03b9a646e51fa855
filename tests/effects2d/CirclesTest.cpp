/*
 * Checks the circle effects at two levels: the outline walks and the shade ramp are called
 * directly, while the effects themselves run from script text and draw on small layers. The direct
 * tests collect the segments a walk emits and compare their end points with positions computed by
 * sine and cosine. The script tests create their layers first, run the script that draws on them,
 * then read the pixels back.
 */
#include "effects2d/Circles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "layers/LayerEffectFixture.h"

namespace {
struct Chord {
  float x0, y0, x1, y1;
};

template <class Outline>
std::vector<Chord> chordsOf(const Outline& outline) {
  std::vector<Chord> out;
  // Chords are stored in the order the walk emits them, so the tests can index them as first edge,
  // second edge and so on.
  outline.forEachSegment([&](OutlinePoint a, OutlinePoint b) { out.push_back({a.x, a.y, b.x, b.y}); });
  return out;
}

// The point at `angle` of a circle of radius 10 around (32, 20).
OutlinePoint onCircle(double angle) { return {static_cast<float>(32 + 10 * std::cos(angle)), static_cast<float>(20 + 10 * std::sin(angle))}; }

// Near 32 to 64 neighbouring floats are about 4e-6 apart, so 1e-4 leaves room for summed angle
// errors yet stays far below a pixel.
void expectChord(const Chord& c, OutlinePoint from, OutlinePoint to) {
  EXPECT_NEAR(c.x0, from.x, 1e-4);
  EXPECT_NEAR(c.y0, from.y, 1e-4);
  EXPECT_NEAR(c.x1, to.x, 1e-4);
  EXPECT_NEAR(c.y1, to.y, 1e-4);
}

int drawnPixels(const Layer32bpp& layer) {
  int n = 0;
  // Each comparison adds 0 or 1. A pixel drawn in black counts as not drawn, so callers need a
  // colour that leaves non-zero pixels.
  for (size_t i = 0; i < layer.elementCount(); ++i) n += layer.pixels[i] != 0;
  return n;
}

class CirclesTest : public LayerEffectFixture {
 protected:
  void SetUp() override {
    LayerEffectFixture::SetUp();
    window("screen_window", 0, 40, 0, 64);
  }
};
constexpr double kPi = 3.141592653589793;
}  // namespace

TEST(CircleOutline, ThreeEdgesMakeATriangleWithACornerRightOfTheCentre) {
  CircleOutline outline;
  outline.edges = 3;
  outline.radiusX = outline.radiusY = 10.0f;
  outline.centreX = 32.0f;
  outline.centreY = 20.0f;
  const std::vector<Chord> chords = chordsOf(outline);
  ASSERT_EQ(chords.size(), 3u);
  // The walk starts at angle 0, which is (32 + 10, 20). The next corners are about (27, 28.66) and
  // (27, 11.34), and the last chord must return to the start.
  expectChord(chords[0], {42.0f, 20.0f}, onCircle(2 * kPi / 3));
  expectChord(chords[1], onCircle(2 * kPi / 3), onCircle(4 * kPi / 3));
  expectChord(chords[2], onCircle(4 * kPi / 3), {42.0f, 20.0f});
}

TEST(DashedCircleOutline, FourHalfDashesAreChordsOfTheQuarters) {
  DashedCircleOutline outline;
  outline.radiusX = outline.radiusY = 10.0f;
  outline.centreX = 32.0f;
  outline.centreY = 20.0f;
  // Four dashes give each a quarter turn, and ratio 0.5 fills the first half of it. Dash 1 thus
  // runs from 90 to 135 degrees, from (32, 30) to about (24.93, 27.07).
  outline.setDashes(4, 0.5f, 0.0f);
  std::vector<Chord> chords = chordsOf(outline);
  // The single-precision sums end a hair below 2 pi: a fifth dash repeats the first.
  ASSERT_EQ(chords.size(), 5u);
  // For i = 4 the expected start angle is 2 pi, the same point as for i = 0, so one formula covers
  // the repeated dash too.
  for (int i = 0; i < 5; ++i) expectChord(chords[i], onCircle(i * kPi / 2), onCircle(i * kPi / 2 + kPi / 4));

  // Ratio 1: no gaps, the chords close into a square.
  outline.setDashes(4, 1.0f, 0.0f);
  chords = chordsOf(outline);
  ASSERT_EQ(chords.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    expectChord(chords[i], onCircle(i * kPi / 2), onCircle((i + 1) * kPi / 2));
    // The modulo compares the last chord's end with the first chord's start, which proves the
    // square is closed.
    const Chord& next = chords[(i + 1) % 4];
    EXPECT_NEAR(chords[i].x1, next.x0, 1e-4);
    EXPECT_NEAR(chords[i].y1, next.y0, 1e-4);
  }
}

TEST(DashedCircleOutline, CountsBoundTheWalk) {
  struct Case {
    int dashes;
    float ratio;
    float rotation;
    size_t most;
  };
  // 0 dashes draw nothing; whatever the float sums do (a start angle so
  // large that they do not move it), at most dashes + 1 are drawn.
  const Case cases[] = {{0, 0.5f, 0.0f, 0}, {9999, 0.5f, 9999.0f, 10000}, {9999, 0.5f, 0.0f, 10000},
                        {1, 1.0f, 0.0f, 2}, {3, 0.0f, -9999.0f, 4}};
  for (const Case& c : cases) {
    DashedCircleOutline outline;
    outline.setDashes(c.dashes, c.ratio, c.rotation);
    // That the call returns at all is part of the check: a start angle of 9999 can swallow the
    // small angle steps in single precision, so only the count can end the walk.
    const size_t n = chordsOf(outline).size();
    EXPECT_LE(n, c.most) << c.dashes;
    // Ratio 0 still has to emit a segment, although its dash has no length.
    if (c.dashes > 0) EXPECT_GE(n, 1u) << c.dashes;
    else EXPECT_EQ(n, 0u);
  }
}

TEST(LineShades, RampFromBackTowardFront) {
  Color32 shades[32];
  // The back colour comes before the front. Shade i is back plus trunc(i * (front - back) / 32),
  // so shade 0 is the back colour and shade 31 stops one step short of the front.
  fillLineShades(shades, Color32(0, 0, 0), Color32(255, 255, 255));
  EXPECT_EQ(shades[0].packed(), 0x000000u);
  EXPECT_EQ(shades[16].packed(), 0x7F7F7Fu);  // trunc(16 * 255 / 32) = 127
  EXPECT_EQ(shades[31].packed(), 0xF7F7F7u);  // trunc(31 * 255 / 32) = 247
  // With equal colours the difference is 0 and all 32 shades must be the colour itself: 10, 200,
  // 30 is 0x0AC81E.
  fillLineShades(shades, Color32(10, 200, 30), Color32(10, 200, 30));
  for (const Color32& s : shades) EXPECT_EQ(s.packed(), 0x0AC81Eu);
}

TEST_F(CirclesTest, AnEdgeCountOfTwoDrawsThree) {
  Layer32bpp& two = layer32("two", 64, 40);
  Layer32bpp& three = layer32("three", 64, 40);
  run("Circle32bpp a { screen = two nbr_edges = const 2 radius = const 12 render = const 32 }");
  run("Circle32bpp b { screen = three nbr_edges = const 3 radius = const 12 render = const 32 }");
  // Two blank layers would also compare equal, so this first makes sure that something was drawn.
  EXPECT_GT(drawnPixels(three), 0);
  EXPECT_EQ(pixelsOf(two), pixelsOf(three));
}

TEST_F(CirclesTest, TwoCirclesInOneFrameKeepTheirColours) {
  Layer32bpp& screen = layer32("screen", 64, 40);
  // Equal front and back colours make the shade ramp flat, so a drawn pixel has exactly one
  // possible value. Shades carried over from the first circle to the second would show as red on
  // the right half.
  run("Circle32bpp red { color_front = const ( 255 , 0 , 0 ) color_back = const ( 255 , 0 , 0 )"
      " position = const ( -0.5 , 0 ) radius = const 8 render = const 32 }");
  run("Circle32bpp green { color_front = const ( 0 , 255 , 0 ) color_back = const ( 0 , 255 , 0 )"
      " position = const ( 0.5 , 0 ) radius = const 8 render = const 32 }");
  int left = 0, right = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t p = at(screen, x, y);
      if (p == 0) continue;
      EXPECT_EQ(p, x < 32 ? 0xFF0000u : 0x00FF00u) << x << "," << y;
      (x < 32 ? left : right)++;
    }
  EXPECT_GT(left, 0);
  EXPECT_GT(right, 0);
}

TEST_F(CirclesTest, TheFirstEdgeOfASquareLightsItsDiagonal) {
  // 4 edges of radius 8 around (32, 20): the first edge goes from (40, 20)
  // down to (32, 28), one row per step at slope -1, lighting (40 - j, 20 + j)
  // with shade 31 (247) and the pixel right of it with shade 0.
  Layer32bpp& screen = layer32("screen", 64, 40);
  run("Circle32bpp square { color_back = const ( 0 , 0 , 0 ) nbr_edges = const 4 radius = const 8 render = const 32 }");
  // The loop stops at j = 7 because j = 8 is the corner (32, 28), where the next edge begins.
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(at(screen, 40 - j, 20 + j), 0xF7F7F7u) << j;
    EXPECT_EQ(at(screen, 41 - j, 20 + j), 0u) << j;
  }
  // Only the outline is drawn, so the centre stays black.
  EXPECT_EQ(at(screen, 32, 20), 0u);
}

TEST_F(CirclesTest, RenderValuesOutsideTheTableDrawNothing) {
  // Each value gets a layer and effect names of its own, so pixels from an earlier round cannot
  // affect the count.
  for (const char* render : {"36", "-1", "9999"}) {
    Layer32bpp& screen = layer32(std::string("s") + render, 64, 40);
    run(std::string("Circle32bpp c") + render + " { screen = s" + render + " render = const " + render + " }");
    run(std::string("DashedCircle32bpp d") + render + " { screen = s" + render + " render = const " + render + " }");
    EXPECT_EQ(drawnPixels(screen), 0) << render;
  }
}

TEST_F(CirclesTest, DashedCirclesEndSafely) {
  Layer32bpp& screen = layer32("screen", 64, 40);
  run("DashedCircle32bpp none { nbr_dashs = const 0 radius = const 150 }");
  EXPECT_EQ(drawnPixels(screen), 0);
  // The extreme scripts have no expected pixels of their own. What they test is that the walk ends
  // and that lines far outside the layer do not disturb the run.
  run("DashedCircle32bpp many { nbr_dashs = const 9999 rotation = const 9999 radius = const 9999 }");
  run("DashedCircle32bpp huge { nbr_dashs = const 9999 radius = const 150 position = const ( 9999 , -9999 ) }");
  run("DashedCircle32bpp four { nbr_dashs = const 4 radius = const 12 }");
  EXPECT_GT(drawnPixels(screen), 0);
  run("Circle32bpp big { nbr_edges = const 9999 radius = const 9999 position = const ( -9999 , 9999 ) }");
}
