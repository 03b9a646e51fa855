// Each decoder against the Debian tools: a 37 x 23 picture is written by one
// tool and decoded by another (or by the same package's reader); every pixel of
// our decode, and of the layer a script loads from the file, must equal the
// tool's.
#include <gtest/gtest.h>

#include <cstdlib>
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
  if (image.planes == 3) return {image.width, image.height, image.colours};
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

// True when the fixture really is the variant the case is about.
using Variant = bool (*)(std::span<const uint8_t>);

bool anyFile(std::span<const uint8_t>) { return true; }
bool pcxThreePlanes(std::span<const uint8_t> b) { return b.size() > 65 && b[65] == 3; }
uint32_t bmpWord(std::span<const uint8_t> b, size_t at) {
  return b.size() < at + 4 ? 0 : b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}
template <uint32_t kInfoSize, int kBits>
bool bmpHeaderOf(std::span<const uint8_t> b) {
  return bmpWord(b, 14) == kInfoSize && (bmpWord(b, 28) & 0xFFFF) == kBits;
}
// A GIF's logical screen size and its first image's place and interlace flag,
// from the file; width 0 when no image descriptor is found.
struct GifPlace {
  int screenWidth = 0, screenHeight = 0, left = 0, top = 0;
  bool interlaced = false;
};

GifPlace gifPlaceOf(std::span<const uint8_t> b) {
  GifPlace place;
  if (b.size() < 13) return place;
  size_t at = 13 + ((b[10] & 0x80) ? 3 * (size_t{2} << (b[10] & 7)) : 0);
  while (at < b.size() && b[at] == '!') {  // extensions: label, then sub-blocks
    at += 2;
    while (at < b.size() && b[at] != 0) at += b[at] + 1;
    ++at;
  }
  if (at + 9 >= b.size() || b[at] != ',') return place;
  place.screenWidth = b[6] | b[7] << 8;
  place.screenHeight = b[8] | b[9] << 8;
  place.left = b[at + 1] | b[at + 2] << 8;
  place.top = b[at + 3] | b[at + 4] << 8;
  place.interlaced = b[at + 9] & 0x40;
  return place;
}

bool gifInterlaced(std::span<const uint8_t> b) { return gifPlaceOf(b).interlaced; }

// A BMP whose file size field counts bytes after its rows (a colour profile,
// or anything else) or more bytes than the file has.
size_t bmpRowBytes(std::span<const uint8_t> b) {
  const uint64_t height = static_cast<uint32_t>(std::abs(static_cast<int32_t>(bmpWord(b, 22))));
  return bmpWord(b, 10) + (uint64_t{bmpWord(b, 18)} * (bmpWord(b, 28) & 0xFFFF) + 31) / 32 * 4 * height;
}
bool bmpBytesAfterTheRows(std::span<const uint8_t> b) {
  return bmpWord(b, 2) > bmpRowBytes(b) && b.size() > bmpRowBytes(b);
}
bool bmpSizeFieldPastTheFile(std::span<const uint8_t> b) { return bmpWord(b, 2) > b.size(); }
// Bytes after the rows, counted in the file size field.
std::vector<uint8_t> appendJunkToBmp(std::vector<uint8_t> b) {
  b.insert(b.end(), 300, 0x5A);
  const uint32_t size = static_cast<uint32_t>(b.size());
  for (int i = 0; i < 4; ++i) b[2 + i] = static_cast<uint8_t>(size >> (8 * i));
  return b;
}
// A file size field 5000 bytes larger than the file.
std::vector<uint8_t> overstateBmpSize(std::vector<uint8_t> b) {
  const uint32_t size = static_cast<uint32_t>(b.size()) + 5000;
  for (int i = 0; i < 4; ++i) b[2 + i] = static_cast<uint8_t>(size >> (8 * i));
  return b;
}

// The JPEG's markers before its first scan: (marker, offset of its length field).
std::vector<std::pair<uint8_t, size_t>> jpegMarkers(std::span<const uint8_t> b) {
  std::vector<std::pair<uint8_t, size_t>> markers;
  for (size_t at = 2; at + 4 <= b.size() && b[at] == 0xFF && b[at + 1] != 0xDA;
       at += 2 + (size_t{b[at + 2]} << 8 | b[at + 3]))
    markers.push_back({b[at + 1], at + 2});
  return markers;
}
bool jpegFourComponents(std::span<const uint8_t> b) {
  for (auto [marker, at] : jpegMarkers(b))
    if (marker == 0xC0 || marker == 0xC2) return at + 7 < b.size() && b[at + 7] == 4;
  return false;
}
bool jpegHasAdobeMarker(std::span<const uint8_t> b) {
  for (auto [marker, at] : jpegMarkers(b))
    if (marker == 0xEE) return true;
  return false;
}
bool jpegCmykWithAdobeMarker(std::span<const uint8_t> b) { return jpegFourComponents(b) && jpegHasAdobeMarker(b); }
bool jpegCmykWithoutAdobeMarker(std::span<const uint8_t> b) { return jpegFourComponents(b) && !jpegHasAdobeMarker(b); }
// The same file without its Adobe (APP14) segments.
std::vector<uint8_t> stripAdobeMarker(std::vector<uint8_t> b) {
  for (auto markers = jpegMarkers(b); !markers.empty(); markers.pop_back()) {
    auto [marker, at] = markers.back();
    if (marker != 0xEE) continue;
    const size_t length = size_t{b[at]} << 8 | b[at + 1];
    b.erase(b.begin() + static_cast<std::ptrdiff_t>(at - 2), b.begin() + static_cast<std::ptrdiff_t>(at + length));
  }
  return b;
}
using Edit = std::vector<uint8_t> (*)(std::vector<uint8_t>);

struct ReferenceCase {
  const char* name;
  int colours;            // distinct colours of the source picture
  const char* tool;       // the tool that must be present
  const char* write;      // writes "fixture" from "source.ppm"
  const char* reference;  // decodes "fixture" to PNM on its standard output
  Decode decode;
  const char* extension;  // the loader's name for the format
  Variant variant = anyFile;
  bool indexed = false;   // also loads as a Layer8bpp and a Palette
  Edit edit = nullptr;    // changes the tool's file before the reference decodes it
};

const ReferenceCase kCases[] = {
    {"pcx", 40, "ppmtopcx", "ppmtopcx -8bit source.ppm", "pcxtoppm fixture", decodePcx, "pcx", anyFile, true},
    {"pcx 24-bit, three planes", 40, "convert", "convert source.ppm PCX:-", "pcxtoppm fixture", decodePcx, "pcx",
     pcxThreePlanes},
    {"pcx 24-bit, netpbm", 40, "ppmtopcx", "ppmtopcx -24bit source.ppm", "convert pcx:fixture -depth 8 ppm:-",
     decodePcx, "pcx", pcxThreePlanes},
    {"gif", 40, "ppmtogif", "ppmtogif source.ppm", "giftopnm fixture", decodeGif, "gif", anyFile, true},
    {"gif few colours", 5, "ppmtogif", "ppmtogif source.ppm", "giftopnm fixture", decodeGif, "gif", anyFile, true},
    {"gif interlaced", 40, "convert", "convert source.ppm -interlace GIF GIF:-", "giftopnm fixture", decodeGif, "gif",
     gifInterlaced, true},
    {"gif interlaced, netpbm", 40, "pamtogif", "pamtogif -interlace source.ppm", "convert gif:fixture -depth 8 ppm:-",
     decodeGif, "gif", gifInterlaced, true},
    {"bmp 8-bit", 40, "ppmtobmp", "ppmtobmp -bpp 8 source.ppm", "bmptopnm fixture", decodeBmp, "bmp"},
    {"bmp 24-bit", 40, "ppmtobmp", "ppmtobmp -bpp 24 source.ppm", "bmptopnm fixture", decodeBmp, "bmp"},
    {"bmp 4-bit", 12, "ppmtobmp", "ppmtobmp -bpp 4 source.ppm", "bmptopnm fixture", decodeBmp, "bmp"},
    {"bmp 1-bit", 2, "ppmtobmp", "ppmtobmp -bpp 1 source.ppm", "bmptopnm fixture", decodeBmp, "bmp"},
    {"bmp rle8", 40, "convert", "convert source.ppm -type Palette -compress RLE bmp3:-",
     "convert bmp:fixture -depth 8 ppm:-", decodeBmp, "bmp"},
    // ImageMagick writes V5 headers (124 bytes), and V4 (108) when the picture
    // has no rendering intent.
    {"bmp 8-bit V5", 40, "convert", "convert source.ppm -type Palette -compress None BMP:-", "bmptopnm fixture",
     decodeBmp, "bmp", bmpHeaderOf<124, 8>},
    {"bmp 4-bit V5", 12, "convert", "convert source.ppm -type Palette -compress None BMP:-", "bmptopnm fixture",
     decodeBmp, "bmp", bmpHeaderOf<124, 4>},
    {"bmp 1-bit V5", 2, "convert", "convert source.ppm -type Palette -compress None BMP:-", "bmptopnm fixture",
     decodeBmp, "bmp", bmpHeaderOf<124, 1>},
    {"bmp rle8 V5", 40, "convert", "convert source.ppm -type Palette BMP:-", "convert bmp:fixture -depth 8 ppm:-",
     decodeBmp, "bmp", bmpHeaderOf<124, 8>},
    {"bmp 24-bit V5", 40, "convert", "convert source.ppm -type TrueColor BMP:-", "bmptopnm fixture", decodeBmp, "bmp",
     bmpHeaderOf<124, 24>},
    {"bmp 8-bit V4", 40, "convert", "convert source.ppm -intent Undefined -type Palette -compress None BMP:-",
     "bmptopnm fixture", decodeBmp, "bmp", bmpHeaderOf<108, 8>},
    {"bmp 4-bit V4", 12, "convert", "convert source.ppm -intent Undefined -type Palette -compress None BMP:-",
     "bmptopnm fixture", decodeBmp, "bmp", bmpHeaderOf<108, 4>},
    {"bmp 1-bit V4", 2, "convert", "convert source.ppm -intent Undefined -type Palette -compress None BMP:-",
     "bmptopnm fixture", decodeBmp, "bmp", bmpHeaderOf<108, 1>},
    {"jpeg colour", 40, "cjpeg", "cjpeg -quality 85 source.ppm", "djpeg -pnm fixture", decodeJpeg, "jpg"},
    {"jpeg colour 4:4:4", 40, "cjpeg", "cjpeg -sample 1x1 source.ppm", "djpeg -pnm fixture", decodeJpeg, "jpg"},
    {"jpeg progressive", 40, "cjpeg", "cjpeg -progressive source.ppm", "djpeg -pnm fixture", decodeJpeg, "jpg"},
    {"jpeg grey", 40, "cjpeg", "cjpeg -grayscale source.ppm", "djpeg -pnm fixture", decodeJpeg, "jpg"},
    // ImageMagick writes CMYK as YCCK with an Adobe marker; without the
    // marker the same samples read as plain CMYK, which djpeg shows as it
    // shows every CMYK file.
    {"jpeg CMYK, Adobe marker", 40, "convert", "convert source.ppm -colorspace CMYK JPG:-", "djpeg -pnm fixture",
     decodeJpeg, "jpg", jpegCmykWithAdobeMarker},
    {"jpeg CMYK, no Adobe marker", 40, "convert", "convert source.ppm -colorspace CMYK JPG:-", "djpeg -pnm fixture",
     decodeJpeg, "jpg", jpegCmykWithoutAdobeMarker, false, stripAdobeMarker},
    // The file size field counts a colour profile after the rows (ImageMagick
    // writes it there), other bytes after them, or more than the file holds:
    // the rows still lie a padded row apart.
    {"bmp 24-bit V5, colour profile", 40, "convert", "convert source.ppm -profile profile.icc -type TrueColor BMP:-",
     "bmptopnm fixture", decodeBmp, "bmp", bmpBytesAfterTheRows},
    {"bmp 8-bit V5, colour profile", 40, "convert",
     "convert source.ppm -profile profile.icc -type Palette -compress None BMP:-", "bmptopnm fixture", decodeBmp, "bmp",
     bmpBytesAfterTheRows},
    {"bmp 4-bit V5, colour profile", 12, "convert",
     "convert source.ppm -profile profile.icc -type Palette -compress None BMP:-", "bmptopnm fixture", decodeBmp, "bmp",
     bmpBytesAfterTheRows},
    {"bmp 1-bit V5, colour profile", 2, "convert",
     "convert source.ppm -profile profile.icc -type Palette -compress None BMP:-", "bmptopnm fixture", decodeBmp, "bmp",
     bmpBytesAfterTheRows},
    {"bmp 24-bit, bytes after the rows", 40, "ppmtobmp", "ppmtobmp -bpp 24 source.ppm",
     "bmptopnm fixture", decodeBmp, "bmp", bmpBytesAfterTheRows, false, appendJunkToBmp},
    {"bmp 8-bit, bytes after the rows", 40, "ppmtobmp", "ppmtobmp -bpp 8 source.ppm",
     "bmptopnm fixture", decodeBmp, "bmp", bmpBytesAfterTheRows, false, appendJunkToBmp},
    {"bmp 24-bit, size field past the file", 40, "ppmtobmp", "ppmtobmp -bpp 24 source.ppm",
     "bmptopnm fixture", decodeBmp, "bmp", bmpSizeFieldPastTheFile, false, overstateBmpSize},
};

// The smallest ICC profile ImageMagick takes: a 128-byte header and an empty tag table.
std::vector<uint8_t> emptyIccProfile() {
  Bytes b;
  b.u8({0, 0, 0, 132}).text("none").u8({2, 0x10, 0, 0}).text("mntrRGB XYZ ").fill(12, 0).text("acsp");
  return b.fill(132 - b.size(), 0).data;
}

// The pixels of `ours` that differ from `reference` (both of one size), with
// the first of them.
struct PixelComparison {
  size_t differing = 0;
  std::string first;
};
PixelComparison comparePixels(std::span<const uint32_t> ours, std::span<const uint32_t> reference, int width) {
  PixelComparison result;
  for (size_t i = 0; i < reference.size(); ++i) {
    if (ours[i] == reference[i]) continue;
    if (result.differing++ == 0)
      result.first = "first at " + std::to_string(i % width) + "," + std::to_string(i / width);
  }
  return result;
}

// Writes the case's file under the name `fixture` and returns the tool's decode of it.
RgbPicture writeFixture(const ReferenceCase& c, const std::string& fixture) {
  writeFile("source.ppm", makePpm(kWidth, kHeight, c.colours));
  writeBytes("profile.icc", emptyIccProfile());
  if (!runShell(std::string(c.write) + " >" + fixture)) return {};
  if (c.edit) writeBytes(fixture, c.edit(readBytes(fixture)));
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
    ASSERT_TRUE(c.variant(readBytes("fixture"))) << "the tool did not write the variant";
    RgbPicture ours = c.decode(readBytes("fixture"));
    ASSERT_EQ(ours.width, kWidth);
    ASSERT_EQ(ours.height, kHeight);
    const PixelComparison comparison = comparePixels(ours.pixels, reference.pixels, kWidth);
    EXPECT_EQ(comparison.differing, 0u) << "of " << reference.pixels.size() << " pixels, " << comparison.first;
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
    const PixelComparison comparison =
        comparePixels({picture.pixels, picture.elementCount()}, reference.pixels, kWidth);
    EXPECT_EQ(comparison.differing, 0u) << "of " << reference.pixels.size() << " pixels, " << comparison.first;
    repository().destroy("pic");
    // The index pictures also give their indices and colour table apart.
    if (!c.indexed) continue;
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

// An image placed on a larger logical screen, or running past its edges: each
// of its rows lands at its place, as the tool decodes the image alone, the part
// past the screen is dropped and the rest of the screen is index 0.
TEST_F(ImageReferenceScript, GifImagesLandAtTheirPlaceOnTheScreen) {
  if (!toolExists("convert")) GTEST_SKIP() << "convert is missing: run scripts/install-deps.sh tests as root";
  const char* const kWrites[] = {
      "convert source.ppm -page 48x30+5+3 GIF:fixture.gif",
      "convert source.ppm -interlace GIF -page 48x30+5+3 GIF:fixture.gif",
      "convert source.ppm -page 40x20+6+4 GIF:fixture.gif",  // the image runs past the screen's edges
  };
  for (const char* write : kWrites) {
    SCOPED_TRACE(write);
    writeFile("source.ppm", makePpm(kWidth, kHeight, 40));
    // ImageMagick decodes the image alone, also where it runs past the screen
    // (which giftopnm refuses).
    ASSERT_TRUE(runShell(std::string(write) + " && convert gif:fixture.gif -depth 8 ppm:- >reference.pnm"));
    const RgbPicture image = readPnm(readBytes("reference.pnm"));
    ASSERT_EQ(image.width, kWidth);
    const GifPlace place = gifPlaceOf(readBytes("fixture.gif"));
    ASSERT_TRUE(place.left > 0 && place.top > 0) << "the tool did not place the image";
    create("Layer32bpp pic = fixture.gif");
    create("Layer8bpp indices = fixture.gif");
    create("Palette colours = fixture.gif");
    const Layer32bpp& picture = repository().aquire<Layer32bpp>("pic");
    const Layer8bpp& indices = repository().aquire<Layer8bpp>("indices");
    const Palette& colours = repository().aquire<Palette>("colours");
    ASSERT_EQ(picture.width, place.screenWidth);
    ASSERT_EQ(picture.height, place.screenHeight);
    for (int y = 0; y < place.screenHeight; ++y)
      for (int x = 0; x < place.screenWidth; ++x) {
        const int imageX = x - place.left, imageY = y - place.top;
        const bool covered = imageX >= 0 && imageX < kWidth && imageY >= 0 && imageY < kHeight;
        const size_t at = size_t(y) * place.screenWidth + x;
        if (covered) {
          const uint32_t expected = image.pixels[size_t(imageY) * kWidth + imageX];
          ASSERT_EQ(picture.pixels[at], expected) << "pixel " << x << "," << y;
          ASSERT_EQ(colours.entries[indices.pixels[at]].packed(), expected) << "pixel " << x << "," << y;
        } else {
          ASSERT_EQ(indices.pixels[at], 0) << "pixel " << x << "," << y;
          ASSERT_EQ(picture.pixels[at], colours.entries[0].packed()) << "pixel " << x << "," << y;
        }
      }
    repository().destroy("pic");
    repository().destroy("indices");
    repository().destroy("colours");
  }
}

// A top-down BMP (negative height, top row stored first), made from the tool's
// bottom-up file by reversing its rows, shows what ImageMagick decodes of it.
TEST(ImageReference, TopDownBmpEqualsTheToolsDecode) {
  if (!toolExists("ppmtobmp") || !toolExists("convert"))
    GTEST_SKIP() << "ppmtobmp or convert is missing: run scripts/install-deps.sh tests as root";
  struct Case {
    int bits, colours;
  } cases[] = {{24, 40}, {8, 40}, {4, 12}, {1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    ScopedDemoDir dir;
    writeFile("source.ppm", makePpm(kWidth, kHeight, c.colours));
    ASSERT_TRUE(runShell("ppmtobmp -bpp " + std::to_string(c.bits) + " source.ppm >bottom-up.bmp"));
    std::vector<uint8_t> file = readBytes("bottom-up.bmp");
    ASSERT_EQ(bmpWord(file, 22), uint32_t{kHeight});
    const size_t dataOffset = bmpWord(file, 10);
    const size_t stride = (size_t(kWidth) * c.bits + 31) / 32 * 4;
    ASSERT_EQ(file.size(), dataOffset + stride * kHeight);
    std::vector<uint8_t> topDown(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(dataOffset));
    for (int row = kHeight - 1; row >= 0; --row) {
      auto start = file.begin() + static_cast<std::ptrdiff_t>(dataOffset + row * stride);
      topDown.insert(topDown.end(), start, start + static_cast<std::ptrdiff_t>(stride));
    }
    const uint32_t negativeHeight = static_cast<uint32_t>(-kHeight);
    for (int i = 0; i < 4; ++i) topDown[22 + i] = static_cast<uint8_t>(negativeHeight >> (8 * i));
    writeBytes("top-down.bmp", topDown);
    ASSERT_TRUE(runShell("convert bmp:top-down.bmp -depth 8 ppm:- >reference.pnm"));
    const RgbPicture reference = readPnm(readBytes("reference.pnm"));
    ASSERT_EQ(reference.width, kWidth);
    ASSERT_EQ(reference.height, kHeight);
    const RgbPicture ours = decodeBmp(topDown);
    ASSERT_EQ(ours.width, kWidth);
    ASSERT_EQ(ours.height, kHeight);
    for (size_t i = 0; i < reference.pixels.size(); ++i)
      ASSERT_EQ(ours.pixels[i], reference.pixels[i]) << "pixel " << i % kWidth << "," << i / kWidth;
  }
}

// GIFs whose minimum code size is 1 (clear code 2, end code 3, codes of 2
// bits at first): a 1 x 1 file as they come, and a two-colour picture coded
// from that size, decode as giftopnm and ImageMagick decode them.
TEST(ImageReference, GifOfMinimumCodeSizeOneEqualsTheToolsDecode) {
  if (!toolExists("giftopnm") || !toolExists("convert"))
    GTEST_SKIP() << "giftopnm or convert is missing: run scripts/install-deps.sh tests as root";
  ColorTable colors{};
  colors[0] = packRgb(12, 34, 56);
  colors[1] = packRgb(250, 128, 3);
  std::vector<uint8_t> indices(size_t(kWidth) * kHeight);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>((i / 3 + i / kWidth + i % 7 / 5) & 1);
  struct Case {
    const char* name;
    Bytes file;
    int width, height;
  } cases[] = {
      {"1 x 1", gifFile(1, 1, std::vector<uint8_t>{1}, colors, 1, 1), 1, 1},
      {"37 x 23", gifFile(kWidth, kHeight, indices, colors, 1, 1), kWidth, kHeight},
      {"37 x 23 from code size 2, as a check of the coder", gifFile(kWidth, kHeight, indices, colors, 1, 2), kWidth,
       kHeight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedDemoDir dir;
    writeBytes("fixture.gif", c.file);
    for (const char* tool : {"giftopnm fixture.gif", "convert gif:fixture.gif -depth 8 ppm:-"}) {
      SCOPED_TRACE(tool);
      ASSERT_TRUE(runShell(std::string(tool) + " >reference.pnm"));
      const RgbPicture reference = readPnm(readBytes("reference.pnm"));
      ASSERT_EQ(reference.width, c.width);
      ASSERT_EQ(reference.height, c.height);
      const RgbPicture ours = decodeGif(c.file);
      ASSERT_EQ(ours.width, c.width);
      const PixelComparison comparison = comparePixels(ours.pixels, reference.pixels, c.width);
      EXPECT_EQ(comparison.differing, 0u) << "of " << reference.pixels.size() << " pixels, " << comparison.first;
    }
  }
}
