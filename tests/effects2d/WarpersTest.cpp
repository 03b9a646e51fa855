#include "effects2d/Warpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "layers/PixelTestSupport.h"
#include "layers/pixels/PixelPath.h"
#include "support/HeapAllocationCount.h"  // the counter itself lives in BlurTransitionAllocationTest.cpp

namespace {
constexpr int32_t kTexel = 65536;

// A 256 x 256 texture whose texel (column, row) holds row << 8 | column.
std::vector<uint32_t> indexTexture() {
  std::vector<uint32_t> t(65536);
  for (uint32_t i = 0; i < 65536; ++i) t[i] = i | 0xAB000000u;
  return t;
}

WarpBlock texels(double tlu, double tlv, double tru, double trv, double blu, double blv, double bru, double brv) {
  auto n = [](double u, double v) { return WarpNode{static_cast<int32_t>(u * kTexel), static_cast<int32_t>(v * kTexel), 0}; };
  return {n(tlu, tlv), n(tru, trv), n(blu, blv), n(bru, brv)};
}

// The texel index of pixel (c, r) of an N-block, from the bilinear formula
// in exact signed arithmetic: floor of the 16.16 value, each axis mod 256.
int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int exactTexel(const WarpBlock& b, int n, int c, int r) {
  auto axis = [&](int64_t tl, int64_t tr, int64_t bl, int64_t br) {
    const int64_t scaled = tl * n * n + r * n * (bl - tl) + c * n * (tr - tl) + int64_t{r} * c * ((br - bl) - (tr - tl));
    return static_cast<int>(floorDiv(scaled, int64_t{n} * n * 65536) & 255);
  };
  return axis(b.tl.v, b.tr.v, b.bl.v, b.br.v) << 8 | axis(b.tl.u, b.tr.u, b.bl.u, b.br.u);
}

struct ExpanderCase {
  const char* name;
  int n;
  WarpBlock corners;
  int (*expected)(int c, int r);
};

class ExpanderTable : public ::testing::TestWithParam<ExpanderCase> {};
}  // namespace

TEST_P(ExpanderTable, FillsTheBlockOnBothPaths) {
  const ExpanderCase& test = GetParam();
  const std::vector<uint32_t> texture = indexTexture();
  std::vector<uint8_t> texture8(65536);
  for (size_t i = 0; i < texture8.size(); ++i) texture8[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  for (bool reference : {false, true}) {
    const int pitch = 20;
    std::vector<uint32_t> out(static_cast<size_t>(pitch) * test.n, 0x11111111u);
    std::vector<uint8_t> out8(out.size(), 0x11);
    if (test.n == 8) {
      (reference ? warpBlockReference<8, uint32_t> : warpBlock<8, uint32_t>)(out.data(), test.corners, texture.data(), pitch);
      (reference ? warpBlockReference<8, uint8_t> : warpBlock<8, uint8_t>)(out8.data(), test.corners, texture8.data(), pitch);
    } else {
      (reference ? warpBlockReference<16, uint32_t> : warpBlock<16, uint32_t>)(out.data(), test.corners, texture.data(), pitch);
      (reference ? warpBlockReference<16, uint8_t> : warpBlock<16, uint8_t>)(out8.data(), test.corners, texture8.data(), pitch);
    }
    for (int r = 0; r < test.n; ++r)
      for (int c = 0; c < pitch; ++c) {
        const size_t at = static_cast<size_t>(r) * pitch + c;
        if (c >= test.n) {
          ASSERT_EQ(out[at], 0x11111111u) << "outside the block at " << c << "," << r;
          ASSERT_EQ(out8[at], 0x11);
          continue;
        }
        const int index = test.expected(c, r);
        ASSERT_EQ(out[at], static_cast<uint32_t>(index) | 0xAB000000u) << test.name << " pixel " << c << "," << r;
        ASSERT_EQ(out8[at], texture8[index]) << test.name << " 8-bit pixel " << c << "," << r;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Warpers, ExpanderTable,
    ::testing::Values(
        ExpanderCase{"equal corners", 8, texels(5.5, 7.25, 5.5, 7.25, 5.5, 7.25, 5.5, 7.25),
                     [](int, int) { return 7 * 256 + 5; }},
        ExpanderCase{"copy 8x8", 8, texels(0, 0, 8, 0, 0, 8, 8, 8), [](int c, int r) { return r * 256 + c; }},
        ExpanderCase{"copy 16x16", 16, texels(0, 0, 16, 0, 0, 16, 16, 16), [](int c, int r) { return r * 256 + c; }},
        ExpanderCase{"u wraps alone", 8, texels(250, 0, 258, 0, 250, 8, 258, 8),
                     [](int c, int r) { return r * 256 + (250 + c) % 256; }},
        ExpanderCase{"v wraps alone", 8, texels(3, 254, 3, 254, 3, 262, 3, 262),
                     [](int, int r) { return ((254 + r) % 256) * 256 + 3; }},
        ExpanderCase{"negative steps", 8, texels(8, 8, 0, 8, 8, 0, 0, 0),
                     [](int c, int r) { return (8 - r) * 256 + (8 - c); }},
        ExpanderCase{"below zero", 16, texels(0, 0, -16, 0, 0, -16, -16, -16),
                     [](int c, int r) { return ((256 - r) % 256) * 256 + (256 - c) % 256; }},
        // Quarter texels per pixel: each texel covers 4 pixels of a row.
        ExpanderCase{"fractions", 8, texels(1, 2, 3, 2, 1, 2, 3, 2), [](int c, int) { return 2 * 256 + 1 + c / 4; }}),
    // Each case is named after its row (the default name would print the bytes of the row).
    [](const ::testing::TestParamInfo<ExpanderCase>& info) {
      std::string name;
      for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return std::to_string(info.index) + "_" + name;
    });

TEST(Warpers, RandomCornersMatchTheExactInterpolation) {
  const std::vector<uint32_t> texture = indexTexture();
  for (uint32_t caseNo = 1; caseNo <= 400; ++caseNo) {
    CaseRandom random(caseNo);
    WarpBlock b;
    for (WarpNode* n : {&b.tl, &b.tr, &b.bl, &b.br}) {
      n->u = static_cast<int32_t>(random.next() << 16 ^ random.next());
      n->v = static_cast<int32_t>(random.next() << 16 ^ random.next());
      n->light = static_cast<int32_t>(random.next() << 16 ^ random.next());
    }
    const int n = caseNo % 2 ? 8 : 16;
    // Small spans too: corner differences within a few texels.
    if (caseNo % 3 == 0)
      for (WarpNode* c : {&b.tr, &b.bl, &b.br}) {
        c->u = b.tl.u + static_cast<int32_t>(random.next() % (40 * kTexel)) - 20 * kTexel;
        c->v = b.tl.v + static_cast<int32_t>(random.next() % (40 * kTexel)) - 20 * kTexel;
      }
    for (bool reference : {false, true}) {
      std::vector<uint32_t> out(static_cast<size_t>(n) * n);
      if (n == 8)
        (reference ? warpBlockReference<8, uint32_t> : warpBlock<8, uint32_t>)(out.data(), b, texture.data(), n);
      else
        (reference ? warpBlockReference<16, uint32_t> : warpBlock<16, uint32_t>)(out.data(), b, texture.data(), n);
      for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
          ASSERT_EQ(out[static_cast<size_t>(r) * n + c] & 0xFFFFu, static_cast<uint32_t>(exactTexel(b, n, c, r)))
              << "case " << caseNo << " pixel " << c << "," << r << (reference ? " reference" : "");
    }
    std::vector<uint8_t> fast(static_cast<size_t>(n) * 24, 0x5A), ref(fast);
    if (n == 8) {
      lightBlock<8>(fast.data(), b, 24);
      lightBlockReference<8>(ref.data(), b, 24);
    } else {
      lightBlock<16>(fast.data(), b, 24);
      lightBlockReference<16>(ref.data(), b, 24);
    }
    ASSERT_EQ(fast, ref) << "light case " << caseNo;
  }
}

TEST(Warpers, LightCornersZeroAnd255GiveEighthSteps) {
  WarpBlock b{{0, 0, 0}, {0, 0, 255 * kTexel}, {0, 0, 0}, {0, 0, 255 * kTexel}};
  const std::vector<uint8_t> row = {0, 31, 63, 95, 127, 159, 191, 223};
  for (bool reference : {false, true}) {
    std::vector<uint8_t> out(8 * 9, 0xEE);
    (reference ? lightBlockReference<8> : lightBlock<8>)(out.data(), b, 9);
    for (int r = 0; r < 8; ++r) {
      EXPECT_EQ(std::vector<uint8_t>(out.begin() + r * 9, out.begin() + r * 9 + 8), row) << "row " << r;
      EXPECT_EQ(out[r * 9 + 8], 0xEE);
    }
  }
  // Down the block: left corners 0 and 128 give 16 more per row at 8-pixel blocks.
  WarpBlock down{{0, 0, 0}, {0, 0, 0}, {0, 0, 128 * kTexel}, {0, 0, 128 * kTexel}};
  std::vector<uint8_t> out(64);
  lightBlock<8>(out.data(), down, 8);
  for (int r = 0; r < 8; ++r) EXPECT_EQ(out[r * 8 + 5], 16 * r);
}

namespace {
std::vector<WarpNode> sentinelGrid(const Warper& w) { return std::vector<WarpNode>(w.grid.size(), {0x7E7E7E7E, 0x7E7E7E7E, 0x7E7E7E7E}); }
}  // namespace

TEST(Warpers, GridFollowsTheTargetAndEveryKindFillsIt) {
  ClassicWarper w(640, 480, 8);
  EXPECT_EQ(w.cols, 80);
  EXPECT_EQ(w.rows, 60);
  EXPECT_EQ(w.grid.size(), 4941u);
  ClassicWarper hq(640, 480, 16);
  EXPECT_EQ(hq.cols, 40);
  EXPECT_EQ(hq.rows, 30);
  ClassicWarper large(800, 600, 8);
  EXPECT_EQ(large.grid.size(), 101u * 76u);

  std::vector<std::unique_ptr<Warper>> kinds;
  kinds.push_back(std::make_unique<ClassicWarper>(640, 480, 8));
  kinds.push_back(std::make_unique<StrellWarper>(640, 480, 8));
  kinds.push_back(std::make_unique<TwirlWarper>(640, 480, 8));
  for (int kind = 0; kind < 5; ++kind) kinds.push_back(std::make_unique<FreeWarper>(640, 480, 8, kind));
  for (auto& warper : kinds) {
    warper->grid = sentinelGrid(*warper);
    warper->compute(12.5f);
    int untouched = 0;
    for (const WarpNode& n : warper->grid) untouched += n.u == 0x7E7E7E7E && n.v == 0x7E7E7E7E && n.light == 0x7E7E7E7E;
    EXPECT_EQ(untouched, 0);
  }
  for (int kind : {-1, 5, 99}) {
    FreeWarper free(64, 48, 8, kind);
    free.grid = sentinelGrid(free);
    free.compute(3.0f);
    EXPECT_EQ(free.grid[17].u, 0x7E7E7E7E);
    EXPECT_EQ(free.grid.back().light, 0x7E7E7E7E);
  }
}

TEST(Warpers, OnlyWholeBlocksAreDrawn) {
  // 100 x 20 at 8-pixel blocks: 12 x 2 blocks, 96 columns and 16 rows.
  RotozoomWarper w(100, 20, 8);
  w.compute(0.0f);
  const std::vector<uint32_t> texture = indexTexture();
  for (int rowsHeld : {20, 12}) {
    std::vector<uint32_t> screen(100 * 20, 0x55555555u);
    w.render32(screen.data(), texture.data(), rowsHeld);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 100; ++x) {
        const bool drawn = x < 96 && y < (rowsHeld == 20 ? 16 : 8);
        EXPECT_EQ(screen[y * 100 + x] != 0x55555555u, drawn) << x << "," << y << " rows held " << rowsHeld;
      }
  }
}

TEST(Warpers, RotozoomAtZoom256GivesOneTexelPerBlock) {
  RotozoomWarper w(100, 60);
  EXPECT_EQ(w.cols, 6);
  EXPECT_EQ(w.rows, 3);
  EXPECT_EQ(w.centerX, 50);
  EXPECT_EQ(w.centerY, 30);
  const std::vector<uint32_t> texture = indexTexture();
  const int cx = 50 / 16, cy = 30 / 16;
  for (float zoom : {256.0f, -256.0f}) {
    w.zoom = zoom;
    w.compute(0.0f);
    EXPECT_EQ(w.node(cx, cy).u, 0);
    EXPECT_EQ(w.node(cx, cy).v, 0);
    std::vector<uint32_t> screen(100 * 60);
    w.render32(screen.data(), texture.data(), 60);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 96; ++x) {
        int column = x / 16 - cx, row = y / 16 - cy;
        if (zoom < 0) {  // mirrored: u runs down from -(k - cx), v from -(j - cy)
          column = -column - (x % 16 ? 1 : 0);
          row = -row - (y % 16 ? 1 : 0);
        }
        ASSERT_EQ(screen[y * 100 + x] & 0xFFFFu, static_cast<uint32_t>((row & 255) << 8 | (column & 255)))
            << "zoom " << zoom << " pixel " << x << "," << y;
      }
  }
}

TEST(Warpers, PlanesAndRoseLightBounds) {
  // Straight below the eye and within 0.001 of it: light 0.
  EXPECT_EQ(freeBodies::planes(0.0f, 1.0f, 0.0f).light, 0);
  EXPECT_EQ(freeBodies::planes(1.0e-6f, -1.0f, 1.0e-6f).light, 0);
  // Further away the level is 80000 / distance, at most 255.
  EXPECT_EQ(freeBodies::planes(0.0f, 1.0f, 0.1f).light, 255 * 65536);  // 80000 / 65
  EXPECT_EQ(freeBodies::planes(0.0f, 1.0f, 0.9f).light >> 16, 136);       // 80000 / 585
  // The rose tunnel keeps levels below 32 (the other kinds cut them to 0).
  EXPECT_EQ(freeBodies::lightFromLevel(10.0f, 0.0f), 10 * 65536);
  EXPECT_EQ(freeBodies::lightFromLevel(10.0f, 32.0f), 0);
  EXPECT_EQ(freeBodies::lightFromLevel(-0.5f, 0.0f), 0);
  EXPECT_EQ(freeBodies::lightFromLevel(300.0f, 0.0f), 255 * 65536);
  // A ray nearly along the axis: T = 32 rho / rho^2 is huge, u keeps only low bits (INT_MIN), light 4000 / T.
  const WarpNode along = freeBodies::roseTunnel(1.0e-6f, 1.0e-6f, 1.0f, 0.0f, 5.0f);
  EXPECT_EQ(along.u, INT32_MIN);
  EXPECT_EQ(along.light >> 16, 0);
}

namespace {
// Every kind, with what its computation reads besides the time set to values
// away from the defaults where it has any.
std::vector<std::unique_ptr<Warper>> everyKind(int width, int height, int block) {
  std::vector<std::unique_ptr<Warper>> kinds;
  kinds.push_back(std::make_unique<ClassicWarper>(width, height, block));
  kinds.push_back(std::make_unique<StrellWarper>(width, height, block));
  kinds.push_back(std::make_unique<TwirlWarper>(width, height, block));
  for (int kind = 0; kind < 5; ++kind) {
    auto free = std::make_unique<FreeWarper>(width, height, block, kind);
    if (kind == 2 && width % 2) {  // a spherical tunnel off centre, its frame turned
      free->sphereCenter = {30.0f, -12.5f, 200.0f};
      free->axes = {{{0.8f, 0.6f, 0.0f}, {-0.6f, 0.8f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    }
    if (height % 2) {
      free->offsetU = 0x7FFF1234;
      free->offsetV = -0x00C00001;
    }
    kinds.push_back(std::move(free));
  }
  auto roto = std::make_unique<RotozoomWarper>(width, height, block);
  roto->angle = 0.7f;
  roto->zoom = -311.0f;
  kinds.push_back(std::move(roto));
  return kinds;
}

struct Computed {
  std::vector<WarpNode> grid;
  std::vector<uint64_t> values;  // the bits of the doubles truncated to the nodes, in their order
};

Computed gridOn(Warper& w, PixelPath path, float t) {
  w.grid = sentinelGrid(w);
  std::vector<double> values;
  setPixelPath(path);
  logNodeValues(&values);
  w.compute(t);
  logNodeValues(nullptr);
  resetPixelPathForTests();
  // The two computations visit the nodes in different orders: the values are
  // compared as sorted bits. Every NaN gives the same node (INT_MIN), and
  // which of two NaN operands a sum passes on is the compiler's choice: they
  // count as one value.
  std::vector<uint64_t> bits;
  for (double value : values)
    bits.push_back(std::bit_cast<uint64_t>(std::isnan(value) ? std::numeric_limits<double>::quiet_NaN() : value));
  std::sort(bits.begin(), bits.end());
  return {w.grid, bits};
}

std::string kindOf(const Warper& w) { return typeid(w).name(); }

// The first node where two grids differ, as "k,j", or "" when they are the same bytes.
std::string firstDifference(const Warper& w, const std::vector<WarpNode>& a, const std::vector<WarpNode>& b) {
  if (std::memcmp(a.data(), b.data(), a.size() * sizeof(WarpNode)) == 0) return "";
  for (size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(WarpNode)) != 0)
      return std::to_string(i % (w.cols + 1)) + "," + std::to_string(i / (w.cols + 1));
  return "?";
}
}  // namespace

// The tabled grids against the plain per-node computation: the same bytes at
// every node, and the same doubles truncated to them, on every fast path, for
// every kind, block size, odd and even screen size and a spread of times
// (large ones give nodes out of the int range); the blocks drawn from either
// grid are then the same pixels.
TEST(Warpers, TabledGridsEqualThePlainComputationNodeForNode) {
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{640, 480}, {97, 61}, {643, 479}, {33, 17}, {5, 3}, {1921, 1081}};
  const float times[] = {0.0f, 0.37f, 12.5f, -3.25f, 1000.75f, 30000.5f};
  const std::vector<uint32_t> texture = indexTexture();
  std::vector<uint8_t> texture8(65536);
  for (size_t i = 0; i < texture8.size(); ++i) texture8[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  for (const Size size : sizes)
    for (int block : {4, 8, 16}) {
      if (size.width > 1000 && block == 4) continue;
      for (auto& warper : everyKind(size.width, size.height, block))
        for (float t : times) {
          const Computed plainRun = gridOn(*warper, PixelPath::Reference, t);
          const std::vector<WarpNode>& plain = plainRun.grid;
          for (PixelPath path : {PixelPath::Fast, PixelPath::Avx2, PixelPath::Sse2}) {
            const Computed tabled = gridOn(*warper, path, t);
            ASSERT_EQ(firstDifference(*warper, plain, tabled.grid), "")
                << kindOf(*warper) << " " << size.width << "x" << size.height << " block " << block << " t=" << t
                << " path " << static_cast<int>(path);
            ASSERT_EQ(tabled.values.size(), plainRun.values.size()) << kindOf(*warper);
            ASSERT_TRUE(tabled.values == plainRun.values)
                << "the doubles behind the nodes differ: " << kindOf(*warper) << " " << size.width << "x"
                << size.height << " block " << block << " t=" << t;
          }
          if (block == 4 || t != times[2]) continue;
          // The pictures of both grids, drawn the same way.
          const size_t pixels = static_cast<size_t>(size.width) * size.height;
          std::vector<uint32_t> picture(pixels), plainPicture(pixels);
          std::vector<uint8_t> picture8(pixels), plainPicture8(pixels), light(pixels), plainLight(pixels);
          warper->render32(picture.data(), texture.data(), size.height);
          warper->render8(picture8.data(), texture8.data(), size.height);
          warper->renderLight(light.data(), size.height);
          warper->grid = plain;
          warper->render32(plainPicture.data(), texture.data(), size.height);
          warper->render8(plainPicture8.data(), texture8.data(), size.height);
          warper->renderLight(plainLight.data(), size.height);
          ASSERT_EQ(picture, plainPicture) << kindOf(*warper) << " " << size.width << "x" << size.height;
          ASSERT_EQ(picture8, plainPicture8) << kindOf(*warper);
          ASSERT_EQ(light, plainLight) << kindOf(*warper);
        }
    }
}

TEST(Warpers, ComputeReferenceIsThePlainPath) {
  for (auto& warper : everyKind(97, 61, 8)) {
    const std::vector<WarpNode> plain = gridOn(*warper, PixelPath::Reference, 7.25f).grid;
    warper->grid = sentinelGrid(*warper);
    warper->computeReference(7.25f);
    EXPECT_EQ(firstDifference(*warper, plain, warper->grid), "") << kindOf(*warper);
  }
}

TEST(Warpers, ComputingAGridAllocatesNothing) {
  for (auto& warper : everyKind(643, 479, 8)) {
    const long before = heapAllocations().load();
    for (float t : {0.5f, 1.5f, 2.5f}) warper->compute(t);
    EXPECT_EQ(heapAllocations().load() - before, 0) << kindOf(*warper);
  }
}
