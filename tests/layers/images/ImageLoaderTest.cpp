/*
 * Writes small image files to disk, either from bytes built here or through command-line tools,
 * and loads them back through ImageLoader, loadLayerRle_RLE and loadRle. Refused files are judged
 * by the exact error text together with what was printed and logged; accepted ones are compared
 * pixel by pixel with the source data or with another tool's decode. The log is reached through
 * the shared logstream::instance(), so the loops that search it reset and reopen it before the
 * load they judge. Tests that depend on an external tool skip themselves when it is missing.
 */
#include "layers/images/ImageLoader.h"

#include <functional>

#include "layers/ImageFixtures.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Layer8bpp.h"
#include "layers/surfaces/LayerRle.h"
#include "layers/surfaces/Palette.h"
#include "layers/images/RleFile.h"
#include "layers/images/RlePacker.h"
#include "support/ScriptFixture.h"

namespace {
// Adds a layer manager and a combined check of error text and printed text to ScriptFixture, whose
// errorOf, logLines and file helpers the tests use. GoogleTest builds a new fixture object for
// each test, so a test cannot rely on layers_ from an earlier one.
class ImageLoaderTest : public ScriptFixture {
 protected:
  // The error of `load` and what it wrote to the standard output.
  static std::string errorAndOutputOf(const std::function<void()>& load, std::string& standardOutput) {
    // GoogleTest allows one stdout capture at a time, so the capture has to be ended before the
    // next row starts one. It is also ended before the caller's EXPECT lines run, because failure
    // reports go to stdout and would vanish into the capture.
    testing::internal::CaptureStdout();
    std::string message = errorOf(load);
    standardOutput = testing::internal::GetCapturedStdout();
    return message;
  }

  // Declared in the derived class, so it is built after ScriptFixture and destroyed before it.
  ScopedLayerManager layers_;
};

// A 3 x 2 picture with index 0xC5 (which the file must write as a run) and its colours.
const std::vector<uint8_t> kIndices = {1, 0xC5, 2, 2, 1, 0};
// The first argument is the index itself, so no two of the 256 entries are equal and a wrong index
// shows up as a wrong colour. Index 5, for example, becomes packRgb(5, 250, 2).
ColorTable smallColors() {
  ColorTable colors{};
  for (uint32_t i = 0; i < 256; ++i) colors[i] = packRgb(i, 255 - i, i / 2);
  return colors;
}

// Four 32-bit fields and 256 four-byte colours make 1040 bytes, and the packed data is appended
// after them. packedSize is written as given and not compared with what follows, which lets a test
// claim 13 bytes and append 12.
Bytes rleHeader(uint32_t magic, uint32_t packedSize, uint32_t width, uint32_t height) {
  Bytes b;
  b.u32(magic).u32(packedSize).u32(width).u32(height);
  for (int i = 0; i < 256; ++i) b.u8({i, 1, 2, 255 - i});  // blue, green, red, alpha
  return b;
}

// Each line a literal of n pixels and a run of the rest: 7 + n bytes.
Bytes rleLines(int width, const std::vector<int>& literalLengths) {
  // Line offsets count from the start of the packed data, so the table's own 4 bytes per line are
  // part of them. For width 2 and one literal of 1 pixel, the table holds the offset 4 and the
  // tokens take 8 bytes, 12 in all.
  const int height = static_cast<int>(literalLengths.size());
  Bytes table, tokens;
  for (int n : literalLengths) {
    // The offset has to be taken before the line's tokens are appended, since tokens.size() at
    // this point is where the line begins.
    table.u32(static_cast<uint32_t>(4 * height + tokens.size()));
    // A positive count opens a literal: the count, one alpha, then n indices. A negative count,
    // stored as 16-bit two's complement, is a run of one alpha and one index; width 64 with n = 28
    // gives -36, or 0xFFDC. Keep n between 1 and width - 1, because at either end one of the two
    // counts would be 0, which the reader refuses.
    tokens.u16(n).u8({255}).fill(static_cast<size_t>(n), 9).u16(-(width - n) & 0xFFFF).u8({255, 3});
  }
  return table.append(tokens);
}

// Takes its argument by value, so the caller's bytes keep their full length. With size 1039 on a
// bare rleHeader, the last of the 1040 header bytes goes missing and the palette is one byte
// short.
Bytes cut(Bytes b, size_t size) {
  b.data.resize(size);
  return b;
}

}  // namespace

// The text after the first dot is compared whole and with its case. "title.pcx.bak" therefore
// yields "pcx.bak", and "gfx.old/logo.pcx" yields "old/logo.pcx" because a dot in a folder name
// counts too; neither is a known extension.
TEST(ImageFormat, ExtensionIsTheTextAfterTheFirstDot) {
  struct Case {
    const char* name;
    ImageFormat format;
  } cases[] = {
      {"title.pcx", ImageFormat::Pcx},      {"title.PCX", ImageFormat::Unknown},
      {"title.Pcx", ImageFormat::Unknown},  {"title.pcx.bak", ImageFormat::Unknown},
      {"gfx.old/logo.pcx", ImageFormat::Unknown}, {"gfx/logo.gif", ImageFormat::Gif},
      {"photo.bmp", ImageFormat::Bmp},      {"photo.jpg", ImageFormat::Jpg},
      {"photo.jpeg", ImageFormat::Unknown}, {"sprite.rle", ImageFormat::Rle},
      {"pcx", ImageFormat::Unknown},        {"title.", ImageFormat::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(imageFormatOf(c.name), c.format) << c.name;
}

// Runs a table of bad files, each paired with the loader that must refuse it, and compares the
// message in full. The same bytes go through several loaders because the prefix of the message
// depends on the loader, for example loadPcx against loadPalettePcx.
TEST_F(ImageLoaderTest, EveryMessageFromAMinimalBadFile) {
  auto layer32 = [](const std::string& name) { ImageLoader::LoadLayer32bpp(name); };
  auto layer8 = [](const std::string& name) { ImageLoader::LoadLayer8bpp(name); };
  auto palette = [](const std::string& name) { ImageLoader::LoadPalette(name); };
  auto rleFile = [](const std::string& name) { loadLayerRle_RLE(name); };
  // The name "null" asks for packing without an alpha map, so the bitmap is the one file that can
  // fail here.
  auto pack = [](const std::string& name) { loadRle(name, "null"); };
  // The bitmap is good.pcx, written once before the loop, so a refusal comes from the alpha map
  // under test or from the two not fitting together. Rows must not reuse that name for their own
  // file.
  auto packWithAlpha = [](const std::string& name) { loadRle("good.pcx", name); };
  auto packVariedWithAlpha = [](const std::string& name) { loadRle("varied.pcx", name); };

  const ColorTable colors = smallColors();
  writeBytes("good.pcx", pcxFile(3, 2, kIndices, colors));
  // Holds the same six indices as good.pcx but as 2 x 3 instead of 3 x 2. The pixel counts agree,
  // so a comparison of counts alone would miss the difference that the sizes row expects to be
  // reported.
  writeBytes("wide.pcx", pcxFile(2, 3, kIndices, colors));
  // Alphas a, b, b, b, b, c, d, d, d, d ... take 11 bytes per 5 pixels, above
  // the 2 bytes per pixel the packed data may take.
  std::vector<uint8_t> detailed(50 * 2);
  // Five pixels get alphas 0, 1, 1, 1, 1, the next five 2, 3, 3, 3, 3. The lone alpha costs a
  // 4-byte token (count, alpha, index) and the other four a 7-byte literal (count, alpha, four
  // indices), which gives the 11 bytes.
  for (size_t i = 0; i < detailed.size(); ++i) detailed[i] = static_cast<uint8_t>((i / 5) * 2 + (i % 5 != 0));
  std::vector<uint8_t> varied(50 * 2);
  // Neighbouring indices must differ. With one repeated index, the four pixels of equal alpha
  // would shrink to a 4-byte run, 8 bytes per 5 pixels, and the packing would stay under the
  // limit.
  for (size_t i = 0; i < varied.size(); ++i) varied[i] = static_cast<uint8_t>(i);
  writeBytes("varied.pcx", pcxFile(50, 2, varied, colors));

  // Long enough for the 128-byte PCX header, so the zero first byte is the reason for the refusal
  // and not the length. In the rows about extensions, the loader's complaint about the name shows
  // that the PCX reader was not what answered.
  const Bytes badPcx = Bytes().fill(128, 0);
  const std::vector<uint32_t> rgb = {packRgb(1, 2, 3), packRgb(4, 5, 6), packRgb(7, 8, 9),
                                     packRgb(10, 11, 12), packRgb(13, 14, 15), packRgb(16, 17, 18)};
  const Bytes rgbPcx = pcxThreePlaneFile(3, 2, rgb);
  // Six signature bytes, the 4 x 4 screen and three more bytes make the full 13 bytes, so the
  // wrong signature is what stops this one. gifNoImage passes that check and then ends where the
  // first block should be.
  const Bytes gifGix = Bytes().text("GIX89a").u16(4).u16(4).u8({0, 0, 0});
  const Bytes gifNoImage = Bytes().text("GIF89a").u16(4).u16(4).u8({0, 0, 0});
  // At 62 bytes it is longer than the 54 bytes of headers, which leaves the type "BX" as the
  // fault. The BMP reader also prints its own text for this, and the row expects that in bmpOutput
  // beside the error message.
  const Bytes badBmp = Bytes().text("BX").fill(60, 0);
  const std::string bmpOutput = "\n\nError : Unsupported file format.\n\nFile : bad.bmp\n\n";
  const std::string notPcx = " (its first byte is 0, not 10 as a PCX file's is)";
  const std::string coloursNotIndices =
      " (it holds 24-bit colours in three planes, not colour indices; a Layer8bpp, a Palette and a packed sprite take "
      "256-colour files, 8 bits in one plane)";
  const std::string notGif = " (it starts with the bytes 0x47 0x49 0x58, not \"GIF\" as a GIF file does)";
  const std::string noImage = " (the file ends before any image: it holds no picture)";
  const Bytes rleMagic = rleHeader(0xBEEE, 8, 2, 1).append(rleLines(2, {1}));
  const Bytes rleCut = rleHeader(0xBEEF, 13, 2, 1).append(rleLines(2, {1}));     // 12 of 13 bytes
  const Bytes rleBroken = rleHeader(0xBEEF, 12, 3, 1).append(rleLines(2, {1}));  // 2 pixels for 3

  struct Case {
    const char* what;
    std::function<void(const std::string&)> load;
    // An empty name marks the row for a missing file: the loop then writes nothing and loads
    // missing.pcx.
    std::string fileName;
    Bytes bytes;
    std::string message;
    // Lines that must appear in the log in this order. One row fills it, the 32-bit load of a GIF
    // without an image, whose message stands between two kDashLine lines.
    std::vector<std::string> logLines = {};
    // Compared exactly, so the default "" demands that the load prints nothing.
    std::string standardOutput = "";
  } cases[] = {
      {"32-bit, upper case", layer32, "x.PCX", badPcx, "ImageLoader::LoadLayer32bpp : unknow file extention: x.PCX"},
      {"32-bit, rle", layer32, "x.rle", rleMagic, "ImageLoader::LoadLayer32bpp : unknow file extention: x.rle"},
      {"32-bit, no dot", layer32, "pcx", badPcx, "ImageLoader::LoadLayer32bpp : unknow file extention: pcx"},
      {"8-bit, bmp", layer8, "x.bmp", badBmp, "ImageLoader::LoadLayer8bpp : unknow file extention: x.bmp"},
      {"8-bit, jpg", layer8, "x.jpg", badPcx, "ImageLoader::LoadLayer8bpp : unknow file extention: x.jpg"},
      {"8-bit, rle", layer8, "x.rle", rleMagic, "ImageLoader::LoadLayer8bpp : unknow file extention: x.rle"},
      {"palette, bmp", palette, "x.bmp", badBmp, "ImageLoader::LoadPalette : unknow file extention: x.bmp"},
      {"palette, jpg", palette, "x.jpg", badPcx, "ImageLoader::LoadPalette : unknow file extention: x.jpg"},
      {"pcx, 32-bit", layer32, "bad.pcx", badPcx, "loadPcx error, the file was : bad.pcx" + notPcx},
      {"pcx, 8-bit", layer8, "bad.pcx", badPcx, "loadPcx error, the file was : bad.pcx" + notPcx},
      {"pcx, palette", palette, "bad.pcx", badPcx, "loadPalettePcx error, the file was : bad.pcx" + notPcx},
      {"pcx, bitmap to pack", pack, "bad.pcx", badPcx, "loadPcx error, the file was : bad.pcx" + notPcx},
      {"pcx, alpha map to pack", packWithAlpha, "bad.pcx", badPcx, "loadPcx error, the file was : bad.pcx" + notPcx},
      {"pcx, sizes differ", packWithAlpha, "wide.pcx", pcxFile(2, 3, kIndices, colors),
       "loadPcx error, bitmap and alphamap have different sizes : (good.pcx & wide.pcx)"},
      {"pcx, too detailled", packVariedWithAlpha, "detailed.pcx", pcxFile(50, 2, detailed, colors),
       std::string(kRleTooDetailed) + ", the file was : varied.pcx"},
      {"pcx 24-bit, 8-bit", layer8, "rgb.pcx", rgbPcx, "loadPcx error, the file was : rgb.pcx" + coloursNotIndices},
      {"pcx 24-bit, palette", palette, "rgb.pcx", rgbPcx,
       "loadPalettePcx error, the file was : rgb.pcx" + coloursNotIndices},
      {"pcx 24-bit, bitmap to pack", pack, "rgb.pcx", rgbPcx,
       "loadPcx error, the file was : rgb.pcx" + coloursNotIndices},
      {"pcx 24-bit, alpha map to pack", packWithAlpha, "rgb.pcx", rgbPcx,
       "loadPcx error, the file was : rgb.pcx" + coloursNotIndices},
      {"gif get_size, 32-bit", layer32, "bad.gif", gifGix, "loadGif error, the file was : bad.gif" + notGif},
      {"gif get_size, 8-bit", layer8, "bad.gif", gifGix, "loadGif error in get_size, the file was : bad.gif" + notGif},
      {"gif get_size, palette", palette, "bad.gif", gifGix,
       "loadPaletteGif error in get_size, the file was : bad.gif" + notGif},
      {"gif read_gif, 32-bit", layer32, "bad.gif", gifNoImage,
       "loadGif error in read_gif, the file was : bad.gif" + noImage,
       {kDashLine, "loadGif error in read_gif, the file was : bad.gif" + noImage, kDashLine}},
      {"gif read_gif, 8-bit", layer8, "bad.gif", gifNoImage,
       "loadGif error in read_gif, the file was : bad.gif" + noImage},
      {"gif read_gif, palette", palette, "bad.gif", gifNoImage,
       "loadGif error in read_gif_8, the file was : bad.gif" + noImage},
      {"bmp", layer32, "bad.bmp", badBmp,
       "loadBmp error, the file was : bad.bmp (it starts with the bytes 0x42 0x58, not \"BM\" or \"BA\" as a BMP file "
       "does)",
       {}, bmpOutput},
      {"pcx, width 0", layer32, "narrow.pcx", pcxFile(0, 2, {}, colors),
       "loadPcx error, the file was : narrow.pcx (the picture is 0 x 2 pixels; a picture is at least 1 x 1)"},
      {"bmp, height 0", layer32, "flat.bmp", bmpFile(2, 0, 24, 0, 0, {}),
       "loadBmp error, the file was : flat.bmp (the picture is 2 x 0 pixels; a picture is at least 1 x 1)"},
      {"jpg header", layer32, "bad.jpg", Bytes().text("not a jpeg"),
       "loadJpg error, Cannot read JPEG file header from bad.jpg (it starts with the bytes 0x6E 0x6F, not the JPEG "
       "start marker 0xFF 0xD8)"},
      {"jpg data", layer32, "bad.jpg", jpegWithScan(8, 8, 2),
       "loadJpg error, Cannot read image data from bad.jpg (it has 2 channels; grey files of 1 channel, colour ones "
       "of 3 and CMYK ones of 4 are read)"},
      {"rle magic", rleFile, "bad.rle", rleMagic, "loadRle error, the file was : bad.rle"},
      {"rle cut short", rleFile, "bad.rle", rleCut, "loadRle error, the file was : bad.rle"},
      {"rle tokens short of the width", rleFile, "bad.rle", rleBroken, "loadRle error, the file was : bad.rle"},
      {"rle magic, palette", palette, "bad.rle", rleMagic, "loadPaletteRle error, the file was : bad.rle"},
      {"rle palette cut", palette, "bad.rle", cut(rleHeader(0xBEEF, 0, 1, 1), 1039),
       "loadPaletteRle error, the file was : bad.rle"},
      {"missing file", layer32, "", Bytes(), "Could not open file missing.pcx on disk"},
  };
  for (const Case& c : cases) {
    // Starts the row with a fresh log, so that the lines examined below belong to this load and
    // not to an earlier row.
    logstream::instance().reset();
    logstream::instance().open();
    std::string name = c.fileName;
    if (name.empty())
      name = "missing.pcx";
    else
      writeBytes(name, c.bytes);
    std::string printed;
    EXPECT_EQ(errorAndOutputOf([&] { c.load(name); }, printed), c.message) << c.what;
    EXPECT_EQ(printed, c.standardOutput) << c.what;
    EXPECT_TRUE(logHasInOrder(c.logLines)) << c.what;
    // A refused file never shows as created.
    for (const std::string& line : logLines()) EXPECT_EQ(line.find("loadLayerRle_RLE"), std::string::npos) << c.what;
  }
}

// One file goes through three loaders: the 32-bit layer must hold colors[index], the 8-bit layer
// the bare index and the palette all 256 entries, including those that no pixel uses.
TEST_F(ImageLoaderTest, PcxGivesColoursIndicesAndItsPalette) {
  const ColorTable colors = smallColors();
  writeBytes("pic.pcx", pcxFile(3, 2, kIndices, colors));
  std::unique_ptr<Layer32bpp> picture = ImageLoader::LoadLayer32bpp("pic.pcx");
  std::unique_ptr<Layer8bpp> indices = ImageLoader::LoadLayer8bpp("pic.pcx");
  std::unique_ptr<Palette> palette = ImageLoader::LoadPalette("pic.pcx");
  // The sizes are asserted before the loop because it reads six pixels from raw pointers; a
  // smaller layer would be read past its end.
  ASSERT_EQ(picture->width, 3);
  ASSERT_EQ(picture->height, 2);
  ASSERT_EQ(indices->width, 3);
  ASSERT_EQ(indices->height, 2);
  for (size_t i = 0; i < kIndices.size(); ++i) {
    EXPECT_EQ(picture->pixels[i], colors[kIndices[i]]) << i;
    EXPECT_EQ(indices->pixels[i], kIndices[i]) << i;
  }
  for (size_t i = 0; i < 256; ++i) ASSERT_EQ(palette->entries[i].packed(), colors[i]) << i;
}

TEST_F(ImageLoaderTest, ThreePlanePcxGivesItsColours) {
  // 0xC3 and 0xFF have their two top bits set, which marks a run count in PCX data, so they can be
  // stored only as the value of a run. They sit in the first and the last pixel, where a misread
  // would also shift what follows.
  const std::vector<uint32_t> rgb = {packRgb(1, 2, 0xC3), packRgb(4, 5, 6),    packRgb(7, 8, 9),
                                     packRgb(10, 11, 12), packRgb(13, 14, 15), packRgb(0xFF, 17, 18)};
  writeBytes("rgb.pcx", pcxThreePlaneFile(3, 2, rgb));
  std::unique_ptr<Layer32bpp> picture = ImageLoader::LoadLayer32bpp("rgb.pcx");
  ASSERT_EQ(picture->width, 3);
  ASSERT_EQ(picture->height, 2);
  EXPECT_EQ(std::vector<uint32_t>(picture->pixels, picture->pixels + 6), rgb);
}

TEST_F(ImageLoaderTest, RleFileGivesItsSpriteAndItsPaletteWithAlpha) {
  // 18 lines of 35 token bytes and 14 of 34, after the 128-byte line table: 1234 bytes.
  std::vector<int> literals(18, 28);
  // resize keeps the 18 values of 28 and appends 14 values of 27, which makes 32 lines: 18 x 35 +
  // 14 x 34 + 128 = 1234.
  literals.resize(32, 27);
  const Bytes packed = rleLines(64, literals);
  ASSERT_EQ(packed.size(), 1234u);
  // Three more bytes follow the packed data. The header's 1234 decides where the sprite ends, so
  // they must not show up in packedSize or the pixels.
  writeBytes("sprite.rle", rleHeader(0xBEEF, 1234, 64, 32).append(packed).u8({1, 2, 3}));

  std::unique_ptr<LayerRle> sprite = loadLayerRle_RLE("sprite.rle");
  EXPECT_EQ(sprite->width, 64);
  EXPECT_EQ(sprite->height, 32);
  ASSERT_EQ(sprite->packedSize, 1234);
  EXPECT_EQ(std::vector<uint8_t>(sprite->pixels, sprite->pixels + 1234), packed.data);
  // Counts matching lines, so that a success message logged twice fails as well as one that is
  // absent.
  int created = 0;
  for (const std::string& line : logLines())
    created += line == "loadLayerRle_RLE: LayerRle created : 64x32 , packedSize = 1234";
  EXPECT_EQ(created, 1);

  std::unique_ptr<Palette> palette = ImageLoader::LoadPalette("sprite.rle");
  // The four bytes that rleHeader writes per entry are read as one little-endian number with alpha
  // on top: entry 0 is 0xFF020100 and entry 255 is 0x000201FF. The unsigned i keeps the shift by
  // 24 out of signed overflow.
  for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(palette->entries[i].packed(), (255 - i) << 24 | 2 << 16 | 1 << 8 | i);
}

TEST_F(ImageLoaderTest, PackedFromABitmapAndAnAlphaMap) {
  const ColorTable colors = smallColors();
  writeBytes("fives.pcx", pcxFile(8, 2, std::vector<uint8_t>(16, 5), colors));
  std::unique_ptr<LayerRle> opaque = loadRle("fives.pcx", "null");
  EXPECT_EQ(opaque->width, 8);
  EXPECT_EQ(opaque->height, 2);
  Bytes runs;
  // The two line offsets take 8 bytes, so the lines start at 8 and 12 and the total is 16.
  // Although all 16 pixels are equal, a run ends with its line, hence two runs of -8 instead of
  // one of -16. Without an alpha map the alpha is 255.
  runs.u32(8).u32(12).u16(-8 & 0xFFFF).u8({255, 5}).u16(-8 & 0xFFFF).u8({255, 5});
  ASSERT_EQ(opaque->packedSize, 16);
  EXPECT_EQ(std::vector<uint8_t>(opaque->pixels, opaque->pixels + 16), runs.data);

  writeBytes("fours.pcx", pcxFile(5, 1, std::vector<uint8_t>(5, 4), colors));
  // The alpha comes from the indices of this file and not from its colours: the palette is all
  // zero, yet 9 and 7 are expected in the tokens.
  writeBytes("alpha.pcx", pcxFile(5, 1, std::vector<uint8_t>{9, 7, 7, 7, 7}, ColorTable{}));
  std::unique_ptr<LayerRle> blended = loadRle("fours.pcx", "alpha.pcx");
  Bytes tokens;
  // The first pixel's alpha differs from its neighbour's, so it becomes a token of alpha and index
  // pairs, whose count is 1024 plus the number of pairs: 1025 for one. The four pixels of alpha 7
  // and index 4 follow as a run of -4.
  tokens.u32(4).u16(1025).u8({9, 4}).u16(-4 & 0xFFFF).u8({7, 4});
  ASSERT_EQ(blended->packedSize, static_cast<int>(tokens.size()));
  EXPECT_EQ(std::vector<uint8_t>(blended->pixels, blended->pixels + tokens.size()), tokens.data);
}

TEST_F(ImageLoaderTest, ArchiveModeReadsImagesFromTheArchive) {
  const Bytes file = pcxFile(3, 2, kIndices, smallColors());
  // Built from a pair of iterators because the file contains zero bytes, at which a string made
  // from a plain char pointer would end.
  writeZip("demo.zip", {{"gfx/pic.pcx", std::string(file.data.begin(), file.data.end())}});
  InputFile::setArchive("demo.zip");
  std::unique_ptr<Layer8bpp> indices = ImageLoader::LoadLayer8bpp("gfx/pic.pcx");
  EXPECT_EQ(std::vector<uint8_t>(indices->pixels, indices->pixels + 6), kIndices);
  // The name has to match the archive's entry with its folder; the bare file name is not found,
  // and the message names the archive.
  EXPECT_EQ(errorOf([] { ImageLoader::LoadLayer8bpp("pic.pcx"); }),
            "Could not locate file pic.pcx in archive demo.zip");
}

TEST_F(ImageLoaderTest, GifImageLargerThanItsScreenIsCutAtTheScreenEdges) {
  if (!toolExists("ppmtogif")) GTEST_SKIP() << "ppmtogif is missing: run scripts/install-deps.sh tests as root";
  writeFile("source.ppm", makePpm(6, 5, 7));
  // The reference is giftopnm's decode of the untouched file. The smaller screen is patched into a
  // copy later, so the expected pixels do not depend on how that tool treats an image larger than
  // its screen.
  ASSERT_TRUE(runShell("ppmtogif source.ppm >full.gif && giftopnm full.gif >reference.pnm"));
  const RgbPicture reference = readPnm(readBytes("reference.pnm"));
  ASSERT_EQ(reference.width, 6);
  Bytes small;
  small.data = readBytes("full.gif");
  // Bytes 6 and 8 are the low bytes of the little-endian screen width and height. Their high bytes
  // are already 0 for a picture this small.
  small.data[6] = 4;  // logical screen 4 x 3, the image stays 6 x 5
  small.data[8] = 3;
  writeBytes("small.gif", small);
  // The layer shows the image's top left 4 x 3 pixels.
  std::unique_ptr<Layer32bpp> picture = ImageLoader::LoadLayer32bpp("small.gif");
  std::unique_ptr<Layer8bpp> indices = ImageLoader::LoadLayer8bpp("small.gif");
  std::unique_ptr<Palette> palette = ImageLoader::LoadPalette("small.gif");
  ASSERT_EQ(picture->width, 4);
  ASSERT_EQ(picture->height, 3);
  ASSERT_EQ(indices->elementCount(), 12u);
  for (size_t i = 0; i < 12; ++i) {
    // The layer is 4 pixels wide but the reference is 6, so i is split into row and column first.
    // For i = 5 that is row 1, column 1, which is pixel 7 of the reference.
    const uint32_t expected = reference.pixels[i / 4 * 6 + i % 4];
    EXPECT_EQ(picture->pixels[i], expected) << i;
    EXPECT_EQ(palette->entries[indices->pixels[i]].packed(), expected) << i;
  }
  // Pixels dropped at the screen's edge are not missing data, so the message about a picture cut
  // short must stay out of the log.
  for (const std::string& line : logLines()) EXPECT_EQ(line.find("end early"), std::string::npos) << line;
}

// Each format's file cut to half its bytes still loads, shows its picture as
// far as its data go and says so in the log, once; the whole file says nothing.
TEST_F(ImageLoaderTest, PicturesCutShortShowWhatTheyHoldAndSaySoOnce) {
  // An odd width makes the rows need padding: 37 pixels of 24 bits are 111 bytes, which a BMP file
  // fills up to 112.
  constexpr int kWidth = 37, kHeight = 23;
  // The part of the picture each cut file still shows: rows of the tool's
  // decode of the whole file, the other rows as the decoder leaves them.
  using Check = std::function<void(const Layer32bpp& cut, const RgbPicture& whole)>;
  auto row = [](const Layer32bpp& layer, int y) {
    return std::vector<uint32_t>(layer.pixels + y * layer.width, layer.pixels + (y + 1) * layer.width);
  };
  auto referenceRow = [](const RgbPicture& picture, int y) {
    return std::vector<uint32_t>(picture.pixels.begin() + y * picture.width,
                                 picture.pixels.begin() + (y + 1) * picture.width);
  };
  const std::vector<uint32_t> black(kWidth, 0);
  // Fits formats stored from the top down. Half the file is enough for row 0 but does not reach
  // the last row, which stays 0.
  const Check topRowShowsLastRowBlack = [&](const Layer32bpp& cut, const RgbPicture& whole) {
    EXPECT_EQ(row(cut, 0), referenceRow(whole, 0));
    EXPECT_EQ(row(cut, kHeight - 1), black);
  };
  struct Case {
    const char* name;
    const char* tool;
    const char* write;      // from source.ppm to the file
    const char* reference;  // the whole file to reference.pnm
    Check check;
  } cases[] = {
      // The cut falls in the indices: the palette after them is gone, so every
      // colour is 0 (the indices the file still holds load as a Layer8bpp).
      {"cut.pcx", "ppmtopcx", "ppmtopcx -8bit source.ppm >cut.pcx", "pcxtoppm cut.pcx",
       [&](const Layer32bpp& cut, const RgbPicture&) {
         for (int y = 0; y < kHeight; ++y) EXPECT_EQ(row(cut, y), black) << y;
       }},
      {"rgb.pcx", "convert", "convert source.ppm PCX:rgb.pcx", "pcxtoppm rgb.pcx", topRowShowsLastRowBlack},
      {"cut.gif", "ppmtogif", "ppmtogif source.ppm >cut.gif", "giftopnm cut.gif",
       [&](const Layer32bpp& cut, const RgbPicture& whole) {
         // The last row is checked through its indices because an unread index is 0, and the
         // colour it shows is whatever the palette has at entry 0, not necessarily black.
         EXPECT_EQ(row(cut, 0), referenceRow(whole, 0));
         const std::unique_ptr<Layer8bpp> indices = ImageLoader::LoadLayer8bpp("cut.gif");
         EXPECT_EQ(std::vector<uint8_t>(indices->pixels + (kHeight - 1) * kWidth, indices->pixels + kHeight * kWidth),
                   std::vector<uint8_t>(kWidth, 0));
       }},
      // Bottom-up: the bottom rows come first.
      {"cut.bmp", "ppmtobmp", "ppmtobmp -bpp 24 source.ppm >cut.bmp", "bmptopnm cut.bmp",
       [&](const Layer32bpp& cut, const RgbPicture& whole) {
         EXPECT_EQ(row(cut, kHeight - 1), referenceRow(whole, kHeight - 1));
         EXPECT_EQ(row(cut, 0), black);
       }},
      // libjpeg-turbo makes up the missing part, as djpeg shows it.
      {"cut.jpg", "cjpeg", "cjpeg source.ppm >cut.jpg", "djpeg -pnm half.jpg",
       [&](const Layer32bpp& cut, const RgbPicture& whole) {
         for (int y = 0; y < kHeight; ++y) EXPECT_EQ(row(cut, y), referenceRow(whole, y)) << y;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // GTEST_SKIP returns from the whole test, so the first missing tool also ends the cases after
    // it.
    if (!toolExists(c.tool)) GTEST_SKIP() << c.tool << " is missing: run scripts/install-deps.sh tests as root";
    writeFile("source.ppm", makePpm(kWidth, kHeight, 40));
    ASSERT_TRUE(runShell(c.write));
    std::vector<uint8_t> file = readBytes(c.name);
    // The JPEG's reference is djpeg's decode of the cut file, which warns of
    // the cut with exit status 2.
    writeBytes("half.jpg", std::span<const uint8_t>(file).first(file.size() / 2));
    // Has to run while the file under c.name is still whole, since it is overwritten with its
    // first half below. The exit status is left unasserted for djpeg's sake; a failed decode shows
    // in the width check instead.
    runShell(std::string(c.reference) + " >reference.pnm");
    const RgbPicture reference = readPnm(readBytes("reference.pnm"));
    ASSERT_EQ(reference.width, kWidth);
    const std::string line = std::string(c.name) + ": image data end early, the rest of the picture is left as it is";

    // The whole file is loaded first, with a log of its own, to show that the message is tied to
    // the cut and does not come with ordinary files.
    logstream::instance().reset();
    logstream::instance().open();
    ImageLoader::LoadLayer32bpp(c.name);
    for (const std::string& logged : logLines()) EXPECT_EQ(logged.find("end early"), std::string::npos) << logged;

    file.resize(file.size() / 2);
    writeBytes(c.name, file);
    // Clears the log again so that the count below covers the load of the cut file alone.
    logstream::instance().reset();
    logstream::instance().open();
    std::unique_ptr<Layer32bpp> cut = ImageLoader::LoadLayer32bpp(c.name);
    ASSERT_EQ(cut->width, kWidth);
    ASSERT_EQ(cut->height, kHeight);
    int said = 0;
    for (const std::string& logged : logLines()) said += logged == line;
    EXPECT_EQ(said, 1);
    // Comes after the log has been counted, because the GIF check loads the same cut file once
    // more and may log on its own.
    c.check(*cut, reference);
  }
}

namespace {
// Reads a little-endian field of up to 4 bytes, so 0x28, 0, 0, 0 gives 40. Bytes past the end
// count as 0, which lets a tool's unexpectedly short output fail the form check instead of being
// read out of bounds.
uint32_t fieldAt(std::span<const uint8_t> b, size_t at, size_t size) {
  uint32_t value = 0;
  for (size_t i = 0; i < size && at + i < b.size(); ++i) value |= uint32_t{b[at + i]} << (8 * i);
  return value;
}
// True when the tool wrote the form the case is about.
template <uint32_t kInfoSize, uint32_t kBits>
bool bmpOf(std::span<const uint8_t> b) {
  // Offset 14 holds the info header's size and offset 28 the bit count. The 12-byte header keeps
  // its bit count elsewhere, so for that form the size alone decides and kBits is ignored.
  return fieldAt(b, 14, 4) == kInfoSize && (kInfoSize == 12 || fieldAt(b, 28, 2) == kBits);
}
// Byte 3 is the bits per pixel and byte 65 the number of planes. The size test comes first so that
// a shorter file answers false before either byte is touched.
template <uint8_t kBits, uint8_t kPlanes>
bool pcxOf(std::span<const uint8_t> b) {
  return b.size() > 65 && b[3] == kBits && b[65] == kPlanes;
}
}  // namespace

// Pictures that the common tools write in forms the readers do not read are
// refused with what the file is and what is read instead.
TEST_F(ImageLoaderTest, PicturesInFormsNotReadSayWhatTheyAreAndWhatIsRead) {
  const std::string os2 = " (its header is the 12-byte OS/2 1.x form; Windows headers of 40 bytes or more are read)";
  const std::string bits32 = " (it has 32 bits per pixel; 1, 4, 8 and 24 bits per pixel are read)";
  const std::string pcxRead = "; 8 bits in one plane and 8 bits in three planes are read)";
  const char* const unsupportedBits = "\nError : Unsupported biBitCount.\n\n";
  // A PPM has no alpha, so these options add one at half strength to make convert write 32 bits
  // per pixel.
  const char* const alpha = "-alpha set -channel A -evaluate set 50% +channel";
  struct Case {
    const char* tool;
    std::string write;  // from source.ppm to the file
    // The number of colours steers the form ppmtopcx can write: the rows use 2 for one bit in one
    // plane, 4 for two bits or for 2 and 3 planes, and 12 for four bits or 4 planes.
    int colours;        // of the source picture
    bool (*variant)(std::span<const uint8_t>);
    std::string file;
    std::string message;
    const char* standardOutput = "";
  } cases[] = {
      {"ppmtobmp", "ppmtobmp -os2 source.ppm >os2.bmp", 40, bmpOf<12, 0>, "os2.bmp",
       "loadBmp error, the file was : os2.bmp" + os2},
      {"convert", "convert source.ppm bmp2:im2.bmp", 40, bmpOf<12, 0>, "im2.bmp",
       "loadBmp error, the file was : im2.bmp" + os2},
      {"convert", std::string("convert source.ppm ") + alpha + " BMP:alpha.bmp", 40, bmpOf<124, 32>, "alpha.bmp",
       "loadBmp error, the file was : alpha.bmp" + bits32, unsupportedBits},
      {"convert", std::string("convert source.ppm ") + alpha + " -define bmp3:alpha=true bmp3:alpha3.bmp", 40,
       bmpOf<40, 32>, "alpha3.bmp", "loadBmp error, the file was : alpha3.bmp" + bits32, unsupportedBits},
      {"ppmtopcx", "ppmtopcx source.ppm >planes4.pcx", 12, pcxOf<1, 4>, "planes4.pcx",
       "loadPcx error, the file was : planes4.pcx (1 bit per pixel in 4 planes" + pcxRead},
      {"ppmtopcx", "ppmtopcx -planes 3 source.ppm >planes3.pcx", 4, pcxOf<1, 3>, "planes3.pcx",
       "loadPcx error, the file was : planes3.pcx (1 bit per pixel in 3 planes" + pcxRead},
      {"ppmtopcx", "ppmtopcx -planes 2 source.ppm >planes2.pcx", 4, pcxOf<1, 2>, "planes2.pcx",
       "loadPcx error, the file was : planes2.pcx (1 bit per pixel in 2 planes" + pcxRead},
      {"ppmtopcx", "ppmtopcx source.ppm >bits1.pcx", 2, pcxOf<1, 1>, "bits1.pcx",
       "loadPcx error, the file was : bits1.pcx (1 bit per pixel in one plane" + pcxRead},
      {"ppmtopcx", "ppmtopcx -packed source.ppm >bits2.pcx", 4, pcxOf<2, 1>, "bits2.pcx",
       "loadPcx error, the file was : bits2.pcx (2 bits per pixel in one plane" + pcxRead},
      {"ppmtopcx", "ppmtopcx -packed source.ppm >bits4.pcx", 12, pcxOf<4, 1>, "bits4.pcx",
       "loadPcx error, the file was : bits4.pcx (4 bits per pixel in one plane" + pcxRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.write);
    if (!toolExists(c.tool)) GTEST_SKIP() << c.tool << " is missing: run scripts/install-deps.sh tests as root";
    writeFile("source.ppm", makePpm(37, 23, c.colours));
    ASSERT_TRUE(runShell(c.write + " 2>/dev/null"));
    // Checks the tool's output before judging the loader, so a tool that picks another form is
    // reported as such and not as a wrong error message.
    ASSERT_TRUE(c.variant(readBytes(c.file))) << "the tool did not write the form";
    std::string printed;
    EXPECT_EQ(errorAndOutputOf([&] { ImageLoader::LoadLayer32bpp(c.file); }, printed), c.message);
    EXPECT_EQ(printed, c.standardOutput);
  }
}
