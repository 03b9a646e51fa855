/*
 * Checks discs and rings that are drawn by walking a table of pixel offsets sorted by distance
 * from the centre. The first n entries form a disc and a later range forms a ring, so the expected
 * pixels are slices of an independently built reference table. The tests move from the table to
 * brushes used directly, then to the effects run from scripts. A brush gets its colour, radii and
 * centre before it draws, and its inside and outside bounds are read after the draw because they
 * depend on the centre.
 */
#include "effects2d/Discs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "effects2d/DiscBrush.h"
#include "effects2d/DiscTableReference.h"
#include "layers/LayerEffectFixture.h"

namespace {
using Pixel = std::pair<int, int>;

// The pixels of a layer that are not `background`.
std::set<Pixel> touched(const Layer32bpp& layer, uint32_t background = 0) {
  // A set drops the drawing order, so only the covered area is compared. A pixel painted in the
  // background colour does not appear in it.
  std::set<Pixel> out;
  for (int y = 0; y < layer.height; ++y)
    for (int x = 0; x < layer.width; ++x)
      if (layer.pixels[y * layer.width + x] != background) out.insert({x, y});
  return out;
}

// Entries [from, to) of the reference table around (cx, cy) that land in a w x h layer.
std::set<Pixel> referencePixels(int cx, int cy, int from, int to, int w, int h) {
  std::set<Pixel> out;
  // The range is half open. Entry order matters even among equal distances: the four diagonal
  // neighbours are entries 5 to 8, and a disc of six entries takes only entry 5.
  for (int k = from; k < to; ++k) {
    const int x = cx + referenceDiscTable()[k].dx;
    const int y = cy + referenceDiscTable()[k].dy;
    if (x >= 0 && x < w && y >= 0 && y < h) out.insert({x, y});
  }
  return out;
}

struct OwnedLayer {
  // Members are initialised in declaration order, so pixels must stay declared before layer, which
  // receives its data pointer. What is drawn through layer can then be read in pixels.
  OwnedLayer(int w, int h, uint32_t fill = 0) : pixels(static_cast<size_t>(w) * h, fill), layer(pixels.data(), w, h) {}
  std::vector<uint32_t> pixels;
  Layer32bpp layer;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * layer.width + x]; }
};

class DiscsTest : public LayerEffectFixture {};
}  // namespace

TEST(DiscTables, SortedByTheQuicksortOfTheTableBuild) {
  const DiscTables& t = sharedDiscTables();
  const auto& reference = referenceDiscTable();
  int differing = 0;
  for (int k = 0; k < DiscTables::kEntries; ++k) {
    // Quicksort does not keep equal distances in their original order, so comparing dx and dy as
    // well pins the exact exchanges and not just a sorted result.
    const bool same = t.distance[k] == reference[k].distance && t.offsets[k].dx == reference[k].dx &&
                      t.offsets[k].dy == reference[k].dy;
    // All mismatches are counted but only the first five are reported, since one shifted entry
    // could otherwise produce thousands of messages.
    if (!same && differing++ < 5) ADD_FAILURE() << "entry " << k;
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(&sharedDiscTables(), &t);  // built once
}

TEST(DiscTables, FirstEntriesAreTheCentreItsNeighboursAndOneDiagonal) {
  const DiscTables& t = sharedDiscTables();
  EXPECT_EQ(t.offsets[0].dx, 0);
  EXPECT_EQ(t.offsets[0].dy, 0);
  std::set<Pixel> neighbours;
  // The four neighbours share distance 1, so a set is used to leave their order open here.
  for (int k = 1; k <= 4; ++k) neighbours.insert({t.offsets[k].dx, t.offsets[k].dy});
  EXPECT_EQ(neighbours, (std::set<Pixel>{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}));
  EXPECT_EQ(std::abs(t.offsets[5].dx), 1);
  EXPECT_EQ(std::abs(t.offsets[5].dy), 1);
  EXPECT_EQ(t.offsets[5].dx, referenceDiscTable()[5].dx);
  EXPECT_EQ(t.offsets[5].dy, referenceDiscTable()[5].dy);
  // The square of half side 1 is left at the first entry at distance 2.
  EXPECT_EQ(t.firstBeyond[0], 1);
  // The 3 x 3 square holds entries 0 to 8: the centre, four sides and four corners. For 128 no
  // offset lies beyond, as they run from -128 to 127, so that value is the entry count.
  EXPECT_EQ(t.firstBeyond[1], 9);
  EXPECT_EQ(t.firstBeyond[128], DiscTables::kEntries);
}

TEST(DiscBrush, CountsAndRimsFollowTheAreaFormula) {
  struct Case {
    float radius, blur;
    int count, ring;
  };
  // count = trunc(2 pi r^2); ring = trunc(2 pi (r + b)^2 - 2 pi r^2), at most 4096
  // and at most what the 65,536 entries leave.
  const Case cases[] = {
      {1.0f, 0.0f, 6, 0},      {1.0f, 1.0f, 6, 18},       {0.0f, 0.0f, 0, 0},        {30.0f, 6.0f, 5654, 2488},
      {16.0f, 1.0f, 1608, 207}, {50.0f, 20.0f, 15707, 4096}, {100.0f, 10.0f, 62831, 2705}, {150.0f, 10.0f, 65536, 0},
      {3.0f, -1.0f, 56, 0},
  };
  // One brush serves all cases, so a count or rim left over from the previous radius would fail
  // the next case. For radius 100 and blur 10 the formula gives 13194 rim entries, but 65536 -
  // 62831 leaves only 2705.
  DiscBrush brush(8, 8);
  for (const Case& c : cases) {
    brush.setRadius(c.radius, c.blur);
    EXPECT_EQ(brush.count, c.count) << c.radius << " " << c.blur;
    EXPECT_EQ(brush.ring, c.ring) << c.radius << " " << c.blur;
  }
  brush.setRadius(1.0f, 1.0f);
  // The rim weights fall in steps of 1/18 from 1, so the last of the 18 is 1/18 and not 0.
  EXPECT_EQ(brush.ringWeights[0], 1.0f);
  EXPECT_EQ(brush.ringWeights[1], 1.0f - static_cast<float>(1.0 / 18));
}

TEST(DiscBrush, RadiusOneWithoutBlurCoversSixEntries) {
  OwnedLayer target(9, 9);
  DiscBrush brush(9, 9);
  brush.setRadius(1.0f, 0.0f);
  brush.setColor(0x123456);
  brush.draw(target.layer);  // centre (trunc(1 * 4), trunc(1 * 4)) = (4, 4)
  // trunc(2 pi) = 6 entries are the centre, its four neighbours and one diagonal. Which diagonal
  // comes first depends on the sort, so it is looked up.
  const ReferenceDiscEntry& diagonal = referenceDiscTable()[5];
  EXPECT_EQ(touched(target.layer),
            (std::set<Pixel>{{4, 4}, {3, 4}, {5, 4}, {4, 3}, {4, 5}, {4 + diagonal.dx, 4 + diagonal.dy}}));
  EXPECT_EQ(target.at(4, 4), 0x123456u);
  // The colour is kept as one float per channel: 0x12, 0x34 and 0x56 are 18, 52 and 86.
  EXPECT_EQ(brush.red, 18.0f);
  EXPECT_EQ(brush.green, 52.0f);
  EXPECT_EQ(brush.blue, 86.0f);
}

TEST(DiscBrush, BlurZeroGivesAHardEdgeAndABlurFadesOut) {
  OwnedLayer hard(21, 21, 0x646464);
  DiscBrush brush(21, 21);
  brush.setColor(0xC8C8C8);
  brush.setRadius(3.0f, 0.0f);
  brush.draw(hard.layer);
  for (uint32_t p : hard.pixels) EXPECT_TRUE(p == 0x646464u || p == 0xC8C8C8u);
  // Radius 3 covers trunc(18 pi) = 56 entries, all within the 21 x 21 layer.
  EXPECT_EQ(touched(hard.layer, 0x646464), referencePixels(10, 10, 0, 56, 21, 21));

  // Radius 1, blur 1: entries 6 .. 23 blend 200 over 100 with weights
  // 1, 1 - 1/18, ...: entry 6 gives 200, entry 23 (w = 1/18) trunc(105.55).
  OwnedLayer soft(21, 21, 0x646464);
  brush.setRadius(1.0f, 1.0f);
  brush.draw(soft.layer);
  const auto& e = referenceDiscTable();
  EXPECT_EQ(soft.at(10 + e[6].dx, 10 + e[6].dy), 0xC8C8C8u);
  EXPECT_EQ(soft.at(10 + e[23].dx, 10 + e[23].dy), 0x696969u);
  // Six solid entries and 18 rim entries end at index 23, so entry 24 is the first to keep the
  // background.
  EXPECT_EQ(soft.at(10 + e[24].dx, 10 + e[24].dy), 0x646464u);
}

TEST(DiscBrush, CentresOffTheLayerDrawOnlyWhatLandsInside) {
  struct Case {
    float x, y;
    int cx, cy;  // trunc((x + 1) * 10), trunc((y + 1) * 7), x + 1 exact (-1.3f + 1 is -0.29999995)
  };
  const Case cases[] = {
      {-1.2f, 0.0f, -2, 7}, {0.0f, 1.5f, 10, 17}, {-1.3f, -1.3f, -2, -2}, {1.0f, 1.0f, 20, 14}, {-0.95f, 0.9f, 0, 13},
  };
  for (const Case& c : cases) {
    OwnedLayer target(20, 14);
    DiscBrush brush(20, 14);
    brush.setColor(0xFFFFFF);
    brush.setRadius(5.0f, 0.0f);
    brush.x = c.x;
    brush.y = c.y;
    brush.draw(target.layer);
    // Radius 5 covers trunc(50 pi) = 157 entries. A centre such as (-2, 7) lies outside, yet part
    // of its disc reaches the layer and must appear clipped.
    EXPECT_EQ(touched(target.layer), referencePixels(c.cx, c.cy, 0, 157, 20, 14)) << c.x << "," << c.y;
  }
  // Beyond radius + blur in both directions: nothing, and every entry lies below outsideBound.
  OwnedLayer target(20, 14);
  DiscBrush brush(20, 14);
  brush.setColor(0xFFFFFF);
  brush.setRadius(5.0f, 2.0f);
  brush.x = -3.0f;  // cx = -20
  brush.y = 3.0f;   // cy = 28, 14 rows below
  brush.draw(target.layer);
  EXPECT_TRUE(touched(target.layer).empty());
  // The count is 157 and the rim trunc(2 pi * (49 - 25)) = 150, so the bound is 307. These entries
  // reach about 10 pixels, while the layer is 20 columns and 15 rows away.
  EXPECT_EQ(brush.outsideBound, brush.count + brush.ring);
}

TEST(DiscBrush, FarCentresAndHugeRadiiStayInTheLayer) {
  // For 1e30 and NaN a plain conversion from float to int is undefined in C++, so these values
  // exercise the centre calculation before any pixel is touched.
  const float far[] = {9999.0f, -9999.0f, 1e30f, -1e30f, NAN};
  for (float x : far)
    for (float y : far) {
      OwnedLayer target(16, 12);
      DiscBrush brush(16, 12);
      brush.setColor(0xFFFFFF);
      brush.setRadius(9999.0f, 9999.0f);
      brush.x = x;
      brush.y = y;
      brush.draw(target.layer);
      EXPECT_LE(brush.outsideBound, brush.count + brush.ring);
      EXPECT_LE(brush.insideBound, brush.count + brush.ring);
    }
  OwnedLayer target(16, 12);
  RingBrush ring(16, 12);
  ring.setColor(0xFFFFFF);
  // The arguments are inner radius, outer radius, inner blur and outer blur. The inner disc alone
  // exceeds the table, so its count is capped at the number of entries.
  ring.setRadii(9999.0f, 19998.0f, 9999.0f, 9999.0f);
  EXPECT_EQ(ring.innerCount, DiscTables::kEntries);
  ring.draw(target.layer);
}

TEST(DiscBrush, EntriesBelowTheInsideBoundLandInTheLayer) {
  // Every centre of two small layers: the unchecked entries all land inside.
  const DiscTables& t = sharedDiscTables();
  for (auto [w, h] : {std::pair{20, 15}, std::pair{7, 30}}) {
    DiscBrush brush(w, h);
    // Radius 80 asks for 40212 entries, far more than fit around a centre in these layers, so the
    // layer's edges and not the count limit insideBound.
    brush.setRadius(80.0f, 0.0f);
    OwnedLayer target(w, h);
    for (int py = 0; py < h; ++py)
      for (int px = 0; px < w; ++px) {
        // x chosen so that trunc((x + 1) * (w >> 1)) = px.
        brush.x = (px + 0.5f) / static_cast<float>(w >> 1) - 1.0f;
        // The added 0.5 aims at the middle of a pixel, so rounding cannot truncate to its
        // neighbour. With w = 7 the half width is 3, and px = 6 gives x = 1.1667, hence trunc(6.5)
        // = 6: an odd width needs positions above 1 for its last column.
        brush.y = (py + 0.5f) / static_cast<float>(h >> 1) - 1.0f;
        brush.draw(target.layer);
        for (int k = 0; k < brush.insideBound; ++k) {
          const int x = px + t.offsets[k].dx;
          const int y = py + t.offsets[k].dy;
          // An assertion stops at the first bad entry instead of reporting every later one.
          ASSERT_TRUE(x >= 0 && x < w && y >= 0 && y < h) << px << "," << py << " entry " << k;
        }
      }
  }
}

TEST(DiscBrush, BrushesOfOtherWidthsShareTheTableAndDrawWhereTheyShould) {
  // Offsets are held as dx and dy, independent of any row length, so one table serves all three
  // widths. Six entries fit around the centre even in three rows.
  for (auto [w, h] : {std::pair{9, 9}, std::pair{13, 5}, std::pair{640, 3}}) {
    OwnedLayer target(w, h);
    DiscBrush brush(w, h);
    brush.setColor(1);
    brush.setRadius(1.0f, 0.0f);
    brush.draw(target.layer);
    const int cx = w >> 1;
    const int cy = h >> 1;
    EXPECT_EQ(touched(target.layer), referencePixels(cx, cy, 0, 6, w, h)) << w;
  }
  OwnedLayer other(10, 9);
  DiscBrush brush(9, 9);
  brush.setColor(1);
  brush.setRadius(4.0f, 0.0f);
  brush.draw(other.layer);  // not the brush's size: nothing
  EXPECT_TRUE(touched(other.layer).empty());
}

TEST(RingBrush, RingBetweenTwoDiscsWithRisingInnerWeights) {
  OwnedLayer hard(21, 21);
  RingBrush ring(21, 21);
  ring.setColor(0xFFFFFF);
  // trunc(8 pi) = 25 and trunc(18 pi) = 56, so the ring is entries 25 to 55.
  ring.setRadii(2.0f, 3.0f, 0.0f, 0.0f);  // inner 25 entries, outer 56
  EXPECT_EQ(ring.innerCount, 25);
  EXPECT_EQ(ring.count, 56);
  EXPECT_EQ(ring.innerRing, 0);
  ring.draw(hard.layer);
  EXPECT_EQ(touched(hard.layer), referencePixels(10, 10, 25, 56, 21, 21));

  // Inner blur 1: the last trunc(8 pi - 2 pi) = 18 inner entries (7 .. 24)
  // fade in from weight 0: entry 7 keeps 100, entry 24 (w = 17/18) gives 194.
  OwnedLayer soft(21, 21, 0x646464);
  ring.setColor(0xC8C8C8);
  // The inner blur widens the ring inwards: its rim starts at entry 25 - 18 = 7 and entry k has
  // weight (k - 7) / 18. Entry 6 is never blended, and from entry 25 on the colour is solid.
  ring.setRadii(2.0f, 3.0f, 1.0f, 0.0f);
  EXPECT_EQ(ring.innerRing, 18);
  ring.draw(soft.layer);
  const auto& e = referenceDiscTable();
  EXPECT_EQ(soft.at(10 + e[6].dx, 10 + e[6].dy), 0x646464u);
  EXPECT_EQ(soft.at(10 + e[7].dx, 10 + e[7].dy), 0x646464u);
  EXPECT_EQ(soft.at(10 + e[24].dx, 10 + e[24].dy), 0xC2C2C2u);
  EXPECT_EQ(soft.at(10 + e[25].dx, 10 + e[25].dy), 0xC8C8C8u);
  // The inner rim is never longer than the inner disc.
  ring.setRadii(2.0f, 3.0f, 2.0f, 0.0f);
  // Blur 2 would give trunc(2 pi * (16 - 4)) = 75 rim entries, which is cut to the 25 that exist.
  EXPECT_EQ(ring.innerRing, ring.innerCount);
}

TEST(BigDiscs, DiscZeroAtTimeZero) {
  const WanderingDisc d = wanderingDisc(0.0f, 0);
  EXPECT_EQ(d.radius, 30.0f);
  EXPECT_EQ(d.blur, 6.0f);
  EXPECT_EQ(d.x, 0.9f);
  EXPECT_EQ(d.y, 0.9f);
  const WanderingDisc d1 = wanderingDisc(0.0f, 1);
  // The disc index acts as a phase, so disc 1 at time 0 sits at angle 1. The expected value is
  // computed in double and rounded once to float; the exact comparison depends on the same
  // rounding.
  EXPECT_EQ(d1.radius, static_cast<float>(std::cos(1.0) * 10 + 20));
  EXPECT_EQ(d1.y, static_cast<float>(std::cos(std::sin(1.0) + 1.0) * 0.9));
}

TEST_F(DiscsTest, BigDiscsDrawsItsDiscsAndNothingForZero) {
  Layer32bpp& screen = layer32("screen", 64, 40);
  run("BigDiscs32bpp none { nbr_discs = const 0 color = const ( 255 , 255 , 255 ) }");
  EXPECT_TRUE(touched(screen).empty());
  // Colour channels are clamped to 0 .. 255: 300 becomes 0xFF and -5 becomes 0.
  run("BigDiscs32bpp one { color = const ( 300 , 7 , -5 ) }");
  // Disc 0 at (trunc(1.9f * 32), trunc(1.9f * 20)) = (60, 37), radius 30: its
  // solid part covers the corner, clipped at the layer's edges.
  EXPECT_EQ(at(screen, 60, 38), 0xFF0700u);
  EXPECT_EQ(at(screen, 63, 39), 0xFF0700u);
  // Disc 0 has 5654 + 2488 = 8142 entries and reaches about 51 pixels; this corner is about 70
  // away.
  EXPECT_EQ(at(screen, 0, 0), 0u);
}

TEST_F(DiscsTest, DiscAndCoronaThroughTheirScripts) {
  Layer32bpp& screen = layer32("screen", 9, 9);
  run("Disc32bpp disc { color = const ( 1 , 2 , 3 ) radius = const 1 blur_radius = const 0 }");
  EXPECT_EQ(touched(screen), referencePixels(4, 4, 0, 6, 9, 9));
  EXPECT_EQ(at(screen, 4, 4), 0x010203u);

  // A negative blur counts as 0: the ring of entries 6 .. 24.
  Layer32bpp& ringed = layer32("ringed", 9, 9);
  // The script gives a thickness, not an outer radius: 1 + 1 = 2 makes the outer disc 25 entries,
  // and the inner radius 1 leaves out the first 6.
  run("Corona32bpp corona { screen = ringed color = const ( 9 , 9 , 9 ) radius = const 1 thickness = const 1"
      " blur_radius = const -3 }");
  EXPECT_EQ(touched(ringed), referencePixels(4, 4, 6, 25, 9, 9));
}

TEST_F(DiscsTest, BrushesKeepTheirCreationSize) {
  layer32("screen", 9, 9);
  layer32("other", 10, 9);
  create("Disc32bpp disc { }");
  create("Corona32bpp corona { }");
  EXPECT_EQ(errorOf([&] { repository().create(script("Disc32bpp d2 { screen = missing }")); }),
            "Repository::aquire: resource not found : missing");
  for (const char* name : {"disc", "corona"}) {
    Modifier& effect = repository().aquire<Modifier>(name);
    // Running the effect before the refused change shows that the failed creation above did not
    // disturb it.
    effect.execute(0.0f);
    // The error names the script text by a running number: two creations and the failed one come
    // first, so these are texts 4 and 5. Another script added earlier in this test would shift
    // them.
    EXPECT_EQ(errorOf([&] { repository().modify(script(std::string(name) + " { screen = other }")); }),
              std::string("line 1 of s") + (name[0] == 'd' ? "4" : "5") +
                  ".txt: Modifier::modify: parameter is an initializer :screen");
  }
}

TEST_F(DiscsTest, HugeRadiiAndFarCentresThroughTheScriptsStayInTheLayer) {
  Layer32bpp& screen = layer32("screen", 31, 17);
  // By the brush's centre formula the last position gives trunc(2.05 * 15) = 30 and trunc(-0.1 *
  // 8) = 0, a corner pixel of the 31 x 17 layer, because truncation goes toward zero.
  for (const char* position : {"( 0 , 0 )", "( 9999 , 9999 )", "( -9999 , 0.2 )", "( 1.05 , -1.1 )"}) {
    const std::string p = std::string(" position = const ") + position;
    repository().execute(script("Disc32bpp { radius = const 9999 blur_radius = const 9999" + p + " }"), 0.0f);
    repository().execute(script("Corona32bpp { radius = const 9999 thickness = const 9999 blur_radius = const 9999" + p + " }"), 0.0f);
  }
  repository().execute(script("BigDiscs32bpp { nbr_discs = const 40 color = const ( 1 , 1 , 1 ) }"), 5.0f);
  EXPECT_FALSE(touched(screen).empty());
}
