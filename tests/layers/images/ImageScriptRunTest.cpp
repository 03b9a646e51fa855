// Whole runs of the player loading images: a malformed file of any kind ends
// the run with its error (exit status 1), pixel data cut short or damaged
// inside an accepted file still load (a cut one named once in the log), and surfaces, palettes and their effects
// work from a script, from disk or from the archive.
#include <gtest/gtest.h>

#include "layers/ImageFixtures.h"
#include "layers/images/RlePacker.h"
#include "support/JpegTestWriter.h"
#include "support/TestSupport.h"

namespace {
// Takes its bytes by value, so the caller's copy stays whole; `ball` is cut in two cases and must
// be intact for the second. The size must be below the present one: a larger one would make resize
// append zeros instead of cutting.
Bytes cut(Bytes b, size_t size) {
  b.data.resize(size);
  return b;
}

// The corners are inclusive, as in the PCX format, so a side is max - min + 1: 5 to 4 gives width
// 0, and -20000 to 20000 gives 40001. That is how cases reach sizes that no single 16-bit field
// could state.
Bytes pcxHeader(int xmin, int ymin, int xmax, int ymax) {
  Bytes b;
  // The mask keeps the low 16 bits, so a negative corner is stored in two's complement: -32768
  // becomes 0x8000.
  b.u8({10, 5, 1, 8}).u16(xmin & 0xFFFF).u16(ymin & 0xFFFF).u16(xmax & 0xFFFF).u16(ymax & 0xFFFF);
  // Twelve bytes are written so far, so 116 zeros make up the 128-byte header. The plane count and
  // the bytes per line, which come later in it, therefore stay 0; the case "pcx data cut short"
  // expects a file with such a header to load.
  return b.fill(128 - b.size(), 0);
}

// The three zeros are the flags, background index and aspect ratio of the logical screen. Flags of
// 0 announce no global colour table, so whatever a case appends next is read as the first block.
Bytes gifScreen(int width, int height) { return Bytes().text("GIF89a").u16(width).u16(height).u8({0, 0, 0}); }

// The pixel data start after the colour table of 8 bits, at 54 otherwise.
Bytes bmpHeader(int32_t width, int32_t height, int bits, int compression = 0) {
  // 54 is the 14-byte file header plus the 40-byte info header; 1024 is 256 colour entries of 4
  // bytes. Only the offset accounts for the table: a caller asking for 8 bits must append those
  // 1024 bytes itself before any pixel data.
  const uint32_t dataOffset = bits == 8 ? 54 + 1024 : 54;
  Bytes b;
  // The file size field states 64 bytes of pixel data, whatever the caller appends.
  b.text("BM").u32(dataOffset + 64).u32(0).u32(dataOffset).u32(40).u32(static_cast<uint32_t>(width));
  // The cast keeps the bit pattern of a negative height, which is how BMP marks rows stored
  // top-down: -9000 means 9000 rows. The 20 zeros fill the info header to its 40 bytes, and their
  // "colours used" field of 0 means the full table at 8 bits.
  b.u32(static_cast<uint32_t>(height)).u16(1).u16(bits).u32(static_cast<uint32_t>(compression)).fill(20, 0);
  return b;
}

// Builds a picture one line high: four 32-bit fields, 1024 zero bytes, then the packed data.
// `packedSize` is written as given and never compared with `packed`, so a case can state more
// bytes than the file holds.
Bytes rleFile(uint32_t magic, uint32_t packedSize, uint32_t width, std::vector<uint8_t> packed) {
  Bytes b;
  b.u32(magic).u32(packedSize).u32(width).u32(1).fill(1024, 0);
  return b.append(packed);
}
// Eight bytes long. The three cases that use it each change one header field from magic 0xBEEF,
// size 8 and width 2: the magic to 0xBEEE, the size to 9, or the width to 1.
const std::vector<uint8_t> kRunOf2 = {4, 0, 0, 0, 0xFE, 0xFF, 255, 1};

// Alphas that change twice in every five pixels. Each group of five is one even value followed by
// four of the next odd one: 0 1 1 1 1, then 2 3 3 3 3, up to 38 39 39 39 39, so nothing wraps in 8
// bits. Used with variedIndices(), which has the same 50 x 2 size, to make a picture the packer
// refuses as too detailed.
Bytes detailedAlphas() {
  std::vector<uint8_t> alphas(50 * 2);
  for (size_t i = 0; i < alphas.size(); ++i) alphas[i] = static_cast<uint8_t>((i / 5) * 2 + (i % 5 != 0));
  return pcxFile(50, 2, alphas, ColorTable{});
}

// The 100 pixels take the values 0 to 99, so no two neighbours are equal and no run of one index
// exists.
Bytes variedIndices() {
  std::vector<uint8_t> indices(50 * 2);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i);
  return pcxFile(50, 2, indices, ColorTable{});
}

// Red and green change from pixel to pixel and wrap at 256, while blue stays at 200, so the
// picture is not one flat colour. The tests cut the file at 100 bytes to end it inside its header
// and at three quarters to end it inside its entropy data.
std::vector<uint8_t> smallJpeg() {
  JpegTestPicture picture;
  picture.width = 32;
  picture.height = 16;
  for (int i = 0; i < 32 * 16; ++i) picture.samples.insert(picture.samples.end(), {uint8_t(i), uint8_t(i * 3), 200});
  return writeTestJpeg(picture);
}

struct RunCase {
  const char* what;
  // May hold more lines after the first: the text is pasted in front of "\nend\n", so a case can
  // add further create or execute lines with its own "\n".
  std::string command;  // after "create "
  // For a case that expects an error, the refused picture must come first: expectRun looks only
  // for the first name on standard error.
  std::vector<std::pair<std::string, Bytes>> files;
  std::string message;  // the run's exception; empty: the run ends normally
  // Checked only when `message` is empty. Left empty as well, it demands that the log report no
  // picture as ending early.
  std::string cutShort = "";  // the file the log must name, once, as ending early
};

// Writes the case's files, runs a script made of its command and "end", and checks one of two
// outcomes, chosen by whether `message` is empty. The checks are EXPECT ones, so a failing case
// does not keep the later cases from running, and the trace names it.
void expectRun(const RunCase& c) {
  SCOPED_TRACE(c.what);
  // A fresh directory for each case, because many cases reuse names such as bad.pcx. It must
  // outlive the checks below, which read the log of the run.
  ScopedDemoDir dir;
  for (const auto& [name, bytes] : c.files) writeBytes(name, bytes);
  RunResult run = runScript(dir, "create " + c.command + "\nend\n");
  if (c.message.empty()) {
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_TRUE(logHasInOrder({"message : end of demo"}));
    const std::string cutLine = c.cutShort + ": image data end early, the rest of the picture is left as it is";
    // Counts the phrase in any line, whatever file it names, so a repeated report or one about
    // another file also fails. The count alone would not show which file was named; the check of
    // the full line does that.
    int cutLines = 0;
    for (const std::string& line : readLines("logfile.txt"))
      cutLines += line.find("image data end early") != std::string::npos;
    EXPECT_EQ(cutLines, c.cutShort.empty() ? 0 : 1);
    if (!c.cutShort.empty()) {
      EXPECT_TRUE(logHasInOrder({cutLine}));
    }
  } else {
    EXPECT_EQ(run.exitStatus, 1) << run.standardError;
    EXPECT_TRUE(logHasException(c.message));
    // A refused picture is named where the person running the player looks.
    if (!c.files.empty()) {
      EXPECT_NE(run.standardError.find(c.files.front().first), std::string::npos) << run.standardError;
    }
  }
}
}  // namespace

TEST(ImageScriptRun, MalformedFilesEndTheRunWithTheirError) {
  const std::vector<uint8_t> jpeg = smallJpeg();
  Bytes hugeJpeg = jpegWithScan(8, 8, 1);
  // These are the high bytes of the frame header's 16-bit big-endian height and width. The low
  // bytes keep the 8 given above, so each side reads 0xFF08 = 65288. The two offsets depend on the
  // layout jpegWithScan() writes and must move with it.
  hugeJpeg.data[76] = hugeJpeg.data[78] = 0xFF;  // 65288 x 65288
  // The cap of 67108864 pixels is 8192 x 8192. Several sizes also overflow 32-bit products: 65536
  // x 65536 is 2^32, which would wrap to 0, and 70000 x 70000 would wrap to 605032704. The
  // Zbuffer's 65536 x 32768 is 2^31, one more than a signed int holds. In the colour table case
  // the headers take 14 + 40 bytes and 252 colours take 1008, hence 1062.
  const RunCase cases[] = {
      {"pcx header", "Layer32bpp pic = bad.pcx", {{"bad.pcx", Bytes().fill(128, 0)}},
       "loadPcx error, the file was : bad.pcx (its first byte is 0, not 10 as a PCX file's is)"},
      {"pcx cut in its header", "Layer8bpp pic = bad.pcx", {{"bad.pcx", cut(pcxHeader(0, 0, 1, 1), 100)}},
       "loadPcx error, the file was : bad.pcx (the file has 100 bytes, fewer than the 128 bytes of a PCX header)"},
      {"pcx width 0", "Layer32bpp pic = bad.pcx", {{"bad.pcx", pcxHeader(5, 0, 4, 1)}},
       "loadPcx error, the file was : bad.pcx (the picture is 0 x 2 pixels; a picture is at least 1 x 1)"},
      {"pcx 65536 x 65536", "Palette pic = bad.pcx", {{"bad.pcx", pcxHeader(-32768, -32768, 32767, 32767)}},
       "loadPalettePcx error, the file was : bad.pcx" " (the picture is 65536 x 65536 pixels; a picture may have at most 67108864 pixels)"},
      {"pcx 40001 x 2000, 8-bit", "Layer8bpp pic = bad.pcx", {{"bad.pcx", pcxHeader(-20000, 0, 20000, 1999)}},
       "loadPcx error, the file was : bad.pcx" " (the picture is 40001 x 2000 pixels; a picture may have at most 67108864 pixels)"},
      {"gif magic", "Layer32bpp pic = bad.gif", {{"bad.gif", Bytes().text("GIX89a").fill(7, 0)}},
       "loadGif error, the file was : bad.gif (it starts with the bytes 0x47 0x49 0x58, not \"GIF\" as a GIF file "
       "does)"},
      {"gif 65535 x 65535", "Layer32bpp pic = bad.gif", {{"bad.gif", gifScreen(65535, 65535)}},
       "loadGif error, the file was : bad.gif" " (the picture is 65535 x 65535 pixels; a picture may have at most 67108864 pixels)"},
      {"gif 65535 x 65535, palette", "Palette pic = bad.gif", {{"bad.gif", gifScreen(65535, 65535)}},
       "loadPaletteGif error in get_size, the file was : bad.gif" " (the picture is 65535 x 65535 pixels; a picture may have at most 67108864 pixels)"},
      {"gif without image", "Layer32bpp pic = bad.gif", {{"bad.gif", gifScreen(4, 4)}},
       "loadGif error in read_gif, the file was : bad.gif (the file ends before any image: it holds no picture)"},
      {"gif code size 12", "Layer8bpp pic = bad.gif",
       {{"bad.gif", gifScreen(4, 4).u8({',', 0, 0, 0, 0, 4, 0, 4, 0, 0, 12})}},
       "loadGif error in read_gif, the file was : bad.gif (its image's LZW minimum code size is 12; sizes 1 to 11 are "
       "read)"},
      {"bmp type", "Layer32bpp pic = bad.bmp", {{"bad.bmp", Bytes().text("PK").fill(60, 0)}},
       "loadBmp error, the file was : bad.bmp (it starts with the bytes 0x50 0x4B, not \"BM\" or \"BA\" as a BMP file "
       "does)"},
      {"bmp height 0", "Layer32bpp pic = bad.bmp", {{"bad.bmp", bmpHeader(4, 0, 24).fill(64, 0)}},
       "loadBmp error, the file was : bad.bmp (the picture is 4 x 0 pixels; a picture is at least 1 x 1)"},
      {"bmp 70000 x 70000", "Layer32bpp pic = bad.bmp", {{"bad.bmp", bmpHeader(70000, 70000, 24).fill(64, 0)}},
       "loadBmp error, the file was : bad.bmp" " (the picture is 70000 x 70000 pixels; a picture may have at most 67108864 pixels)"},
      {"bmp 9000 x 9000, top-down", "Layer32bpp pic = bad.bmp", {{"bad.bmp", bmpHeader(9000, -9000, 24).fill(64, 0)}},
       "loadBmp error, the file was : bad.bmp" " (the picture is 9000 x 9000 pixels; a picture may have at most 67108864 pixels)"},
      // A compression method the reader does not read at the file's depth:
      // refused, not drawn from data of another kind.
      {"bmp 1-bit Huffman 1D, as bmpsuite's pal1huffmsb", "Layer32bpp pic = pal1huffmsb.bmp",
       {{"pal1huffmsb.bmp", bmpFile(16, 2, 1, 3, 2, {0x35, 0x9C, 0, 0, 0xB2, 0x01, 0, 0}, 64)}},
       "loadBmp error, the file was : pal1huffmsb.bmp (its compression method 3 is not read: bit fields, or Huffman "
       "1D in an OS/2 2.x header; at 1 bit per pixel method 0 is read)"},
      {"bmp 24-bit RLE24, as bmpsuite's rgb24rle24", "Layer32bpp pic = rgb24rle24.bmp",
       {{"rgb24rle24.bmp", bmpFile(4, 2, 24, 4, 0, {4, 255, 0, 0, 0, 0, 4, 0, 0, 255, 0, 1}, 64)}},
       "loadBmp error, the file was : rgb24rle24.bmp (its compression method 4 is not read: JPEG, or RLE24 in an "
       "OS/2 2.x header; at 24 bits per pixel method 0 is read)"},
      {"bmp 8-bit with its compression field 7", "Layer32bpp pic = pal8.bmp",
       {{"pal8.bmp", bmpFile(2, 2, 8, 7, 256, {1, 2, 0, 0, 3, 4, 0, 0})}},
       "loadBmp error, the file was : pal8.bmp (its compression method 7 is not read: no method of that number is "
       "known; at 8 bits per pixel methods 0 and 1, RLE8, are read)"},
      {"bmp data offset 54 before 252 colours, as Pillow's mmap_error", "Layer32bpp pic = offset.bmp",
       {{"offset.bmp", withU32At(bmpFile(2, 2, 8, 0, 252, {1, 2, 0, 0, 3, 4, 0, 0}, 40, 252), 10, 54)}},
       "loadBmp error, the file was : offset.bmp (its pixel data offset 54 points inside its headers and colour "
       "table, which take its first 1062 bytes)"},
      {"jpg magic", "Layer32bpp pic = bad.jpg", {{"bad.jpg", Bytes().text("JFIF, or so it says")}},
       "loadJpg error, Cannot read JPEG file header from bad.jpg (it starts with the bytes 0x4A 0x46, not the JPEG "
       "start marker 0xFF 0xD8)"},
      {"jpg cut in its header", "Layer32bpp pic = bad.jpg", {{"bad.jpg", cut(Bytes().append(jpeg), 100)}},
       "loadJpg error, Cannot read JPEG file header from bad.jpg (the file ends before its header "
       "does; libjpeg-turbo says: JPEG datastream contains no image)"},
      {"jpg 65288 x 65288", "Layer32bpp pic = bad.jpg", {{"bad.jpg", hugeJpeg}},
       "loadJpg error, Cannot read image data from bad.jpg" " (the picture is 65288 x 65288 pixels; a picture may have at most 67108864 pixels)"},
      {"jpg 2 channels", "Layer32bpp pic = bad.jpg", {{"bad.jpg", jpegWithScan(8, 8, 2)}},
       "loadJpg error, Cannot read image data from bad.jpg (it has 2 channels; grey files of 1 channel, colour ones of "
       "3 and CMYK ones of 4 are read)"},
      {"rle magic", "LayerRle pic = bad.rle", {{"bad.rle", rleFile(0xBEEE, 8, 2, kRunOf2)}},
       "loadRle error, the file was : bad.rle"},
      {"rle cut", "LayerRle pic = bad.rle", {{"bad.rle", rleFile(0xBEEF, 9, 2, kRunOf2)}},
       "loadRle error, the file was : bad.rle"},
      {"rle tokens past the line", "LayerRle pic = bad.rle", {{"bad.rle", rleFile(0xBEEF, 8, 1, kRunOf2)}},
       "loadRle error, the file was : bad.rle"},
      {"rle palette cut", "Palette pic = bad.rle", {{"bad.rle", cut(rleFile(0xBEEF, 8, 2, {}), 1000)}},
       "loadPaletteRle error, the file was : bad.rle"},
      {"pack too detailled", "LayerRle pic = pack varied.pcx alpha.pcx",
       {{"varied.pcx", variedIndices()}, {"alpha.pcx", detailedAlphas()}},
       std::string(kRleTooDetailed) + ", the file was : varied.pcx"},
      {"layer size negative", "Layer32bpp pic = size -4 4", {},
       "line 1 of main.txt: Layer32bpp : wrong layer size : -4 * 4"},
      {"zbuffer size overflowing", "Zbuffer pic = 65536 32768", {},
       "line 1 of main.txt: Zbuffer : wrong layer size : 65536 * 32768"},
      {"missing file", "Layer32bpp pic = nothing.pcx", {}, "Could not open file nothing.pcx on disk"},
  };
  for (const RunCase& c : cases) expectRun(c);
}

// A picture wider or higher than any layer parameter accepts is refused when
// it is loaded, from its header (nothing is decoded), with the file's name,
// its size and a layer's sides; a palette takes only its colours. A picture
// within those sides but not what a parameter asks for is refused by the
// effect that takes it.
TEST(ImageScriptRun, PicturesOverALayersSidesAreRefusedWhenLoaded) {
  // 8292 x 5 is only 41460 pixels, far under the pixel cap, so the width alone must cause the
  // refusal. Pictures over both limits, such as 40001 x 2000 in the test above, get the message
  // about the cap instead.
  JpegTestPicture wide;
  wide.width = 8292;
  wide.height = 5;
  wide.samples.assign(size_t(8292) * 5 * 3, 90);
  const auto jpeg = writeTestJpeg(wide);
  // Only the logical screen gets the width; the image inside it is a complete 1 x 1 one. The size
  // checked is thus the screen's, and at an accepted width the file loads without a report of data
  // ending early.
  const auto gifOfScreen = [](int width) {
    return gifScreen(width, 1).u8({',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, ';'});
  };
  // The common end of the expected messages. It starts right after the height, so each case writes
  // the file name and size itself.
  const std::string sides = " pixels; this layer may be 1 to 8192 pixels wide and 1 to 8192 high)";
  // Each picture is drawn too: the create line refuses it first.
  const std::string drawn = "\nexecute PutSprite32bpp { source = pic }";
  // The picture serves as both screen and source, so the script needs no second 8-bit layer.
  const std::string drawn8 = "\nexecute FillLayer8bpp { screen = pic source = pic }";
  // 8193 is the first side refused, and 8192 is accepted further down. The PCX corners are
  // inclusive, so 0 to 8192 and -8193 to -1 both span 8193 pixels. The lut case differs: its 2 x 2
  // picture passes the check at load, and the effect, which needs exactly 256 x 256, refuses it.
  const RunCase cases[] = {
      {"an 8292 x 5 JPEG", "Layer32bpp pic = wide.jpg" + drawn, {{"wide.jpg", Bytes().append(jpeg)}},
       "loadJpg error, Cannot read image data from wide.jpg (the picture wide.jpg, 8292 x 5" + sides},
      {"a GIF screen 65535 wide", "Layer32bpp pic = wide.gif" + drawn, {{"wide.gif", gifOfScreen(65535)}},
       "loadGif error, the file was : wide.gif (the picture wide.gif, 65535 x 1" + sides},
      {"a GIF screen 65535 wide, 8-bit", "Layer8bpp pic = wide.gif" + drawn8, {{"wide.gif", gifOfScreen(65535)}},
       "loadGif error in get_size, the file was : wide.gif (the picture wide.gif, 65535 x 1" + sides},
      // As image-rs's Bad_unusual_extend_buffer_usage.bmp: about 48 million
      // pixels, under the pixel cap, over a layer's height.
      {"a 2554 x 18803 BMP", "Layer32bpp pic = tall.bmp" + drawn, {{"tall.bmp", bmpFile(2554, 18803, 24, 0, 0, {})}},
       "loadBmp error, the file was : tall.bmp (the picture tall.bmp, 2554 x 18803" + sides},
      {"a 1 x 8193 BMP", "Layer32bpp pic = tall.bmp" + drawn, {{"tall.bmp", bmpFile(1, 8193, 8, 1, 256, {0, 1})}},
       "loadBmp error, the file was : tall.bmp (the picture tall.bmp, 1 x 8193" + sides},
      {"an 8193 x 1 PCX, 8-bit", "Layer8bpp pic = wide.pcx" + drawn8, {{"wide.pcx", pcxHeader(0, 0, 8192, 0)}},
       "loadPcx error, the file was : wide.pcx (the picture wide.pcx, 8193 x 1" + sides},
      {"a 1 x 8193 PCX", "Layer32bpp pic = tall.pcx" + drawn, {{"tall.pcx", pcxHeader(0, -8193, 0, -1)}},
       "loadPcx error, the file was : tall.pcx (the picture tall.pcx, 1 x 8193" + sides},
      {"a 2 x 2 picture as a 256 x 256 lut", "Layer8bpp lut = lut.pcx\ncreate Layer32bpp tile = size 2 2\n"
       "execute FillBlendedLayer32bpp { source = tile lut = lut }",
       {{"lut.pcx", pcxFile(2, 2, std::vector<uint8_t>(4, 1), ColorTable{})}},
       "wrong Layer dimensions when aquiring lut (the picture lut.pcx, 2 x 2 pixels; this layer may be 256 pixels "
       "wide and 256 high)"},
  };
  for (const RunCase& c : cases) expectRun(c);
  // At a layer's sides the picture loads and is drawn; a palette is not a
  // layer.
  const RunCase loaded[] = {
      {"a GIF screen 8192 wide", "Layer32bpp pic = edge.gif" + drawn,
       {{"edge.gif", gifOfScreen(8192)}}, ""},
      {"the palette of a GIF screen 65535 wide", "Palette pic = wide.gif", {{"wide.gif", gifOfScreen(65535)}}, ""},
  };
  // The same 65535 wide screen that a layer refuses must give its palette. Palettes are still held
  // to the pixel cap, as the 65535 x 65535 GIF in the test above shows.
  for (const RunCase& c : loaded) expectRun(c);
}

TEST(ImageScriptRun, DamagedPixelDataInsideAnAcceptedFileStillLoads) {
  const std::vector<uint8_t> jpeg = smallJpeg();
  const Bytes ball = Bytes().append(readBytes(DEMOPLAYER_SOURCE_DIR "/demos/sample/ball.pcx"));
  // Each file has a valid header and too little or odd data. The first PCX encodes five pixels of
  // 10000, the GIF cut short announces a block of 200 bytes and holds one, and the 24-bit BMP has
  // 20 of the 48 bytes its four rows need. The RLE8 case names no file at its end, so its run must
  // log no early end.
  const RunCase cases[] = {
      {"pcx data cut short", "Layer32bpp pic = cut.pcx", {{"cut.pcx", pcxHeader(0, 0, 99, 99).u8({0xC5, 7})}}, "",
       "cut.pcx"},
      {"the sample's ball cut to half", "Layer32bpp pic = ball.pcx", {{"ball.pcx", cut(ball, ball.size() / 2)}}, "",
       "ball.pcx"},
      {"the sample's ball cut to half, packed", "LayerRle pic = pack ball.pcx null",
       {{"ball.pcx", cut(ball, ball.size() / 2)}}, "", "ball.pcx"},
      // Codes 4 (clear), 7 (no string yet), 7, 5 (end) at 3 bits: three pixels,
      // then the end code where the fourth should be.
      {"gif code that names no string", "Layer32bpp pic = odd.gif",
       {{"odd.gif", gifScreen(2, 2).u8({',', 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 2, 0xFC, 0x0B, 0, ';'})}}, "", "odd.gif"},
      {"gif data cut short", "Layer8bpp pic = cut.gif",
       {{"cut.gif", gifScreen(9, 9).u8({',', 0, 0, 0, 0, 9, 0, 9, 0, 0, 2, 200, 0xFC})}}, "", "cut.gif"},
      // A delta far past the top, then a run: nothing is written outside the picture.
      {"bmp rle8 escapes off the picture", "Layer32bpp pic = odd.bmp",
       {{"odd.bmp", bmpHeader(4, 4, 8, 1).fill(1024, 0x30).u8({0, 2, 200, 200, 4, 9, 0, 0, 3})}}, ""},
      {"bmp rows cut short", "Layer32bpp pic = cut.bmp", {{"cut.bmp", bmpHeader(4, 4, 24).fill(20, 9)}}, "",
       "cut.bmp"},
      {"jpg entropy data cut short", "Layer32bpp pic = cut.jpg",
       {{"cut.jpg", cut(Bytes().append(jpeg), jpeg.size() * 3 / 4)}}, "", "cut.jpg"},
  };
  for (const RunCase& c : cases) expectRun(c);
}

TEST(ImageScriptRun, SurfacesPalettesAndTheirEffectsFromTheArchive) {
  ScopedDemoDir dir;
  ColorTable colors{};
  // Entry 5, which every pixel of the picture below uses, becomes red 5, green 0, blue 250.
  for (uint32_t i = 0; i < 256; ++i) colors[i] = packRgb(i, 0, 255 - i);
  const Bytes pcx = pcxFile(8, 2, std::vector<uint8_t>(16, 5), colors);
  // Resources come before the effects that name them. One picture is loaded as a 32-bit layer, an
  // 8-bit layer, two palettes and a packed sprite, and the Zbuffer has its 8 x 2 size. The fade
  // has `spun` both as the palette it sets and as its end palette. The wait stands between the
  // play lines and the end; without it the end would follow them at once.
  const std::string main =
      "create Layer32bpp pic = gfx/pic.pcx\n"
      "create Layer8bpp indices = gfx/pic.pcx\n"
      "create Palette colours = gfx/pic.pcx\n"
      "create Palette spun = gfx/pic.pcx\n"
      "create LayerRle sprite = pack gfx/pic.pcx null\n"
      "create Layer32bpp copy = sizeof pic\n"
      "create Zbuffer zbuffer = 8 2\n"
      "create Window view\n"
      "create SetWindow frame { window = view layer32bpp = pic }\n"
      "create RotatePalette spin { palette = spun source = colours index = const 1 }\n"
      "create BlendPalettes fade { palette = spun palette_begin = colours palette_end = spun }\n"
      "create SetPaletteAlphagradient ramp { palette = colours }\n"
      "create UpdateZbuffer step { }\n"
      "play frame 0 1 0 1 0\nplay spin 0 1 0 1 1\nplay fade 0 1 0 1 2\nplay ramp 0 1 0 1 3\nplay step 0 1 0 1 4\n"
      "wait 0.05\nend\n";
  // The picture goes into a string by its iterator range because it contains zero bytes, at which
  // a string built from a plain char pointer would stop.
  writeZip("demo.zip", {{"main.txt", main},
                        {"gfx/pic.pcx", std::string(pcx.data.begin(), pcx.data.end())},
                        {"police.pcx", glyphSheetBytes()}});
  // The script passed here is empty, so the resources checked in the log can only come from the
  // main.txt inside the archive.
  RunResult run = runScript(dir, "", "ARCHIVE demo.zip");
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  // The entries must appear in the order of the create lines, with the end message last, which
  // shows that the script ran through to its end.
  EXPECT_TRUE(logHasInOrder({"create resource pic - type is Layer32bpp", "create resource sprite - type is LayerRle",
                             "create resource view - type is Window", "message : end of demo"}));
}
