/*
 * Checks the file DumpRle writes from a packed sprite and a palette, byte by byte and by loading
 * it back. A helper builds the packed data by hand; the fixture copies it into a sprite resource,
 * stores a patterned palette beside it and runs the effect through a script block. The tests then
 * compare the output with the same packed bytes and palette. Further tests check that a refused
 * dump leaves an existing file alone and that the manual entry has the exact expected text.
 */
#include "tools/DumpRle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/ScriptFixture.h"

namespace {
// Packed data of a 32 x 16 sprite in 700 bytes: the 64 bytes of line
// offsets, then per line a literal token of k pixels (3 + k bytes) and a
// pairs token of the 32 - k others (2 + 2 (32 - k) bytes): 69 - k bytes,
// k = 29 on twelve lines and 30 on four.
std::vector<uint8_t> packed32x16() {
  // One 4-byte offset for each of the 16 lines, zero until the loop fills it in.
  std::vector<uint8_t> data(64);
  // Low byte first: 29 is stored as 1D 00.
  auto put16 = [&](int v) {
    data.push_back(static_cast<uint8_t>(v));
    data.push_back(static_cast<uint8_t>(v >> 8));
  };
  for (int y = 0; y < 16; ++y) {
    const uint32_t offset = static_cast<uint32_t>(data.size());
    std::memcpy(&data[4 * y], &offset, 4);
    const int k = y < 12 ? 29 : 30;
    put16(k);
    data.push_back(255);
    for (int x = 0; x < k; ++x) data.push_back(static_cast<uint8_t>(x + y));
    // The pair count has 1024 added to it: for k = 29 the three remaining pixels give 1027, stored
    // as 03 04. No 255 byte follows, unlike in the literal token.
    put16(1024 + 32 - k);
    for (int x = k; x < 32; ++x) {
      data.push_back(static_cast<uint8_t>(x * 8));
      data.push_back(static_cast<uint8_t>(y));
    }
  }
  return data;
}

class DumpRleTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    auto sprite = std::make_unique<LayerRle>(32, 16, 700);
    // The copy length comes from packed_, so it must not exceed the 700 bytes the sprite was
    // created with.
    std::memcpy(sprite->pixels, packed_.data(), packed_.size());
    repository().insert(std::make_unique<ResourceOwner<LayerRle>>(std::move(sprite)), "sprite");
    auto palette = std::make_unique<Palette>();
    // Gives neighbouring entries different bytes, so that a shifted or swapped one shows. Entry 7
    // is 0x03000000 + 7 * 0x010203 = 0x03070E15.
    for (int i = 0; i < Palette::kEntryCount; ++i) palette->entries[i].set(0x01000000u * (i & 3) + i * 0x010203u);
    // Replaces the pattern in entry 1 with pure red, which makes the channel order easy to see in
    // the file.
    palette->entries[1].set(0x00FF0000u);
    repository().insert(std::make_unique<ResourceOwner<Palette>>(std::move(palette)), "pal");
  }
  void dump(const std::string& settings) { repository().execute(script("DumpRle { " + settings + " }"), 0.0f); }

  ScopedLayerManager layers_;
  std::vector<uint8_t> packed_ = packed32x16();
};

TEST_F(DumpRleTest, HeaderPaletteAndPackedBytes) {
  ASSERT_EQ(packed_.size(), 700u);
  dump("source = sprite palette = pal out_filename = \"s.rle\"");
  const std::string file = readFile("s.rle");
  // A 16-byte header, 256 palette entries of 4 bytes and the packed data: 16 + 1024 + 700 = 1740.
  // Asserted first because the comparisons below read at fixed offsets.
  ASSERT_EQ(file.size(), 1740u);
  // From the fifth byte on, the header holds the packed size 700 (0x02BC), the width 32 and the
  // height 16, each in four bytes, low byte first.
  const uint8_t header[16] = {0xEF, 0xBE, 0, 0, 0xBC, 0x02, 0, 0, 0x20, 0, 0, 0, 0x10, 0, 0, 0};
  EXPECT_EQ(std::memcmp(file.data(), header, 16), 0);
  const uint8_t red[4] = {0x00, 0x00, 0xFF, 0x00};
  // Entry n lies at 16 + 4 * n, so entry 1 is at 20 and entry 7, below, at 44.
  EXPECT_EQ(std::memcmp(file.data() + 20, red, 4), 0);
  const uint8_t entry7[4] = {0x15, 0x0E, 0x07, 0x03};  // 0x03070E15: blue, green, red, alpha
  EXPECT_EQ(std::memcmp(file.data() + 16 + 28, entry7, 4), 0);
  EXPECT_EQ(std::memcmp(file.data() + 1040, packed_.data(), 700), 0);
}

TEST_F(DumpRleTest, ReadsBackThroughTheImageLoader) {
  dump("source = sprite palette = pal out_filename = \"s.rle\"");
  // The same file is loaded twice, once for its pixels and once for its palette, each as a
  // resource of its own.
  create("LayerRle back = s.rle");
  create("Palette backpal = s.rle");
  const LayerRle& back = repository().aquire<LayerRle>("back");
  EXPECT_EQ(back.width, 32);
  EXPECT_EQ(back.height, 16);
  // Stops the test on a wrong size, since the next line reads 700 bytes from the loaded sprite.
  ASSERT_EQ(back.packedSize, 700);
  EXPECT_EQ(std::memcmp(back.pixels, packed_.data(), 700), 0);
  const Palette& original = repository().aquire<Palette>("pal");
  const Palette& read = repository().aquire<Palette>("backpal");
  for (int i = 0; i < Palette::kEntryCount; ++i) EXPECT_EQ(read.entries[i], original.entries[i]) << i;
}

TEST_F(DumpRleTest, FetchErrorsAndRefusedNamesLeaveTheFileUnchanged) {
  writeFile("s.rle", "old");
  struct Refused {
    std::string settings;
    std::string message;
  };
  const Refused cases[] = {
      {"source = none palette = pal out_filename = \"s.rle\"", "Repository::aquire: resource not found : none"},
      {"source = pal palette = pal out_filename = \"s.rle\"",
       "Repository::aquire: type missmatch: pal is of type Palette, expected type was LayerRLE"},
      {"source = sprite palette = none out_filename = \"s.rle\"", "Repository::aquire: resource not found : none"},
      {"source = sprite palette = pal out_filename = \"/tmp/s.rle\"",
       "DumpRle::execute: file name outside the demo folder : /tmp/s.rle"},
      {"source = sprite palette = pal out_filename = \"../s.rle\"",
       "DumpRle::execute: file name outside the demo folder : ../s.rle"},
      {"source = sprite palette = pal out_filename = \"logfile.txt\"",
       "DumpRle::execute: will not overwrite the log : logfile.txt"},
      {"source = sprite palette = pal out_filename = \"no/s.rle\"", "DumpRle::execute: could not create file : no/s.rle"},
  };
  // The old content is checked after each case, not just at the end. The first three cases name
  // s.rle itself, so they show that both resources are fetched before the file is opened for
  // writing.
  for (const Refused& c : cases) {
    EXPECT_EQ(errorOf([&] { dump(c.settings); }), c.message) << c.settings;
    EXPECT_EQ(readFile("s.rle"), "old");
  }
}

TEST_F(DumpRleTest, ManualEntry) {
  std::ostringstream manual;
  // The expected defaults differ: the palette falls back to default_symbol, the source to
  // default_layer_symbol.
  documentEffect<DumpRle>(manual);
  EXPECT_EQ(manual.str(),
            "Effect: utility: write a rle bitmap file coresponding to the content of a Layer8bpp\n"
            "  parameters :\n\n"
            "  - out_filename : string\n"
            "    default string = bitmap.rle\n\n"
            "  - palette : symbol of a Palette Resource\n"
            "    default symbol = default_symbol\n\n"
            "  - source : symbol of a LayerRLE Resource\n"
            "    default symbol = default_layer_symbol\n\n");
}
}  // namespace
