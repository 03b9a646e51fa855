// Each decoder against the Debian tools: a 37 x 23 picture is written by one
// tool and decoded by another (or by the same package's reader); every pixel of
// our decode, and of the layer a script loads from the file, must equal the
// tool's.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "layers/images/BmpReader.h"
#include "layers/images/GifReader.h"
#include "layers/ImageFixtures.h"
#include "layers/images/JpegDecoder.h"
#include "layers/images/PcxReader.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Layer8bpp.h"
#include "layers/surfaces/Palette.h"
#include "support/ScriptFixture.h"

namespace {
constexpr int kWidth = 37;
constexpr int kHeight = 23;

// Our decode of a file as 0x00RRGGBB pixels; width 0 when it failed.
using Decode = std::function<RgbPicture(std::span<const uint8_t>)>;

RgbPicture decodePcx(std::span<const uint8_t> bytes) {
  PcxImage image;
  if (readPcx(bytes, image) != 0) return {};
  return {image.width, image.height, colorsOf(image.pixels, image.palette)};
}

RgbPicture decodeGif(std::span<const uint8_t> bytes) {
  int width = 0, height = 0;
  if (get_size(bytes, width, height) != 0) return {};
  std::vector<uint8_t> indices(size_t(width) * height);
  ColorTable colors;
  if (read_gif(bytes, indices, colors) != 0) return {};
  return {width, height, colorsOf(indices, colors)};
}

RgbPicture decodeBmp(std::span<const uint8_t> bytes) {
  BmpImage image;
  if (readBmp(bytes, "fixture.bmp", image) != 0) return {};
  return {image.width, image.height, image.pixels};
}

RgbPicture decodeJpeg(std::span<const uint8_t> bytes) {
  JpegImage image;
  if (readJpeg(bytes, image) != JpegResult::Ok) return {};
  return {image.width, image.height, image.pixels};
}

struct ReferenceCase {
  const char* name;
  int colours;            // distinct colours of the source picture
  const char* tool;       // the tool that must be present
  const char* write;      // writes "fixture" from "source.ppm"
  const char* reference;  // decodes "fixture" to PNM on its standard output
  Decode decode;
  const char* extension;  // the loader's name for the format
};

const ReferenceCase kCases[] = {
    {"pcx", 40, "ppmtopcx", "ppmtopcx -8bit source.ppm", "pcxtoppm fixture", decodePcx, "pcx"},
    {"gif", 40, "ppmtogif", "ppmtogif source.ppm", "giftopnm fixture", decodeGif, "gif"},
    {"gif few colours", 5, "ppmtogif", "ppmtogif source.ppm", "giftopnm fixture", decodeGif, "gif"},
    {"bmp 8-bit", 40, "ppmtobmp", "ppmtobmp -bpp 8 source.ppm", "bmptopnm fixture", decodeBmp, "bmp"},
    {"bmp 24-bit", 40, "ppmtobmp", "ppmtobmp -bpp 24 source.ppm", "bmptopnm fixture", decodeBmp, "bmp"},
    {"bmp 4-bit", 12, "ppmtobmp", "ppmtobmp -bpp 4 source.ppm", "bmptopnm fixture", decodeBmp, "bmp"},
    {"bmp 1-bit", 2, "ppmtobmp", "ppmtobmp -bpp 1 source.ppm", "bmptopnm fixture", decodeBmp, "bmp"},
    {"bmp rle8", 40, "convert", "convert source.ppm -type Palette -compress RLE bmp3:-",
     "convert bmp:fixture -depth 8 ppm:-", decodeBmp, "bmp"},
    {"jpeg colour", 40, "cjpeg", "cjpeg -quality 85 source.ppm", "djpeg -pnm fixture", decodeJpeg, "jpg"},
    {"jpeg colour 4:4:4", 40, "cjpeg", "cjpeg -sample 1x1 source.ppm", "djpeg -pnm fixture", decodeJpeg, "jpg"},
    {"jpeg progressive", 40, "cjpeg", "cjpeg -progressive source.ppm", "djpeg -pnm fixture", decodeJpeg, "jpg"},
    {"jpeg grey", 40, "cjpeg", "cjpeg -grayscale source.ppm", "djpeg -pnm fixture", decodeJpeg, "jpg"},
};

// Writes the case's file under the name `fixture` and returns the tool's decode of it.
RgbPicture writeFixture(const ReferenceCase& c, const std::string& fixture) {
  writeFile("source.ppm", makePpm(kWidth, kHeight, c.colours));
  if (!runShell(std::string(c.write) + " >" + fixture)) return {};
  std::string reference = c.reference;
  reference.replace(reference.find("fixture"), 7, fixture);
  if (!runShell(reference + " >reference.pnm")) return {};
  return readPnm(readBytes("reference.pnm"));
}
}  // namespace

TEST(ImageReference, EveryPixelEqualsTheToolsDecode) {
  for (const ReferenceCase& c : kCases) {
    SCOPED_TRACE(c.name);
    if (!toolExists(c.tool)) GTEST_SKIP() << c.tool << " is missing: run scripts/install-deps.sh tests as root";
    ScopedDemoDir dir;
    RgbPicture reference = writeFixture(c, "fixture");
    ASSERT_EQ(reference.width, kWidth);
    ASSERT_EQ(reference.height, kHeight);
    RgbPicture ours = c.decode(readBytes("fixture"));
    ASSERT_EQ(ours.width, kWidth);
    ASSERT_EQ(ours.height, kHeight);
    for (size_t i = 0; i < reference.pixels.size(); ++i)
      ASSERT_EQ(ours.pixels[i], reference.pixels[i]) << "pixel " << i % kWidth << "," << i / kWidth;
  }
}

namespace {
class ImageReferenceScript : public ScriptFixture {
 protected:
  ScopedLayerManager layers_;
};
}  // namespace

TEST_F(ImageReferenceScript, ScriptLayersShowTheToolsDecode) {
  for (const ReferenceCase& c : kCases) {
    SCOPED_TRACE(c.name);
    if (!toolExists(c.tool)) GTEST_SKIP() << c.tool << " is missing: run scripts/install-deps.sh tests as root";
    const std::string fixture = std::string("fixture.") + c.extension;
    const RgbPicture reference = writeFixture(c, fixture);
    ASSERT_EQ(reference.width, kWidth);
    ASSERT_EQ(reference.height, kHeight);
    create("Layer32bpp pic = " + fixture);
    const Layer32bpp& picture = repository().aquire<Layer32bpp>("pic");
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);
    for (size_t i = 0; i < reference.pixels.size(); ++i)
      ASSERT_EQ(picture.pixels[i], reference.pixels[i]) << "pixel " << i % kWidth << "," << i / kWidth;
    repository().destroy("pic");
    // The 8-bit formats also give their indices and colour table apart.
    if (c.extension != std::string("pcx") && c.extension != std::string("gif")) continue;
    create("Layer8bpp indices = " + fixture);
    create("Palette colours = " + fixture);
    const Layer8bpp& indices = repository().aquire<Layer8bpp>("indices");
    const Palette& colours = repository().aquire<Palette>("colours");
    ASSERT_EQ(indices.elementCount(), reference.pixels.size());
    for (size_t i = 0; i < reference.pixels.size(); ++i)
      ASSERT_EQ(colours.entries[indices.pixels[i]].packed(), reference.pixels[i]) << "pixel " << i;
    repository().destroy("indices");
    repository().destroy("colours");
  }
}

// A whole run: each fixture is loaded by the script, drawn with a sprite at a
// pixel position, and the captured frame shows the tool's decode there, with
// the rest of the screen layer left black.
TEST(ImageReferenceRun, SpritesOfLoadedImagesShowTheToolsDecode) {
  constexpr int kLeft = 5, kTop = 3, kScreenRowOffset = 4;
  for (const ReferenceCase& c : kCases) {
    SCOPED_TRACE(c.name);
    if (!toolExists(c.tool)) GTEST_SKIP() << c.tool << " is missing: run scripts/install-deps.sh tests as root";
    ScopedDemoDir dir;
    const std::string fixture = std::string("fixture.") + c.extension;
    const RgbPicture reference = writeFixture(c, fixture);
    ASSERT_EQ(reference.width, kWidth);
    writeSmallConfig("NOSOUND\n");
    writeFile("main.txt", "create Layer32bpp pic = " + fixture +
                              "\ncreate PutSprite32bpp show { source = pic pixel_position = true"
                              " position = const ( 5 , 3 ) }\nplay show 0 10 0 1 0\nwait 99999\n");
    std::filesystem::create_directory("capture");
    RunResult run = runDemoplayer(dir.path(), {"DEMOPLAYER_FPS=10", "DEMOPLAYER_FRAMES=2",
                                               "DEMOPLAYER_CAPTURE=" + dir.path() + "/capture"});
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    const PngImage frame = readCapturedFrame(1);
    ASSERT_EQ(frame.width, 64);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 64; ++x) {
        const bool inSprite = x >= kLeft && x < kLeft + kWidth && y >= kTop && y < kTop + kHeight;
        const uint32_t expected = inSprite ? reference.pixels[(y - kTop) * kWidth + (x - kLeft)] : 0;
        ASSERT_EQ(frame.at(x, y + kScreenRowOffset), expected) << "screen pixel " << x << "," << y;
      }
  }
}
