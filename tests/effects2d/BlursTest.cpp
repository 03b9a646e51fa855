// The blur effects on small hand-made layers, every expectation computed by hand.
#include "effects2d/Blurs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layers/LayerEffectFixture.h"

namespace {
class BlursTest : public LayerEffectFixture {
 protected:
  // An empty repository again, for the next case of a table.
  void fresh() {
    // Called by hand in the middle of a test, so the two must stay paired in this order: gtest
    // still runs its own TearDown after the last case. Layer references taken before the call
    // belong to the old repository, which is why each case creates its layers after it.
    TearDown();
    SetUp();
  }
};

// Fills the pixels an effect must leave alone; a one-colour list given to layer32 covers the whole
// layer, so a stray write shows up as a value other than this.
constexpr uint32_t kBackground = 0x00777777u;
}  // namespace

TEST_F(BlursTest, RadialIntensityZeroKeepsTheColoursAndClearsAlpha) {
  // The top bytes differ from pixel to pixel (0xFF, 0x80, 0, 0x12), so the expected words show
  // that alpha is dropped whatever it held, while a zero share moves no colour.
  Layer32bpp& screen = layer32("screen", 3, 2, {0xFF112233u, 0x80445566u, 0x00778899u, 0x12ABCDEFu, 0xFFFFFFFFu, 0});
  run("Radialblur32bpp r { intensity = const 0 }");
  EXPECT_EQ(pixelsOf(screen), (std::vector<uint32_t>{0x112233u, 0x445566u, 0x778899u, 0xABCDEFu, 0xFFFFFFu, 0}));
}

TEST_F(BlursTest, RadialFullIntensityAtSmoothnessOneGivesTheCentreEverywhere) {
  // 4 x 4: the centre is pixel (2, 2).
  std::vector<uint32_t> pixels(16);
  // Every pixel gets its own colour, and the largest channel is 15 * 5 = 75, so no channel carries
  // into the next.
  for (int i = 0; i < 16; ++i) pixels[i] = 0xAA000000u + static_cast<uint32_t>(i) * 0x010305u;
  Layer32bpp& screen = layer32("screen", 4, 4, pixels);
  run("Radialblur32bpp r { intensity = const 1 smoothness = const 1 }");
  // Pixel (2, 2) is index 2 * 4 + 2 = 10; its colour is expected without the 0xAA on top.
  EXPECT_EQ(pixelsOf(screen), std::vector<uint32_t>(16, 10 * 0x010305u));
}

TEST_F(BlursTest, RadialMovesEachChannelOnItsOwnByTheTruncatedShare) {
  // 4 x 1 at smoothness 1: the centre (2, 0) is every other pixel's sample.
  struct Case {
    uint32_t pixel, centre;
    const char* intensity;
    uint32_t expected;
  };
  // The share is cut toward zero in both directions. From 0xFF to 0 at 0.25 the move is -63.75,
  // cut to -63, giving 192 = 0xC0; rounding down would give 0xBF. The third case would change red
  // if a borrow from green reached it.
  const Case cases[] = {
      {0x00000000u, 0x00FFFFFFu, "0.5", 0x007F7F7Fu},  // up by trunc(127.5)
      {0x00FF0000u, 0x0000FF00u, "0.5", 0x00807F00u},  // red down by 127, green up by 127
      {0x0012FF00u, 0x00120000u, "0.5", 0x00128000u},  // a darkening green leaves red alone
      {0x000000FFu, 0x00000000u, "0.25", 0x000000C0u}, // down by trunc(63.75)
      {0x55000000u, 0x00FF0000u, "1", 0x00FF0000u},
  };
  for (const Case& c : cases) {
    fresh();
    // The centre column is 4 / 2 = 2. That pixel samples itself, so it keeps its colour and loses
    // only its alpha.
    Layer32bpp& screen = layer32("screen", 4, 1, {c.pixel, c.pixel, c.centre, c.pixel});
    run(std::string("Radialblur32bpp r { smoothness = const 1 intensity = const ") + c.intensity + " }");
    EXPECT_EQ(pixelsOf(screen), (std::vector<uint32_t>{c.expected, c.expected, c.centre & 0xFFFFFFu, c.expected}))
        << std::hex << c.pixel << " " << c.centre;
  }
}

TEST_F(BlursTest, RadialCentreBeyondTheLayerActsAsItsCorner) {
  // A position past (1, 1) counts as (1, 1): the centre (4, 4) of a 4 x 4 layer,
  // whose samples stay on the last pixel.
  for (const char* position : {"( 1 , 1 )", "( 50 , 9999 )"}) {
    fresh();
    std::vector<uint32_t> pixels(16, 0x00101010u);
    pixels[15] = 0x00ABCDEFu;
    Layer32bpp& screen = layer32("screen", 4, 4, pixels);
    // Intensity and smoothness are left at their defaults of 1, so each pixel takes its sample
    // whole. The centre (4, 4) lies one past the last column and row, and the sample has to be
    // held to pixel 15, the only one of that colour.
    run(std::string("Radialblur32bpp r { position = const ") + position + " }");
    EXPECT_EQ(pixelsOf(screen), std::vector<uint32_t>(16, 0x00ABCDEFu)) << position;
  }
}

TEST_F(BlursTest, LinearRadiusOneAveragesWithTheNeighbourBefore) {
  // Channels R 16, 32, 64, 128; G 10, 20, 40, 80; B 2, 4, 8, 16.
  const std::vector<uint32_t> line = {0xFF100A02u, 0x00201404u, 0x00402808u, 0x00805010u};
  // The first pixel's neighbour before is the last one: R (16 + 128) / 2 = 72 = 0x48, G (10 + 80)
  // / 2 = 45 = 0x2D, B (2 + 16) / 2 = 9.
  const std::vector<uint32_t> wrapped = {0x00482D09u, 0x00180F03u, 0x00301E06u, 0x00603C0Cu};
  // Without wrapping the first pixel stands in for its missing neighbour and so keeps its value,
  // (16 + 16) / 2 = 16. The other three are the same under both edge rules.
  const std::vector<uint32_t> mirrored = {0x00100A02u, 0x00180F03u, 0x00301E06u, 0x00603C0Cu};
  struct Case {
    const char* flags;
    int w, h;
    const std::vector<uint32_t>* expected;
  };
  const Case cases[] = {
      {"wrapping = true", 4, 1, &wrapped},
      {"wrapping = false", 4, 1, &mirrored},
      {"wrapping = true vertical = true", 1, 4, &wrapped},
      {"vertical = true", 1, 4, &mirrored},
  };
  for (const Case& c : cases) {
    // In place must give the same result, so the pass has to average the values from before it
    // wrote. Reading the blurred first pixel would make the second pixel's wrapped red (72 + 32) /
    // 2 = 52 instead of (16 + 32) / 2 = 24.
    for (bool inPlace : {false, true}) {
      fresh();
      Layer32bpp& screen = layer32("screen", c.w, c.h, inPlace ? line : std::vector<uint32_t>{0});
      layer32("picture", c.w, c.h, line);
      run(std::string("Linearblur32bpp b { intensity = const 1 source = ") + (inPlace ? "screen " : "picture ") +
          c.flags + " }");
      EXPECT_EQ(pixelsOf(screen), *c.expected) << c.flags << (inPlace ? " in place" : "");
    }
  }
}

TEST_F(BlursTest, LinearRadiusIsLimitedToTheTableAndHalfThePass) {
  // A 4-pixel row blurs at radius 2 whatever the script asks above it: the
  // whole row's average (R 60, G trunc(37.5), B trunc(7.5)); 0 and below count as 1.
  const std::vector<uint32_t> line = {0x00100A02u, 0x00201404u, 0x00402808u, 0x00805010u};
  // Radius 2 makes a window of 4 pixels, which with wrapping is the whole row at every position,
  // hence one colour throughout. A larger window would count some pixels more than once and change
  // the averages.
  for (const char* radius : {"3", "64", "9999"}) {
    fresh();
    Layer32bpp& screen = layer32("screen", 4, 1);
    layer32("picture", 4, 1, line);
    run(std::string("Linearblur32bpp b { source = picture wrapping = true intensity = const ") + radius + " }");
    EXPECT_EQ(pixelsOf(screen), std::vector<uint32_t>(4, 0x003C2507u)) << radius;
  }
  // The expected row is the wrapped radius-1 result of the test before, so a radius of 0 still
  // blurs and does not copy the source.
  for (const char* radius : {"0", "-9999"}) {
    fresh();
    Layer32bpp& screen = layer32("screen", 4, 1);
    layer32("picture", 4, 1, line);
    run(std::string("Linearblur32bpp b { source = picture wrapping = true intensity = const ") + radius + " }");
    EXPECT_EQ(pixelsOf(screen), (std::vector<uint32_t>{0x00482D09u, 0x00180F03u, 0x00301E06u, 0x00603C0Cu}));
  }
}

TEST_F(BlursTest, LinearKeepsUniformValuesUpToRadius24AndLosesOneAt25) {
  // Row y (column x) uniform at value y (x) in every channel: every value 0..255 at once.
  LinearBlurEngine rows(48, 256), columns(256, 48);
  // One output buffer serves both engines, since 48 * 256 and 256 * 48 are the same count. Each
  // comparison must therefore follow its own run.
  std::vector<uint32_t> byRow(48 * 256), byColumn(256 * 48), out(48 * 256);
  for (int v = 0; v < 256; ++v)
    for (int i = 0; i < 48; ++i) byRow[v * 48 + i] = byColumn[i * 256 + v] = static_cast<uint32_t>(v) * 0x010101u;
  for (int radius = 1; radius <= 24; ++radius)
    for (bool wrap : {false, true}) {
      rows.wrapping = columns.wrapping = wrap;
      // setRadius comes before run and takes the same direction and row count, because the radius
      // it settles on depends on the length of the pass.
      rows.setRadius(radius, false, 256);
      rows.run(out.data(), byRow.data(), false, 256);
      EXPECT_EQ(out, byRow) << "rows, radius " << radius;
      columns.setRadius(radius, true, 48);
      columns.run(out.data(), byColumn.data(), true, 48);
      EXPECT_EQ(out, byColumn) << "columns, radius " << radius;
    }
  // A pass of 50 pixels is the shortest that allows radius 25. The window then holds 50 pixels of
  // value 1, and the table turns their sum of 50 into 0. The result starts at 7, so the zeros
  // expected below must have been written by the run.
  LinearBlurEngine wide(50, 1);
  std::vector<uint32_t> ones(50, 0x00010101u), result(50, 7);
  wide.setRadius(25, false, 1);
  wide.run(result.data(), ones.data(), false, 1);
  EXPECT_EQ(result, std::vector<uint32_t>(50, 0));
}

TEST_F(BlursTest, LinearEngineHoldsTheRadiusFourTableUntilItFirstRuns) {
  // The checks read the state left by the constructor, with neither setRadius nor run called.
  LinearBlurEngine engine(8, 8);
  EXPECT_EQ(engine.radius, 4);
  EXPECT_TRUE(engine.wrapping);
  // At radius 4 the window is 8 pixels: 8 * 255 = 2040 is the largest sum and gives 255, and 15 /
  // 8 is cut to 1. The entry after the largest sum is 0.
  EXPECT_EQ(engine.divide[2040], 255);
  EXPECT_EQ(engine.divide[15], 1);
  EXPECT_EQ(engine.divide[2041], 0);
}

TEST_F(BlursTest, LinearSourceWithFewerRowsBlursOnlyTheRowsItHolds) {
  Layer32bpp& screen = layer32("screen", 2, 3, {kBackground});
  // The wrap goes round the source's two rows, not the screen's three: column 0 gives (0x10 +
  // 0x50) / 2 = 0x30 in both rows, column 1 (0x30 + 0x70) / 2 = 0x50. The screen's third row stays
  // as it was.
  layer32("picture", 2, 2, {0x00000010u, 0x00000030u, 0x00000050u, 0x00000070u});
  run("Linearblur32bpp b { source = picture vertical = true wrapping = true }");
  EXPECT_EQ(pixelsOf(screen), (std::vector<uint32_t>{0x30u, 0x50u, 0x30u, 0x50u, kBackground, kBackground}));
}

TEST_F(BlursTest, KernelBlurAveragesTheFourNeighboursOfTheInterior) {
  const uint32_t w = 0x00FFFFFFu;
  Layer32bpp& screen = layer32("screen", 3, 3, {kBackground});
  // The corners and the centre hold values of their own, and the centre's alpha must not reach the
  // result.
  layer32("picture", 3, 3, {1, w, 2, w, 0xFF000000u, w, 3, w, 4});
  run("KernelBlurFilter32bpp k { source = picture }");
  std::vector<uint32_t> expected(9, kBackground);
  // Each neighbour is quartered and cut before the sum: 255 / 4 gives 63, and 4 * 63 = 252 = 0xFC.
  // Summing first would give 0xFF.
  expected[4] = 0x00FCFCFCu;
  EXPECT_EQ(pixelsOf(screen), expected);
}

TEST_F(BlursTest, KernelBlurInPlaceUsesTheReplacedPixelsAboveAndLeft) {
  // 4 x 3, in place: (1, 1) becomes 0xFFFFFF's quarter, which (2, 1) then reads as its left.
  Layer32bpp& screen = layer32("screen", 4, 3, {0, 0x00FFFFFFu, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  run("KernelBlurFilter32bpp k { source = screen }");
  EXPECT_EQ(at(screen, 1, 1), 0x003F3F3Fu);
  // 63 / 4 cut to 15. With a separate source this pixel would be 0, so the value depends on the
  // pass going from left to right over its own output.
  EXPECT_EQ(at(screen, 2, 1), 0x000F0F0Fu);
}

TEST_F(BlursTest, KernelBlurWritesNothingWithoutAnInterior) {
  // An interior pixel needs a neighbour on all four sides, so a width or height below 3 leaves
  // none.
  for (auto [w, h] : {std::pair{2, 5}, std::pair{5, 2}, std::pair{1, 1}}) {
    fresh();
    Layer32bpp& screen = layer32("screen", w, h, {kBackground});
    layer32("picture", w, h, {0x00FFFFFFu});
    run("KernelBlurFilter32bpp k { source = picture }");
    EXPECT_EQ(pixelsOf(screen), std::vector<uint32_t>(static_cast<size_t>(w) * h, kBackground));
  }
  // A source of two rows leaves a 3-row screen as it was.
  fresh();
  // Screen row 1 would need source row 2 below it, so the source's row count limits the pass as
  // well as the screen's.
  Layer32bpp& screen = layer32("screen", 3, 3, {kBackground});
  layer32("short", 3, 2, {0x00FFFFFFu});
  run("KernelBlurFilter32bpp k { source = short }");
  EXPECT_EQ(pixelsOf(screen), std::vector<uint32_t>(9, kBackground));
}

TEST_F(BlursTest, ParticleAtIntensityOneDrawsTheSourceCentredSkippingZeroWords) {
  // 6 x 4 screen, 2 x 2 source: top-left at (3 - 1, 2 - 1).
  Layer32bpp& screen = layer32("screen", 6, 4, {kBackground});
  layer32("sprite", 2, 2, {0xAA000001u, 0, 3, 4});
  // 16 is the parameter's default; anything above 1 acts as 1, where no pixel is displaced.
  for (const char* intensity : {"1", "16"}) {
    run(std::string("ParticleBlurFilter32bpp p { source = sprite intensity = const ") + intensity + " }");
    // The screen is not reset between the two intensities; the second run draws the same words
    // over the first. Skipping goes by the whole word, and a drawn word keeps its alpha, as
    // 0xAA000001 shows.
    std::vector<uint32_t> expected(24, kBackground);
    expected[1 * 6 + 2] = 0xAA000001u;
    expected[2 * 6 + 2] = 3;
    expected[2 * 6 + 3] = 4;
    EXPECT_EQ(pixelsOf(screen), expected);
    // Frees the name p for the next round's create.
    repository().destroy("p");
  }
}

TEST_F(BlursTest, ParticleAtZeroMovesEachPixelByItsOffsetAndDropsThoseThatLeave) {
  // The first four offsets from seed 1: (3, 0), (3, -13), (2, -8), (-3, -4).
  // The 2 x 2 source starts at (9, 9) of a 20 x 20 screen; pixel 1 lands at
  // (13, -4), outside.
  Layer32bpp& screen = layer32("screen", 20, 20, {kBackground});
  layer32("sprite", 2, 2, {0x11u, 0x22u, 0x33u, 0x44u});
  run("ParticleBlurFilter32bpp p { source = sprite intensity = const 0 }");
  // Offsets go to the source pixels in order, and intensity 0 applies them in full: pixel 0 goes
  // from (9, 9) to (12, 9), pixel 2 from (9, 10) to (11, 2), pixel 3 from (10, 10) to (7, 6).
  std::vector<uint32_t> expected(400, kBackground);
  expected[9 * 20 + 12] = 0x11u;
  expected[2 * 20 + 11] = 0x33u;
  expected[6 * 20 + 7] = 0x44u;
  EXPECT_EQ(pixelsOf(screen), expected);
}

TEST_F(BlursTest, ParticleSourceLargerThanTheTableDrawsOnlyTheRowsItCovers) {
  // 2 x 2 screen (4 offsets), 3 x 3 source: only the source's first row, at (0, 0).
  Layer32bpp& screen = layer32("screen", 2, 2, {kBackground});
  layer32("sprite", 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  run("ParticleBlurFilter32bpp p { source = sprite intensity = const 1 }");
  // The offsets are used by whole rows: one row takes 3 of the 4, two would need 6, so source
  // pixel 4 is not drawn although a fourth offset exists. Source pixel 3 falls at x = 2, off the
  // screen.
  EXPECT_EQ(pixelsOf(screen), (std::vector<uint32_t>{1, 2, kBackground, kBackground}));
}

TEST_F(BlursTest, AntialiasingCopiesAPictureWithoutEdgesAndBlackensTheOuterRows) {
  Layer32bpp& screen = layer32("screen", 4, 4, {kBackground});
  layer32("picture", 4, 4, {0xAA336699u});
  run("Antialiasing32bpp a { source = picture }");
  std::vector<uint32_t> expected(16, 0xAA336699u);
  // Only the first and last rows are blackened; the outer columns of the rows between are copied,
  // alpha included.
  for (int x = 0; x < 4; ++x) expected[x] = expected[12 + x] = 0;
  EXPECT_EQ(pixelsOf(screen), expected);
}

TEST_F(BlursTest, AntialiasingBlursBothSidesOfAOnePixelLine) {
  // 5 x 4 background 0x101010 with column 2 at 0xF0F0F0: each side pixel
  // averages three background neighbours and the line, (3 * 16 + 240) / 4 = 72.
  const uint32_t bg = 0x00101010u, line = 0x00F0F0F0u, side = 0x00484848u;
  std::vector<uint32_t> picture(20, bg);
  for (int y = 0; y < 4; ++y) picture[y * 5 + 2] = line;
  Layer32bpp& screen = layer32("screen", 5, 4);
  layer32("picture", 5, 4, picture);
  run("Antialiasing32bpp a { source = picture }");
  const std::vector<uint32_t> inner = {bg, side, line, side, bg};
  std::vector<uint32_t> expected(20, 0);
  // Rows 0 and 3 stay 0, the black outer rows. The line itself keeps its colour: its left and
  // right neighbours are equal, as are those above and below, and only the pixels beside it are
  // averaged.
  for (int y = 1; y <= 2; ++y) std::copy(inner.begin(), inner.end(), expected.begin() + y * 5);
  EXPECT_EQ(pixelsOf(screen), expected);
}

TEST_F(BlursTest, AntialiasingExaminesTheEdgeColumnsThroughTheirMemoryNeighbours) {
  // 3 x 3: the left neighbour of (0, 1) is (2, 0), the only bright pixel, so (0, 1) is an edge.
  const uint32_t bg = 0x00101010u, bright = 0x00F0F0F0u;
  Layer32bpp& screen = layer32("screen", 3, 3);
  layer32("picture", 3, 3, {bg, bg, bright, bg, bg, bg, bg, bg, bg});
  run("Antialiasing32bpp a { source = picture }");
  // Its four neighbours are (2, 0) in memory before it, (1, 1), (0, 0) and (0, 2): (240 + 3 * 16)
  // / 4 = 72 = 0x48. Treating the column as a border would leave it at the background.
  EXPECT_EQ(at(screen, 0, 1), 0x00484848u);
  EXPECT_EQ(at(screen, 1, 1), bg);
  EXPECT_EQ(at(screen, 2, 1), 0x00484848u);  // below the bright pixel
}

TEST_F(BlursTest, EnginesRefuseAScreenOfAnotherSizeLater) {
  layer32("screen", 4, 4);
  layer32("other", 5, 4);
  layer32("picture", 4, 4);
  for (const char* type : {"Radialblur32bpp { ", "Linearblur32bpp { source = picture ",
                           "ParticleBlurFilter32bpp { source = picture "}) {
    std::string text = type;
    // Puts the name e before the brace and closes the text, so each type is created under the same
    // name while the screen is still 4 x 4.
    const std::string name = create(text.replace(text.find('{'), 1, "e {") + "}");
    // The change of symbol is itself accepted; the size is compared when the effect is next
    // acquired and run, which is why only that part stands inside errorOf.
    repository().modify(script("e { screen = other }"));
    EXPECT_EQ(errorOf([&] { repository().aquire<Modifier>(name).execute(0.0f); }),
              "wrong Layer dimensions when aquiring other")
        << type;
    repository().destroy(name);
  }
}

TEST_F(BlursTest, TinyAndMismatchedLayersStayInsideTheirBuffers) {
  // Each runs over buffers the fixture holds exactly, so a stray read or write is a sanitizer error.
  layer32("one", 1, 1, {0x00FFFFFFu});
  layer32("row", 8192, 1, {0x00123456u});
  layer32("short", 5, 1, {0x00FFFFFFu});
  // The layers stay for the whole table and only r is replaced, so the cases draw over one
  // another's results on this screen.
  Layer32bpp& screen = layer32("screen", 5, 4, {kBackground});
  for (const char* text : {
           "Radialblur32bpp r { screen = one position = const ( -9999 , 9999 ) smoothness = const 1 }",
           "Radialblur32bpp r { position = const ( 1 , -1 ) smoothness = const 3 intensity = const 1 }",
           "Linearblur32bpp r { screen = one source = one intensity = const 64 vertical = true wrapping = true }",
           "Linearblur32bpp r { source = short intensity = const 64 vertical = true }",
           "Linearblur32bpp r { source = row intensity = const 64 }",
           "ParticleBlurFilter32bpp r { source = row intensity = const 0 }",
           "ParticleBlurFilter32bpp r { screen = one source = screen intensity = const 0 }",
           "Antialiasing32bpp r { source = short }",
           "Antialiasing32bpp r { screen = one source = one }",
           "KernelBlurFilter32bpp r { source = short }",
       }) {
    // The pictures are not compared here; a case passes if it runs without a script error and
    // without touching memory outside its layers.
    EXPECT_EQ(runError(text), "(no error)") << text;
    repository().destroy("r");
  }
  // This holds because of the table's order: of the two cases after that antialiasing, one draws
  // on another layer and the kernel blur finds no interior in a one-row source.
  EXPECT_EQ(at(screen, 0, 0), 0u);  // the antialiasing's black first row
}
