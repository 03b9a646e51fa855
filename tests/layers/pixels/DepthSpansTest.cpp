// The fog and alpha-map loops over depth words: the hand-worked words, and
// the fast paths held equal to the references on random runs.
#include "layers/pixels/DepthSpans.h"

#include <gtest/gtest.h>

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
