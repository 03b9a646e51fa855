// The box sums over rows and columns: hand-computed windows, the ends left
// unwritten, hostile radii, and the running sums held equal to the plain
// window sums on random pictures.
#include "layers/pixels/BoxSums.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "layers/PixelTestSupport.h"
#include "layers/pixels/PixelPath.h"

namespace {
class BoxSums : public ::testing::Test {
 protected:
  void TearDown() override { resetPixelPathForTests(); }
};

constexpr PixelPath kEveryPath[] = {PixelPath::Reference, PixelPath::Sse2, PixelPath::Fast};
constexpr uint32_t kUnwritten = 0xEEEEEEEE;

// table[s] = s / divisor, for every sum a radius r reaches.
std::vector<uint8_t> dividingTable(int r, int divisor) {
  std::vector<uint8_t> table(510 * static_cast<size_t>(r) + 1);
  for (size_t s = 0; s < table.size(); ++s) table[s] = static_cast<uint8_t>(s / divisor);
  return table;
}

// Blue 10, 20, .. 70 along the pass, green 255, red 0, alpha FF.
std::vector<uint32_t> rampPixels() {
  std::vector<uint32_t> pixels;
  for (uint32_t blue = 10; blue <= 70; blue += 10) pixels.push_back(0xFF00FF00u | blue);
  return pixels;
}
}  // namespace

TEST_F(BoxSums, RowsAndColumnsOfPixelsSumTheWindowAfterEachPosition) {
  const std::vector<uint8_t> quarter = dividingTable(2, 4);
  const std::vector<uint32_t> ramp = rampPixels();
  // Radius 2 over 7 pixels (an odd count): outputs 2..4, from the windows 1..4, 2..5, 3..6.
  const std::vector<uint32_t> expected = {kUnwritten, kUnwritten, 0x0000FF23, 0x0000FF2D, 0x0000FF37,
                                          kUnwritten, kUnwritten};
  for (PixelPath path : kEveryPath) {
    setPixelPath(path);
    std::vector<uint32_t> row(7, kUnwritten);
    boxSumRows32(row.data(), ramp.data(), 7, 1, 2, quarter.data());
    EXPECT_EQ(row, expected);
    // The same ramp down the first of two columns; the second holds white, which sums to 1020 / 4 = 255.
    std::vector<uint32_t> columns(14, 0x00FFFFFF), out(14, kUnwritten);
    for (int y = 0; y < 7; ++y) columns[2 * y] = ramp[y];
    boxSumColumns32(out.data(), columns.data(), 2, 7, 2, quarter.data());
    for (int y = 0; y < 7; ++y) {
      EXPECT_EQ(out[2 * y], expected[y]) << "row " << y;
      EXPECT_EQ(out[2 * y + 1], y >= 2 && y <= 4 ? 0x00FFFFFFu : kUnwritten) << "row " << y;
    }
  }
}

TEST_F(BoxSums, ByteTwinsSumTwoRBytes) {
  const std::vector<uint8_t> half = dividingTable(1, 2);
  const std::vector<uint8_t> bytes = {0, 255, 255, 1, 2};
  for (PixelPath path : kEveryPath) {
    setPixelPath(path);
    std::vector<uint8_t> row(5, 0xEE);
    boxSumRows8(row.data(), bytes.data(), 5, 1, 1, half.data());
    EXPECT_EQ(row, (std::vector<uint8_t>{0xEE, 255, 128, 1, 0xEE}));
    std::vector<uint8_t> column(5, 0xEE);
    boxSumColumns8(column.data(), bytes.data(), 1, 5, 1, half.data());
    EXPECT_EQ(column, row);
  }
}

TEST_F(BoxSums, HostileRadiiAndSizesWriteNothing) {
  const std::vector<uint8_t> table = dividingTable(3, 6);
  const std::vector<uint32_t> source(16, 0x00FFFFFF);
  struct Case {
    int width, height, r;
  };
  // A radius above half the pass, of 0 or below, an empty picture.
  const Case cases[] = {{4, 4, 2}, {4, 4, 3}, {4, 4, 0}, {4, 4, -1}, {0, 4, 1}, {4, 0, 1}, {-4, 4, 1}};
  for (PixelPath path : kEveryPath) {
    setPixelPath(path);
    for (const Case& c : cases) {
      std::vector<uint32_t> out(16, kUnwritten);
      boxSumRows32(out.data(), source.data(), c.width, c.height, c.r, table.data());
      boxSumColumns32(out.data(), source.data(), c.width, c.height, c.r, table.data());
      EXPECT_EQ(out, std::vector<uint32_t>(16, kUnwritten)) << c.width << " x " << c.height << " r " << c.r;
    }
  }
}

TEST_F(BoxSums, RunningSumsMatchThePlainWindows) {
  for (uint32_t caseNo = 1; caseNo <= 300; ++caseNo) {
    CaseRandom random(caseNo);
    // Every tenth case: the widest window the 16-bit lanes hold, over white.
    const bool widest = caseNo % 10 == 0;
    const int r = widest ? 128 : random.below(20);
    const int w = widest ? 257 + random.below(9) : 1 + random.below(45);
    const int h = widest ? 257 + random.below(3) : 1 + random.below(30);
    const size_t n = static_cast<size_t>(w) * h;
    const std::vector<uint32_t> pixels = widest ? std::vector<uint32_t>(n, 0xFFFFFFFFu) : random.pixels(n);
    const std::vector<uint8_t> bytes = widest ? std::vector<uint8_t>(n, 0xFF) : random.bytes(n);
    const std::vector<uint8_t> table = random.bytes(510 * static_cast<size_t>(r) + 1);
    const std::vector<uint32_t> start = random.pixels(n);
    const std::vector<uint8_t> startBytes = random.bytes(n);
    auto run = [&](PixelPath path) {
      setPixelPath(path);
      std::vector<uint32_t> rows = start, columns = start;
      std::vector<uint8_t> rows8 = startBytes, columns8 = startBytes;
      boxSumRows32(rows.data(), pixels.data(), w, h, r, table.data());
      boxSumColumns32(columns.data(), pixels.data(), w, h, r, table.data());
      boxSumRows8(rows8.data(), bytes.data(), w, h, r, table.data());
      boxSumColumns8(columns8.data(), bytes.data(), w, h, r, table.data());
      return std::tuple{rows, columns, rows8, columns8};
    };
    const auto reference = run(PixelPath::Reference);
    for (PixelPath path : {PixelPath::Sse2, PixelPath::Fast}) ASSERT_TRUE(run(path) == reference) << "case " << caseNo;
  }
}
