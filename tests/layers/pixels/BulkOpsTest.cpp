/*
 * Holds the bulk byte and pixel operations to hand-computed results and to the reference path. The
 * comparing tests start from equal buffers, select a path with setPixelPath(), run the operation
 * and compare whole buffers, so a stray write beside the run fails too. The selected path outlives
 * the call, so it has to be set before the operation it is meant for. Random data is seeded with
 * the case number, which is enough to repeat a failing case.
 */
#include "layers/pixels/BulkOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "layers/pixels/PixelPath.h"
#include "layers/PixelTestSupport.h"

namespace {
class BulkOps : public ::testing::Test {
 protected:
  // Without this the last path a test picked would carry over into the tests that run after it.
  void TearDown() override { resetPixelPathForTests(); }
};

// Both buffers are larger than the n bytes worked on: the run starts at its offset and 8 spare
// bytes follow it. The operations write to dst, so dst is the result to compare.
struct BulkJob {
  std::vector<uint8_t> dst, src;
  size_t n = 0, dstOffset = 0, srcOffset = 0;
  uint32_t value = 0;
};

BulkJob makeJob(uint32_t caseNo) {
  CaseRandom random(caseNo);
  BulkJob job;
  // Every fifth case may be up to 4999 bytes long, the others stay below 300; zero is a possible
  // length.
  job.n = static_cast<size_t>(random.below(caseNo % 5 == 0 ? 5000 : 300));
  // Steps of 4 suit the cast to uint32_t* in the fillSpan entry. The source is read as bytes and
  // may start anywhere.
  job.dstOffset = 4 * static_cast<size_t>(random.below(8));  // pixel alignments
  job.srcOffset = static_cast<size_t>(random.below(16));     // any byte alignment
  job.dst = random.bytes(job.n + job.dstOffset + 8);
  job.src = random.bytes(job.n + job.srcOffset + 8);
  job.value = random.pixel();
  return job;
}

struct NamedBulk {
  const char* name;
  std::function<void(BulkJob&)> run;
};
}  // namespace

TEST_F(BulkOps, FastPathMatchesReference) {
  // n counts bytes, so fillSpan gets n / 4 pixels, and up to 3 bytes at the end of its run must
  // stay as they were.
  const NamedBulk ops[] = {
      {"fillSpan",
       [](BulkJob& j) {
         fillSpan(reinterpret_cast<uint32_t*>(j.dst.data() + j.dstOffset), j.value, static_cast<int>(j.n / 4));
       }},
      {"copyBytes", [](BulkJob& j) { copyBytes(j.dst.data() + j.dstOffset, j.src.data() + j.srcOffset, j.n); }},
      {"addBytesSaturated",
       [](BulkJob& j) { addBytesSaturated(j.dst.data() + j.dstOffset, j.src.data() + j.srcOffset, j.n); }},
      {"subtractBytesSaturated",
       [](BulkJob& j) { subtractBytesSaturated(j.dst.data() + j.dstOffset, j.src.data() + j.srcOffset, j.n); }},
  };
  for (const NamedBulk& op : ops) {
    for (uint32_t caseNo = 1; caseNo <= 300; ++caseNo) {
      BulkJob reference = makeJob(caseNo);
      setPixelPath(PixelPath::Reference);
      op.run(reference);
      for (PixelPath path : {PixelPath::Fast, PixelPath::Sse2}) {
        // Built again from the seed, because a run overwrites its job's dst.
        BulkJob fast = makeJob(caseNo);
        setPixelPath(path);
        op.run(fast);
        ASSERT_EQ(fast.dst, reference.dst) << op.name << " case " << caseNo << " path " << static_cast<int>(path);
      }
    }
  }
}

// Long fills on every path, at every pixel offset within 32 bytes, odd and
// even lengths from the string-store threshold (512 pixels) up to a frame;
// the pixels around the run stay as they were.
TEST_F(BulkOps, LongFillsMatchReferenceOnEveryPath) {
  for (uint32_t caseNo = 1; caseNo <= 120; ++caseNo) {
    CaseRandom random(caseNo);
    // Offsets 1 to 8 cover the eight pixel positions of a 32-byte block and leave at least one
    // pixel before the run to check.
    const int offset = static_cast<int>(caseNo % 8) + 1;
    const int lengths[] = {511, 512, 513, 519, 520, 551, 1000, 4099, 256003};
    const int count = caseNo % 10 == 0 ? random.below(300000) : lengths[caseNo % 9] + random.below(40);
    const uint32_t value = random.pixel();
    // With the largest offset of 8, the 16 extra pixels still leave 8 behind the run.
    const std::vector<uint32_t> before = random.pixels(static_cast<size_t>(count) + 16);
    std::vector<uint32_t> reference = before;
    setPixelPath(PixelPath::Reference);
    fillSpan(reference.data() + offset, value, count);
    for (PixelPath path : {PixelPath::Fast, PixelPath::Avx2, PixelPath::Sse2}) {
      std::vector<uint32_t> fast = before;
      setPixelPath(path);
      fillSpan(fast.data() + offset, value, count);
      ASSERT_EQ(fast, reference) << "case " << caseNo << " path " << static_cast<int>(path);
    }
  }
}

TEST_F(BulkOps, CountsAreExact) {
  for (PixelPath path : {PixelPath::Fast, PixelPath::Sse2, PixelPath::Reference}) {
    setPixelPath(path);
    // 13 is no multiple of 2, 4 or 8, so a fill in blocks has to finish with a partial one and
    // keep off the last three pixels.
    std::vector<uint32_t> pixels(16, 0xDEADBEEF);
    fillSpan(pixels.data(), 0x01020304, 13);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pixels[i], i < 13 ? 0x01020304u : 0xDEADBEEFu) << i;
    // A count of zero must leave even the first pixel alone.
    fillSpan(pixels.data(), 0, 0);
    EXPECT_EQ(pixels[0], 0x01020304u);

    std::vector<uint8_t> from(101), to(101, 0xEE);
    for (int i = 0; i < 101; ++i) from[i] = static_cast<uint8_t>(i + 1);
    copyBytes(to.data(), from.data(), 100);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(to[i], i + 1) << i;
    EXPECT_EQ(to[100], 0xEE);
  }
}

TEST_F(BulkOps, SaturatingBytes) {
  for (PixelPath path : {PixelPath::Fast, PixelPath::Sse2, PixelPath::Reference}) {
    setPixelPath(path);
    // 300 bytes are 18 blocks of 16 and 12 more, so a 16-byte loop and its tail are both compared.
    std::vector<uint8_t> dst(300), src(300);
    for (int i = 0; i < 300; ++i) {
      dst[i] = static_cast<uint8_t>(i % 2 ? 0xF0 : 0x10);
      src[i] = 0x20;
    }
    std::vector<uint8_t> sum = dst, difference = dst;
    addBytesSaturated(sum.data(), src.data(), 300);
    subtractBytesSaturated(difference.data(), src.data(), 300);
    for (int i = 0; i < 300; ++i) {
      // F0 + 20 would be 110 and clamps to FF, while 10 + 20 = 30 fits. In the subtraction 10 - 20
      // clamps to 00 and F0 - 20 = D0 fits.
      EXPECT_EQ(sum[i], i % 2 ? 0xFF : 0x30) << i;
      EXPECT_EQ(difference[i], i % 2 ? 0xD0 : 0x00) << i;
    }
  }
}

TEST_F(BulkOps, Downsamplers) {
  const uint8_t bytes[] = {255, 255, 255, 254};
  uint8_t byteOut = 0;
  downsample8(&byteOut, bytes, 2, 2);
  // The mean is 1019 / 4 = 254.75, and the fraction is dropped.
  EXPECT_EQ(byteOut, 254);

  const uint32_t threes[] = {0xFF030303, 0xFF030303, 0xFF030303, 0xFF030303};
  uint32_t out = 0xFFFFFFFF;
  downsample32(&out, threes, 2, 2);
  // The mean of four 3s is 3, yet the result is 0: each channel loses its two low bits before the
  // sum, and 3 >> 2 is 0. Starting out at FFFFFFFF shows that the alpha is cleared as well.
  EXPECT_EQ(out, 0u);

  // 4 x 2 source: two output pixels from the blocks at columns 0-1 and 2-3.
  const uint32_t wide[] = {0x00040404, 0x00080808, 0x00FCFCFC, 0x00FCFCFC,
                           0x000C0C0C, 0x00101010, 0x00FCFCFC, 0x00F8F8F8};
  uint32_t pair[2] = {};
  downsample32(pair, wide, 4, 2);
  // 4 + 8 + 12 + 16 = 40, and 40 / 4 = 10, or 0A. The second block gives (3 * 252 + 248) / 4 =
  // 251, or FB.
  EXPECT_EQ(pair[0], 0x000A0A0Au);
  EXPECT_EQ(pair[1], 0x00FBFBFBu);
}

TEST_F(BulkOps, CopyBytesFpuCopiesEveryByte) {
  for (size_t n : {size_t{1}, size_t{16}, size_t{17}, size_t{100}}) {
    std::vector<uint8_t> src(n), dst(n + 1, 0xEE);
    // The odd factor 7 makes these bytes distinct for up to 256 positions, so a byte copied to the
    // wrong place is noticed.
    for (size_t i = 0; i < n; ++i) src[i] = static_cast<uint8_t>(i * 7 + 1);
    copyBytesFpu(dst.data(), src.data(), n);
    EXPECT_TRUE(std::equal(src.begin(), src.end(), dst.begin())) << n;
    EXPECT_EQ(dst[n], 0xEE) << n;
  }
}

TEST_F(BulkOps, EnlargeDoublesWithAveragesOfRowsTwoApart) {
  // Source pixel (row r, column c): grey 16r + 4c with alpha FF, rows 3 pixels apart.
  std::vector<uint32_t> src(12);
  // Two source rows are doubled, but four are needed: the last output row averages rows 1 and 3.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) src[r * 3 + c] = 0xFF000000u | static_cast<uint32_t>(16 * r + 4 * c) * 0x010101u;
  // rows 20: four output rows of five pixels (an odd count), destination rows 6 apart.
  std::vector<uint32_t> dst(24, 0xEEEEEEEE);
  enlarge2x32(dst.data(), src.data(), 6, 3, 5, 20);
  auto grey = [](uint32_t v) { return v * 0x010101u; };
  const uint32_t copy = 0xFF000000u;  // the even columns of even rows are source pixels, alpha and all
  // In output row 1, column 0 is the mean of source rows 0 and 2, (0 + 32) / 2 = 16, and column 1
  // equals the mean of four neighbours, (0 + 4 + 16 + 20) / 4 = 10. Averages come out with alpha
  // 0. The sixth column lies between the rows and stays unwritten.
  const std::vector<uint32_t> expected = {
      copy | grey(0),  grey(2),  copy | grey(4),  grey(6),  copy | grey(8),  0xEEEEEEEE,
      grey(16),        grey(10), grey(20),        grey(14), grey(24),        0xEEEEEEEE,
      copy | grey(16), grey(18), copy | grey(20), grey(22), copy | grey(24), 0xEEEEEEEE,
      grey(32),        grey(26), grey(36),        grey(30), grey(40),        0xEEEEEEEE,
  };
  EXPECT_EQ(dst, expected);

  // The averages drop the low bit of each channel first; 16 rows or no columns draw nothing.
  const uint32_t odd[] = {0x00010101, 0x00010101, 0, 0, 0, 0};
  uint32_t pair[2] = {};
  enlarge2x32(pair, odd, 2, 2, 2, 17);
  EXPECT_EQ(pair[1], 0u);
  std::vector<uint32_t> untouched(24, 0xEEEEEEEE);
  enlarge2x32(untouched.data(), src.data(), 6, 3, 5, 16);
  enlarge2x32(untouched.data(), src.data(), 6, 3, 0, 20);
  EXPECT_EQ(untouched, std::vector<uint32_t>(24, 0xEEEEEEEE));
}

// The saturating add and subtract of a buffer onto itself, shifted either
// way: byte by byte in order, as the reference goes.
TEST_F(BulkOps, SaturatingBytesOntoTheirOwnSourceGoInOrder) {
  for (uint32_t caseNo = 1; caseNo <= 300; ++caseNo) {
    CaseRandom random(caseNo);
    const size_t n = static_cast<size_t>(random.below(caseNo % 5 == 0 ? 3000 : 200));
    const int shifts[] = {4, 8, 1, 16, 64, -4, -16, 0, static_cast<int>(n) - 4};
    const int shift = shifts[random.below(9)];
    // A negative shift puts the destination before the source, so the source starts that far in
    // and src + shift is still inside the buffer.
    const size_t margin = static_cast<size_t>(std::max(0, -shift));
    const std::vector<uint8_t> buffer = random.bytes(n + margin + static_cast<size_t>(std::max(0, shift)) + 8);
    for (bool add : {true, false}) {
      // With a shift of 1, a byte just written is the next one read: adding over 1, 2, 3 with n =
      // 2 gives 1, 3, 6, where loading the source in one block would give 1, 3, 5.
      auto run = [&](PixelPath path) {
        std::vector<uint8_t> b = buffer;
        setPixelPath(path);
        uint8_t* src = b.data() + margin;
        if (add) addBytesSaturated(src + shift, src, n);
        else subtractBytesSaturated(src + shift, src, n);
        return b;
      };
      const std::vector<uint8_t> reference = run(PixelPath::Reference);
      for (PixelPath path : {PixelPath::Fast, PixelPath::Sse2})
        ASSERT_EQ(run(path), reference) << "add " << add << " case " << caseNo << " shift " << shift;
    }
  }
}

// A copy onto its own buffer, shifted either way by a pixel, a byte or most of
// the run, short and long runs with odd tails: the destination ends holding
// the source's bytes as they were before, on every path.
TEST_F(BulkOps, CopyBytesOntoItsOwnSourceMovesTheBytesAsTheyWere) {
  for (uint32_t caseNo = 1; caseNo <= 200; ++caseNo) {
    CaseRandom random(caseNo);
    const size_t lengths[] = {1, 3, 4, 15, 33, 257, 1283, 4099};
    const size_t n = caseNo % 4 == 0 ? static_cast<size_t>(random.below(5000)) + 1 : lengths[caseNo % 8];
    // At a shift of n - 1 either way, source and destination share a single byte.
    const int far = static_cast<int>(n) - 1;
    const int shifts[] = {1, 4, 3, 16, 64, far, -1, -4, -7, -64, -far, 0};
    const int shift = shifts[caseNo % 12];
    // At most one of the two is above zero: a shift of -7 gives from 7 and to 0.
    const size_t from = static_cast<size_t>(std::max(0, -shift)), to = static_cast<size_t>(std::max(0, shift));
    const std::vector<uint8_t> before = random.bytes(n + from + to + 8);
    std::vector<uint8_t> expected = before;
    // Reads from before, not from expected, so bytes already moved cannot feed later ones. As this
    // result uses no path, the reference path is tested here too.
    for (size_t i = 0; i < n; ++i) expected[to + i] = before[from + i];
    for (PixelPath path : {PixelPath::Reference, PixelPath::Fast, PixelPath::Sse2}) {
      std::vector<uint8_t> b = before;
      setPixelPath(path);
      copyBytes(b.data() + to, b.data() + from, n);
      ASSERT_EQ(b, expected) << "case " << caseNo << " n " << n << " shift " << shift << " path "
                             << static_cast<int>(path);
    }
  }
}
