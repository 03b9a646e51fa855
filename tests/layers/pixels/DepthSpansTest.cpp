// The fog and alpha-map loops over depth words: the hand-worked words, and
// the fast paths held equal to the references on random runs.
#include "layers/pixels/DepthSpans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "layers/PixelTestSupport.h"
#include "layers/pixels/PixelPath.h"

namespace {
class DepthSpans : public ::testing::Test {
 protected:
  void TearDown() override { resetPixelPathForTests(); }
};

constexpr PixelPath kAllPaths[] = {PixelPath::Reference, PixelPath::Fast, PixelPath::Avx2, PixelPath::Sse2};

// Depth words that hit the rules' edges: kept, each fog level, near bits, tags.
uint32_t depthWord(CaseRandom& random) {
  const uint32_t tag = static_cast<uint32_t>(random.below(128)) << 24;
  switch (random.below(6)) {
    case 0: return tag;
    case 1: return tag | (static_cast<uint32_t>(random.below(32)) << 11) | static_cast<uint32_t>(random.below(2048));
    case 2: return tag | 0x00010000u << random.below(8);
    case 3: return tag | static_cast<uint32_t>(random.below(1 << 20));
    default: return random.next();
  }
}

// Runs with long stretches of one depth, as a frame's background gives.
std::vector<uint32_t> depthRun(CaseRandom& random, size_t n) {
  std::vector<uint32_t> depth(n);
  uint32_t word = depthWord(random);
  for (uint32_t& z : depth) {
    if (random.below(6) == 0) word = depthWord(random);
    z = random.below(4) == 0 ? depthWord(random) : word;
  }
  return depth;
}

// The fog of `depth` over `start` on the fast paths equals the reference,
// for fogs of every channel value whose channels and alpha byte differ.
void expectEveryFogMatchesTheReference(const std::vector<uint32_t>& depth, const std::vector<uint32_t>& start) {
  for (uint32_t f = 0; f < 256; ++f) {
    const uint32_t fog = (f * 7 & 0xFF) << 24 | (f ^ 0x55) << 16 | (255 - f) << 8 | f;
    auto fogged = [&](PixelPath path) {
      setPixelPath(path);
      std::vector<uint32_t> pixels = start;
      fogSpan(pixels.data(), depth.data(), static_cast<int>(pixels.size()), fog);
      return pixels;
    };
    const std::vector<uint32_t> reference = fogged(PixelPath::Reference);
    for (PixelPath path : {PixelPath::Fast, PixelPath::Avx2}) ASSERT_EQ(fogged(path), reference) << "fog " << fog;
  }
}
}  // namespace

TEST_F(DepthSpans, FogFollowsTheDepthBits) {
  const uint32_t fog = 0x00FF0080u;  // red 255, green 0, blue 128
  struct Case {
    uint32_t depth, pixel, expected;
  } cases[] = {
      {0, 0x00123456u, fog},                        // nothing drawn: the fog colour
      {0x05000000u, 0xFF123456u, fog},              // tag 5, depth bits 0: level 32 copies
      {0x0000F800u, 0x00000000u, 0x00070004u},      // j = 31: d - h5(d) + h5(s), 1/32 of the way
      {0x0000F800u, 0x00FFFFFFu, 0x00FFF8FCu},      // from white: 248 + 7, 248 + 0, 248 + 4
      {0x00010000u, 0x00123456u, 0x00123456u},      // bit 16 set: kept
      {0x7F800000u, 0x00123456u, 0x00123456u},      // bit 23 set: kept
      {0x00008000u, 0x00000000u, 0x007F0040u},      // j = 16: level 16, the halfway average
  };
  for (PixelPath path : kAllPaths) {
    setPixelPath(path);
    for (const Case& c : cases) {
      uint32_t pixel = c.pixel;
      fogSpan(&pixel, &c.depth, 1, fog);
      EXPECT_EQ(pixel, c.expected) << std::hex << c.depth << " path " << static_cast<int>(path);
    }
  }
}

TEST_F(DepthSpans, AlphamapTakesBits12To19OrFullNear) {
  const std::vector<uint32_t> depth = {1048576, 1044480, 4096, 4095, 0x7F000000u + 8192, 0x00F00000u, 0x000FF000u};
  const std::vector<uint8_t> expected = {255, 255, 1, 0, 2, 255, 255};
  for (PixelPath path : kAllPaths) {
    setPixelPath(path);
    for (size_t count = 1; count <= depth.size(); ++count) {  // odd counts convert their last byte alone
      std::vector<uint8_t> alphas(depth.size(), 77);
      zbufferToAlphamapSpan(alphas.data(), depth.data(), static_cast<int>(count));
      for (size_t i = 0; i < depth.size(); ++i) EXPECT_EQ(alphas[i], i < count ? expected[i] : 77) << count << " " << i;
    }
  }
}

TEST_F(DepthSpans, FastPathsMatchTheReferences) {
  for (uint32_t caseNo = 1; caseNo <= 400; ++caseNo) {
    CaseRandom random(caseNo);
    const size_t n = static_cast<size_t>(random.below(90));
    const std::vector<uint32_t> depth = depthRun(random, n);
    const std::vector<uint32_t> start = random.pixels(n);
    const uint32_t fog = random.pixel();
    auto fogged = [&](PixelPath path) {
      setPixelPath(path);
      std::vector<uint32_t> pixels = start;
      fogSpan(pixels.data(), depth.data(), static_cast<int>(n), fog);
      return pixels;
    };
    auto alphamap = [&](PixelPath path) {
      setPixelPath(path);
      std::vector<uint8_t> alphas(n + 1, 9);
      zbufferToAlphamapSpan(alphas.data(), depth.data(), static_cast<int>(n));
      return alphas;
    };
    const std::vector<uint32_t> fogReference = fogged(PixelPath::Reference);
    const std::vector<uint8_t> alphaReference = alphamap(PixelPath::Reference);
    for (PixelPath path : {PixelPath::Fast, PixelPath::Avx2, PixelPath::Sse2}) {
      ASSERT_EQ(fogged(path), fogReference) << "case " << caseNo;
      ASSERT_EQ(alphamap(path), alphaReference) << "case " << caseNo;
    }
  }
}

// Every level takes (fog, fog) to fog exactly when each colour channel of the
// fog is a multiple of 8 and its alpha byte is 0: each channel value alone in
// every channel (and in the alpha byte), then every mix of the multiples of 8.
TEST_F(DepthSpans, FogLeavesItsColourForMultiplesOfEightWithoutAlpha) {
  for (uint32_t value = 0; value < 256; ++value) {
    for (int shift : {0, 8, 16}) EXPECT_EQ(fogLeavesItsColour(value << shift), value % 8 == 0) << value << " " << shift;
    EXPECT_EQ(fogLeavesItsColour(value << 24), value == 0) << value;
  }
  for (uint32_t red = 0; red < 256; red += 8)
    for (uint32_t green = 0; green < 256; green += 8)
      for (uint32_t blue = 0; blue < 256; blue += 8)
        ASSERT_TRUE(fogLeavesItsColour(red << 16 | green << 8 | blue)) << red << " " << green << " " << blue;
  // A pixel of such a fog's colour stays at every level and every depth rule.
  const uint32_t fog = 0x00101838u;  // the sample's fog: 16, 24, 56
  std::vector<uint32_t> depth;
  for (uint32_t j = 0; j < 32; ++j) depth.push_back(j << 11 | 0x03000000u);
  depth.push_back(0x00010000u);
  depth.push_back(0);
  for (PixelPath path : kAllPaths) {
    setPixelPath(path);
    std::vector<uint32_t> pixels(depth.size(), fog);
    fogSpan(pixels.data(), depth.data(), static_cast<int>(depth.size()), fog);
    EXPECT_EQ(pixels, std::vector<uint32_t>(depth.size(), fog)) << static_cast<int>(path);
  }
}

// Frames of fog-coloured ground with surfaces over it, as a scene drawn on a
// ground of the fog's colour gives: stretches of the fog's colour (with its
// depth words anything), stretches of other pixels, lone fog-coloured pixels
// among them; fogs that leave their colour and fogs that do not.
TEST_F(DepthSpans, FogOverItsOwnColourMatchesTheReference) {
  for (uint32_t caseNo = 1; caseNo <= 400; ++caseNo) {
    CaseRandom random(caseNo);
    const size_t n = static_cast<size_t>(random.below(300));
    const std::vector<uint32_t> depth = depthRun(random, n);
    const uint32_t fog = random.below(4) == 0 ? random.pixel() : random.next() & 0x00F8F8F8u;
    std::vector<uint32_t> start(n);
    for (size_t i = 0; i < n;) {
      const bool ground = random.below(2) == 0;
      const size_t length = std::min(n - i, static_cast<size_t>(1 + random.below(random.below(3) == 0 ? 6 : 40)));
      for (size_t k = 0; k < length; ++k, ++i)
        start[i] = ground || random.below(10) == 0 ? fog : random.pixel();
    }
    auto fogged = [&](PixelPath path) {
      setPixelPath(path);
      std::vector<uint32_t> pixels = start;
      fogSpan(pixels.data(), depth.data(), static_cast<int>(n), fog);
      return pixels;
    };
    const std::vector<uint32_t> reference = fogged(PixelPath::Reference);
    for (PixelPath path : {PixelPath::Fast, PixelPath::Avx2, PixelPath::Sse2})
      ASSERT_EQ(fogged(path), reference) << "case " << caseNo;
  }
}

// Every fog level over every channel value of the pixel, against fogs of
// every channel value: the channels and alpha bytes of fog and pixel differ
// from one another, so a carry or borrow between channels would show.
TEST_F(DepthSpans, FogMatchesTheReferenceAtEveryLevelAndChannelValue) {
  std::vector<uint32_t> depth, start;
  for (uint32_t p = 0; p < 256; ++p)
    for (uint32_t j = 0; j < 32; ++j) {
      depth.push_back(0x07000000u | j << 11 | p);
      start.push_back((p * 3 & 0xFF) << 24 | (255 - p) << 16 | (p ^ 0xAA) << 8 | p);
    }
  expectEveryFogMatchesTheReference(depth, start);
}

// Stretches of one fog level, as a surface or the background gives: every
// level over every channel value of the pixel, some pixels among them kept
// by their near bits, against fogs of every channel value, alpha bytes
// included.
TEST_F(DepthSpans, FogOfOneLevelAStretchMatchesTheReferenceAtEveryChannelValue) {
  std::vector<uint32_t> depth, start;
  for (uint32_t j = 0; j < 32; ++j)
    for (uint32_t p = 0; p < 256; ++p) {
      const uint32_t kept = p % 7 == 3 ? 0x00010000u << (p % 8) : 0;
      depth.push_back((p & 0x7F) << 24 | kept | j << 11 | (p * 37 & 2047));
      start.push_back((p * 5 & 0xFF) << 24 | (p ^ 0x3C) << 16 | (255 - p) << 8 | p);
    }
  expectEveryFogMatchesTheReference(depth, start);
}
