/*
 * Checks that the text console starts empty, limits what its lines hold, draws each line at its
 * own place and gets its glyphs from a picture file. Most tests build a console over a numbered
 * sheet, write through lineStream and read the text back with line or look for glyph values on a
 * drawn screen. The last one uses loadGlyphSheet and the shared instance, which the fixture resets
 * after each test.
 */
#include "layers/drawing/TextConsole.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Error.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Window.h"
#include "support/TestSupport.h"

namespace {
// A 16 x 576 sheet whose glyph g is filled with 0x100 + g.
std::unique_ptr<Layer32bpp> numberedSheet() {
  auto sheet = std::make_unique<Layer32bpp>(16, 16 * 36);
  // The sheet is one glyph wide, so a glyph's 16 x 16 = 256 pixels lie together and i / 256 is its
  // number.
  for (size_t i = 0; i < sheet->elementCount(); ++i) sheet->pixels[i] = 0x100u + static_cast<uint32_t>(i / 256);
  return sheet;
}

// Gives the message back as a string; the fallback text makes an unexpected success fail the
// comparison.
std::string loadError() {
  try {
    loadGlyphSheet();
  } catch (const error& e) {
    return e.message;
  }
  return "(no error)";
}

class TextConsoleTest : public ::testing::Test {
 protected:
  // TearDown runs before the fixture's members are destroyed, so the reset happens while pools_
  // still exists.
  void TearDown() override { TextConsole::resetForTests(); }
  ScopedLayerManager pools_{8, 2, 320 * 200};
};
}  // namespace

TEST_F(TextConsoleTest, StartsEmptyWithTheConsoleFont) {
  TextConsole console(numberedSheet());
  EXPECT_EQ(console.currentLine, 0);
  EXPECT_EQ(console.font.glyphCount, 36);
  EXPECT_EQ(console.font.render, 32);
  EXPECT_EQ(console.font.scaleX, 1.0f);
  EXPECT_EQ(console.font.spacing, 8.0f);
  for (int i = 0; i < TextConsole::kLines; ++i) EXPECT_EQ(console.line(i), "");
}

TEST_F(TextConsoleTest, LinesAreBoundedAndClearEmptiesThem) {
  TextConsole console(numberedSheet());
  // Only 79 of the 100 characters fit, and the overflow turns the stream bad.
  console.lineStream(0) << std::string(100, 'X');
  console.lineStream(24) << 12 << "  " << 60 << " FPS" << '\0' << "AFTER THE END";
  EXPECT_EQ(console.line(0), std::string(79, 'X'));
  EXPECT_TRUE(console.lineStream(0).bad());
  EXPECT_EQ(console.line(24), "12  60 FPS");
  console.currentLine = 3;
  console.clear();
  EXPECT_EQ(console.currentLine, 0);
  EXPECT_EQ(console.line(0), "");
  EXPECT_EQ(console.line(24), "");
  // A bad stream ignores further output, so clear has to reset its state as well as the text. The
  // next write must also land at the start of the line.
  EXPECT_TRUE(console.lineStream(0).good());
  console.lineStream(0) << "AB" << '\0';
  EXPECT_EQ(console.line(0), "AB");
}

TEST_F(TextConsoleTest, DrawsEachLineFromItsOrigin) {
  TextConsole console(numberedSheet());
  std::vector<uint32_t> pixels(320 * 200, 0);
  Layer32bpp screen(pixels.data(), 320, 200);
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 320 + x]; };
  console.draw(screen, Window(screen));
  EXPECT_EQ(pixels, std::vector<uint32_t>(320 * 200, 0));  // empty lines draw nothing
  console.lineStream(0) << "A" << '\0';
  console.lineStream(1) << "B" << '\0';
  console.lineStream(10) << "C" << '\0';  // centred at y 1.2, below the screen
  console.draw(screen, Window(screen));
  // Line 0 at (-0.8, -0.8): the glyph's corner at (ceil(32 - 8), ceil(20 - 8)); line 1 20 rows lower.
  EXPECT_EQ(at(24, 12), 0x100u);
  EXPECT_EQ(at(23, 12), 0u);
  EXPECT_EQ(at(24, 11), 0u);
  EXPECT_EQ(at(39, 27), 0x100u);
  EXPECT_EQ(at(24, 32), 0x101u);
  EXPECT_EQ(at(24, 31), 0u);
  for (uint32_t p : pixels) EXPECT_NE(p, 0x102u);
}

TEST_F(TextConsoleTest, GlyphSheetComesFromPolicePcx) {
  ScopedDemoDir dir;
  EXPECT_EQ(loadError(), "Could not open file police.pcx on disk");
  writeFile("police.pcx", "not a picture");
  EXPECT_EQ(loadError(),
            "loadPcx error, the file was : police.pcx (the file has 13 bytes, fewer than the 128 bytes of a PCX "
            "header)");

  // The damaged file is still there under the same name, so without overwrite_existing the copy
  // would fail.
  std::filesystem::copy_file(DEMOPLAYER_SOURCE_DIR "/demos/sample/police.pcx", "police.pcx",
                             std::filesystem::copy_options::overwrite_existing);
  // The shared console is first asked for here, once a readable picture is in place.
  TextConsole& console = TextConsole::instance();
  EXPECT_EQ(&console, &TextConsole::instance());
  const Layer32bpp& sheet = *console.font.image;
  ASSERT_EQ(sheet.width, 16);
  ASSERT_EQ(sheet.height, 16 * 36);
  // "A": its top dot row 01110 doubled from cell row 1, dots from column 3.
  auto at = [&](int x, int y) { return sheet.pixels[static_cast<size_t>(y) * 16 + x]; };
  // Dot n covers columns 3 + 2n and 4 + 2n, so dots 1 to 3 fill columns 5 to 10, and 3 and 11 stay
  // black.
  EXPECT_EQ(at(3, 1), 0u);
  EXPECT_EQ(at(5, 1), 0x00FFFFFFu);
  EXPECT_EQ(at(10, 2), 0x00FFFFFFu);
  EXPECT_EQ(at(11, 2), 0u);
  // "0" is glyph 26: its middle dot of row 3 (10101) at cell row 7, column 7.
  EXPECT_EQ(at(7, 26 * 16 + 7), 0x00FFFFFFu);
  EXPECT_EQ(at(5, 26 * 16 + 7), 0u);
}
