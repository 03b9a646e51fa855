#include "layers/images/JpegDecoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "layers/ImageFixtures.h"
#include "layers/pixels/PixelPath.h"
#include "support/JpegTestWriter.h"
#include "support/TestSupport.h"

namespace {
// A 16 x 8 JPEG of `components` channels: the left half `left`, the right half `right`.
std::vector<uint8_t> writeJpeg(int components, J_COLOR_SPACE input, J_COLOR_SPACE stored, bool adobeMarker,
                               const std::vector<uint8_t>& left, const std::vector<uint8_t>& right) {
  JpegTestPicture picture{16, 8, components, input, stored, adobeMarker, true, 100, {}};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) picture.samples.insert(picture.samples.end(), (x < 8 ? left : right).begin(),
                                                         (x < 8 ? left : right).end());
  return writeTestJpeg(picture);
}

int channelDistance(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 32; shift += 8)
    most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return most;
}
}  // namespace

TEST(JpegDecoder, FourChannelFilesGiveTheirColours) {
  // C, M, Y, K samples of two colours, taken as stored inverted (as Photoshop
  // and ImageMagick write them) with or without an Adobe marker, as djpeg
  // shows them: red = C x K / 255 rounded, and so on.
  const std::vector<uint8_t> left = {200, 30, 60, 240}, right = {20, 220, 90, 128};
  auto rgbOf = [](const std::vector<uint8_t>& s) {
    auto channel = [&](int i) { return static_cast<uint32_t>((s[i] * s[3] + 127) / 255); };
    return packRgb(channel(0), channel(1), channel(2));
  };
  struct Case {
    const char* name;
    J_COLOR_SPACE stored;
    bool adobe;
  } cases[] = {{"CMYK with Adobe marker", JCS_CMYK, true},
               {"YCCK (always with Adobe marker)", JCS_YCCK, true},
               {"CMYK without marker", JCS_CMYK, false}};
  for (const Case& c : cases) {
    JpegImage image;
    ASSERT_EQ(readJpeg(writeJpeg(4, JCS_CMYK, c.stored, c.adobe, left, right), image), JpegResult::Ok) << c.name;
    ASSERT_EQ(image.width, 16);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) {
        uint32_t expected = rgbOf(x < 8 ? left : right);
        EXPECT_LE(channelDistance(image.pixels[size_t(y) * 16 + x], expected), 2) << c.name << " at " << x << "," << y;
      }
  }
}

TEST(JpegDecoder, OtherChannelCountsGiveTheReadError) {
  JpegImage image;
  EXPECT_EQ(readJpeg(writeJpeg(2, JCS_UNKNOWN, JCS_UNKNOWN, false, {10, 20}, {30, 40}), image),
            JpegResult::DataFailed);
}

TEST(JpegDecoder, OddWidthRowsDoNotShift) {
  if (!toolExists("cjpeg")) GTEST_SKIP() << "cjpeg is missing: run scripts/install-deps.sh tests as root";
  ScopedDemoDir dir;
  writeFile("five.ppm", makePpm(5, 4, 20));
  ASSERT_TRUE(runShell("cjpeg five.ppm >five.jpg && djpeg -pnm five.jpg >five.pnm"));
  JpegImage image;
  ASSERT_EQ(readJpeg(readBytes("five.jpg"), image), JpegResult::Ok);
  EXPECT_EQ(image.pixels, readPnm(readBytes("five.pnm")).pixels);
}

TEST(JpegDecoder, MessagesNameTheLibraryAndTheFile) {
  EXPECT_EQ(jpegErrorMessage(JpegResult::InitFailed, "a.jpg"), "Cannot initialize libjpeg-turbo library");
  EXPECT_EQ(jpegErrorMessage(JpegResult::HeaderFailed, "a.jpg"), "loadJpg error, Cannot read JPEG file header from a.jpg");
  EXPECT_EQ(jpegErrorMessage(JpegResult::DataFailed, "a.jpg"), "loadJpg error, Cannot read image data from a.jpg");
  EXPECT_STREQ(kJpegReleaseFailedLine, "Cannot free libjpeg-turbo library");
}

TEST(JpegDecoder, OneDecoderReadsInSteps) {
  std::vector<uint8_t> file = writeJpeg(3, JCS_RGB, JCS_YCbCr, false, {250, 10, 10}, {10, 10, 250});
  JpegDecoder decoder;
  ASSERT_TRUE(decoder.initialized());
  ASSERT_TRUE(decoder.readHeader(file));
  EXPECT_EQ(decoder.width(), 16);
  EXPECT_EQ(decoder.height(), 8);
  EXPECT_EQ(decoder.channels(), 3);
  std::vector<uint32_t> small(16 * 8 - 1);
  EXPECT_FALSE(decoder.readPixels(small));  // a buffer too small is refused
  ASSERT_TRUE(decoder.readHeader(file));
  std::vector<uint32_t> pixels(16 * 8);
  ASSERT_TRUE(decoder.readPixels(pixels));
  EXPECT_LE(channelDistance(pixels[0], packRgb(250, 10, 10)), 2);
  EXPECT_LE(channelDistance(pixels[15], packRgb(10, 10, 250)), 2);
  EXPECT_EQ(pixels[0] >> 24, 0u);
  EXPECT_TRUE(decoder.release());
}

// The decoder gives, bit for bit, what libjpeg-turbo decodes into plain RGB
// rows, for sizes that end rows and row groups anywhere, in colour (2 x 2
// chroma subsampling, so the library hands out rows in groups) and in grey.
TEST(JpegDecoder, PixelsAreTheLibrarysOwnRgbRows) {
  const struct {
    int width, height, components;
  } pictures[] = {{1, 1, 3}, {17, 13, 3}, {301, 37, 3}, {64, 9, 1}, {5, 33, 1}};
  for (const auto& p : pictures) {
    SCOPED_TRACE(std::to_string(p.width) + "x" + std::to_string(p.height) + "x" + std::to_string(p.components));
    JpegTestPicture picture;
    picture.width = p.width;
    picture.height = p.height;
    picture.components = p.components;
    picture.input = p.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    picture.stored = p.components == 1 ? JCS_GRAYSCALE : JCS_YCbCr;
    for (int i = 0; i < p.width * p.height * p.components; ++i)
      picture.samples.push_back(static_cast<uint8_t>(i * 37 + (i / 7) * 11));
    const std::vector<uint8_t> file = writeTestJpeg(picture);

    std::vector<uint8_t> rgb(static_cast<size_t>(p.width) * p.height * 3);
    readTestJpeg(file, JCS_RGB, 3, rgb.data());

    JpegImage image;
    ASSERT_EQ(readJpeg(file, image), JpegResult::Ok);
    ASSERT_EQ(image.pixels.size(), rgb.size() / 3);
    for (size_t i = 0; i < image.pixels.size(); ++i)
      ASSERT_EQ(image.pixels[i], packRgb(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2])) << i;
  }
}

// The row stores of every pixel path against the plain one: pictures of odd
// widths (colour and grey, a few 4-channel ones) decoded into buffers that
// start at every word of a 64-byte line, so the stores' heads and tails fall
// anywhere. The pixels are equal, the words around the picture untouched.
TEST(JpegDecoder, RowStoresOfEveryPathMatchThePlainOne) {
  for (uint32_t caseNo = 1; caseNo <= 48; ++caseNo) {
    SCOPED_TRACE("case " + std::to_string(caseNo));
    uint32_t seed = caseNo * 2654435761u;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    JpegTestPicture picture;
    picture.width = 1 + static_cast<int>(next() % 90);
    picture.height = 1 + static_cast<int>(next() % 9);
    picture.components = caseNo % 8 == 0 ? 4 : caseNo % 3 == 0 ? 1 : 3;
    picture.input = picture.components == 1 ? JCS_GRAYSCALE : picture.components == 4 ? JCS_CMYK : JCS_RGB;
    picture.stored = picture.components == 1 ? JCS_GRAYSCALE : picture.components == 4 ? JCS_CMYK : JCS_YCbCr;
    picture.fullSampling = caseNo % 5 == 0;
    for (int i = 0; i < picture.width * picture.height * picture.components; ++i)
      picture.samples.push_back(static_cast<uint8_t>(next()));
    const std::vector<uint8_t> file = writeTestJpeg(picture);
    const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
    const size_t offset = caseNo % 16;  // words past a 64-byte boundary
    auto decode = [&](PixelPath path) {
      std::vector<uint32_t> storage(pixels + 64, 0xA5A5A5A5u);
      const size_t skip = (64 - reinterpret_cast<uintptr_t>(storage.data()) % 64) % 64 / 4 + offset;
      setPixelPath(path);
      JpegDecoder decoder;
      const bool read = decoder.readHeader(file) && decoder.readPixels({storage.data() + skip, pixels});
      resetPixelPathForTests();
      EXPECT_TRUE(read);
      for (size_t k = 0; k < storage.size(); ++k) {
        if (k < skip || k >= skip + pixels) {
          EXPECT_EQ(storage[k], 0xA5A5A5A5u) << "word " << k << " outside";
        }
      }
      return std::vector<uint32_t>(storage.begin() + static_cast<std::ptrdiff_t>(skip),
                                   storage.begin() + static_cast<std::ptrdiff_t>(skip + pixels));
    };
    const std::vector<uint32_t> plain = decode(PixelPath::Reference);
    for (PixelPath path : {PixelPath::Sse2, PixelPath::Avx2, PixelPath::Fast}) {
      SCOPED_TRACE("path " + std::to_string(static_cast<int>(path)));
      EXPECT_EQ(decode(path), plain);
    }
  }
}
