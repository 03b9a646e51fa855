// The captured frames' PNG encoder: every file decodes, through libpng, to
// exactly the pixels it was given, which are those the plain libpng writer's
// file decodes to; the same pixels give the same bytes from any encoder; the
// deflate streams inflate, through zlib, to exactly their input.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/PngEncoder.h"
#include "platform/PngWriter.h"
#include "platform/RowDeflate.h"

namespace {
// The pixels (0x00RRGGBB) a PNG file decodes to through libpng; empty when it does not.
std::vector<uint32_t> decodedPixels(const uint8_t* file, size_t bytes, int width, int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file, bytes)) return {};
  if (static_cast<int>(image.width) != width || static_cast<int>(image.height) != height) {
    png_image_free(&image);
    return {};
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<uint32_t>(rgb[3 * i]) << 16 | static_cast<uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  return pixels;
}

struct Frame {
  const char* name;
  int width, height;
  std::function<uint32_t(int x, int y, std::mt19937& random)> pixel;
};

// Pictures that take each filter and each kind of repeat: noise (stored
// blocks), flat fills, runs and steps along rows, rows that repeat the one
// above, texels magnified as a rotozoom shows them, widths that leave a few
// pixels after the blocks of four, and rows longer than deflate's 32 KB window.
const Frame kFrames[] = {
    {"noise", 97, 61, [](int, int, std::mt19937& r) { return static_cast<uint32_t>(r()) & 0xFFFFFFu; }},
    {"black", 64, 48, [](int, int, std::mt19937&) { return 0u; }},
    {"flat colour", 33, 7, [](int, int, std::mt19937&) { return 0xF8B5FAu; }},
    {"gradient along rows", 640, 12, [](int x, int y, std::mt19937&) { return static_cast<uint32_t>(x * 3 + y) & 0xFFFFFFu; }},
    {"stripes down the columns", 301, 40,
     [](int x, int, std::mt19937&) { return x % 7 < 3 ? 0x101838u : 0xFFD040u + static_cast<uint32_t>(x); }},
    {"magnified texels", 250, 90,
     [](int x, int y, std::mt19937&) { return (static_cast<uint32_t>(x / 5 * 37 + y / 4 * 91) * 0x010307u) & 0xFFFFFFu; }},
    {"sparse noise over a fill", 129, 33,
     [](int, int, std::mt19937& r) { return r() % 19 == 0 ? static_cast<uint32_t>(r()) & 0xFFFFFFu : 0x00FF00u; }},
    {"one pixel", 1, 1, [](int, int, std::mt19937&) { return 0x123456u; }},
    {"one column", 1, 70, [](int, int y, std::mt19937&) { return static_cast<uint32_t>(y * 0x030201); }},
    {"a few pixels after the fours", 6, 5, [](int x, int y, std::mt19937&) { return static_cast<uint32_t>(x * 40 + y) * 0x10101u; }},
    {"rows past the window", 11000, 3,
     [](int x, int y, std::mt19937& r) { return x < 5000 ? static_cast<uint32_t>(r()) & 0xFFFFFFu : static_cast<uint32_t>(x + y); }},
};

std::vector<uint32_t> pixelsOf(const Frame& frame) {
  std::mt19937 random(7);
  std::vector<uint32_t> pixels(static_cast<size_t>(frame.width) * frame.height);
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) pixels[static_cast<size_t>(y) * frame.width + x] = frame.pixel(x, y, random);
  return pixels;
}
}  // namespace

TEST(PngEncoder, DecodesToThePixelsAsThePlainWritersFileDoes) {
  PngEncoder encoder;
  for (const Frame& frame : kFrames) {
    SCOPED_TRACE(frame.name);
    const std::vector<uint32_t> pixels = pixelsOf(frame);
    const std::span<const uint8_t> file = encoder.encode(pixels.data(), frame.width, frame.height);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(decodedPixels(file.data(), file.size(), frame.width, frame.height), pixels);
    std::vector<uint8_t> reference;
    ASSERT_TRUE(encodePngWithLibpng(pixels.data(), frame.width, frame.height, reference));
    EXPECT_EQ(decodedPixels(reference.data(), reference.size(), frame.width, frame.height), pixels);
  }
}

// The bytes depend on the pixels alone: not on the encoder, nor on the frames
// it encoded before (of other sizes too).
TEST(PngEncoder, TheSamePixelsGiveTheSameBytes) {
  PngEncoder fresh, used;
  for (const Frame& frame : kFrames) used.encode(pixelsOf(frame).data(), frame.width, frame.height);
  for (const Frame& frame : kFrames) {
    SCOPED_TRACE(frame.name);
    const std::vector<uint32_t> pixels = pixelsOf(frame);
    const std::span<const uint8_t> first = fresh.encode(pixels.data(), frame.width, frame.height);
    const std::vector<uint8_t> kept(first.begin(), first.end());
    const std::span<const uint8_t> second = used.encode(pixels.data(), frame.width, frame.height);
    EXPECT_EQ(kept, std::vector<uint8_t>(second.begin(), second.end()));
  }
}

// Each filter's row, at widths around the four-pixel steps: the filter byte,
// then each channel less the one it is predicted from, byte by byte.
TEST(PngEncoder, FilteredRowsAreTheirBytesLessThePrediction) {
  std::mt19937 random(5);
  for (int width = 1; width <= 14; ++width) {
    std::vector<uint32_t> above(width), blips(width), slope(width), copy(width);
    for (int x = 0; x < width; ++x) {
      above[x] = static_cast<uint32_t>(random()) & 0xFFFFFFu;
      blips[x] = x % 3 == 2 ? 0x010101u : 0u;
      slope[x] = static_cast<uint32_t>(x * 0x010203 + 0x80F0FF) & 0xFFFFFFu;
      copy[x] = above[x] ^ 0x010000u;
    }
    // Steps along the row take sub, the row above slightly changed takes up,
    // lone small pixels take none (a row of fewer than four may tie, and take sub).
    for (const auto& [row, expected] : {std::pair{&slope, 1}, std::pair{&copy, 2}, std::pair{&blips, 0}}) {
      SCOPED_TRACE(testing::Message() << "width " << width << ", filter " << expected);
      std::vector<uint8_t> out(1 + 3 * width, 0xEE);
      filterRow(row->data(), above.data(), width, out.data());
      const int type = out[0];
      if (width >= 4) {
        EXPECT_EQ(type, expected);
      }
      ASSERT_LE(type, 2);
      for (int x = 0; x < width; ++x) {
        const uint32_t pixel = (*row)[x];
        const uint32_t before = type == 1 ? (x ? (*row)[x - 1] : 0u) : type == 2 ? above[x] : 0u;
        for (int c = 0; c < 3; ++c) {
          const int shift = 16 - 8 * c;
          EXPECT_EQ(out[1 + 3 * x + c], static_cast<uint8_t>((pixel >> shift) - (before >> shift))) << "x " << x;
        }
      }
    }
  }
}

TEST(PngEncoder, RefusesSidesOfNoPixel) {
  PngEncoder encoder;
  const uint32_t pixel = 0;
  EXPECT_TRUE(encoder.encode(&pixel, 0, 1).empty());
  EXPECT_TRUE(encoder.encode(&pixel, 1, 0).empty());
}

// Streams of every block kind and many blocks: what zlib inflates is the input.
TEST(RowDeflate, InflatesToItsInput) {
  std::mt19937 random(11);
  const struct {
    const char* name;
    size_t rowBytes;
    std::function<std::vector<uint8_t>()> make;
  } cases[] = {
      {"nothing", 31, [] { return std::vector<uint8_t>(); }},
      {"noise, stored", 301,
       [&] {
         std::vector<uint8_t> bytes(200000);
         for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
         return bytes;
       }},
      {"zeros, the longest repeats", 5761, [] { return std::vector<uint8_t>(3000000, 0); }},
      {"rows repeating the one above", 97,
       [&] {
         std::vector<uint8_t> bytes(97 * 900);
         for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = i < 97 ? static_cast<uint8_t>(random()) : bytes[i - 97];
         return bytes;
       }},
      {"text-like words far apart", 40000,
       [&] {
         std::vector<uint8_t> bytes;
         while (bytes.size() < 500000) {
           const uint32_t word = random() % 50;
           for (int k = 0; k < 6; ++k) bytes.push_back(static_cast<uint8_t>('a' + (word * 7 + k) % 26));
         }
         return bytes;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> input = c.make();
    RowDeflate deflate(3, c.rowBytes);
    std::vector<uint8_t> stream(zlibBound(input.size()));
    stream.resize(zlibCompressRows(deflate, input.data(), input.size(), stream.data()));
    ASSERT_LE(stream.size(), zlibBound(input.size()));
    std::vector<uint8_t> output(input.size() + 1);
    uLongf outputBytes = output.size();
    ASSERT_EQ(uncompress(output.data(), &outputBytes, stream.data(), stream.size()), Z_OK);
    output.resize(outputBytes);
    EXPECT_EQ(output, input);
  }
}
