/*
 * Draws sprites, strings, billboards and packed sprites into a 320 x 200 screen layer and checks
 * where pixels changed and what they became. Sprites drawn without turning or scaling write
 * straight to the screen, while turned or scaled ones and billboards are handed over as a
 * SpriteQuad. The fixture replaces the receiver of those quads with a recorder that draws nothing,
 * so a test can tell the two paths apart. Tests with several cases that draw pixels refill the
 * screen before each one, because changes are found by comparing with the background value.
 */
#include "layers/effects/SpriteEffects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/ReferenceManual.h"
#include "support/ScriptFixture.h"

namespace {
// Differs from black, so that a sprite drawn as 0 still counts as a change.
constexpr uint32_t kBackground = 0x00000001;

// The quads handed to the 3D renderer.
std::vector<SpriteQuad>& drawnQuads() {
  // The recorder is a plain function and cannot hold state, so the list is static. It outlives a
  // single test, which is why SetUp empties it.
  static std::vector<SpriteQuad> quads;
  return quads;
}
void recordQuad(const SpriteQuad& quad, Layer32bpp&, const Window&) { drawnQuads().push_back(quad); }

// Stores a screen, a window on it and a 32 x 32 picture called pic, and offers helpers that run
// one effect and measure the changed area.
class SpriteEffectsTest : public ScriptFixture {
 protected:
  // The base goes first because the repository is used below, and the screen has to exist before
  // the window built from it.
  void SetUp() override {
    ScriptFixture::SetUp();
    drawnQuads().clear();
    setSpriteQuadDrawer(&recordQuad);
    screen_ = &addLayer32("screen", 320, 200, kBackground);
    Resource& window = repository().insert(std::make_unique<ResourceObject<Window>>(), "screen_window");
    static_cast<ResourceObject<Window>&>(window).get() = Window(*screen_);
    addLayer32("pic", 32, 32, 0x00ABCDEF);
  }
  // The quad drawer is set outside the fixture, so without this reset it would stay installed for
  // whatever runs next.
  void TearDown() override {
    resetSpriteQuadDrawerForTests();
    ScriptFixture::TearDown();
  }

  Layer32bpp& addLayer32(const std::string& name, int w, int h, uint32_t value) {
    auto layer = std::make_unique<Layer32bpp>(w, h);
    layer->fill(value, w * h, 32);
    // The reference is taken before the pointer is moved away. The layer itself stays at its
    // address, so the reference holds as long as the repository keeps the layer.
    Layer32bpp& kept = *layer;
    repository().insert(std::make_unique<ResourceOwner<Layer32bpp>>(std::move(layer)), name);
    return kept;
  }
  Layer8bpp& addLayer8(const std::string& name, int w, int h, uint8_t value) {
    auto layer = std::make_unique<Layer8bpp>(w, h);
    layer->fill(value, w * h);
    Layer8bpp& kept = *layer;
    repository().insert(std::make_unique<ResourceOwner<Layer8bpp>>(std::move(layer)), name);
    return kept;
  }
  // Creates the effect from `text` ("<Type> <name> { ... }") and executes it at t.
  void run(const std::string& text, float t = 0.0f) {
    std::string name = create(text);
    // Errors raised while creating or executing pass through to the caller, where errorOf compares
    // their text.
    repository().aquire<Modifier>(name).execute(t);
  }
  // Has no bounds check: x must be below 320 and y below 200.
  uint32_t at(int x, int y) const { return screen_->pixels[static_cast<size_t>(y) * 320 + x]; }
  // {left, top, right, bottom} of the pixels that are not the background, exclusive.
  std::vector<int> changedBox() const {
    // The box starts inside out, so the first changed pixel sets its four sides: a lone pixel at
    // (5, 7) gives {5, 7, 6, 8}. A pixel drawn in the background value goes unnoticed.
    int l = 320, t = 200, r = 0, b = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        if (at(x, y) != kBackground) l = std::min(l, x), t = std::min(t, y), r = std::max(r, x + 1), b = std::max(b, y + 1);
    // A changed pixel makes r at least 1, so r == 0 means that nothing changed.
    return r == 0 ? std::vector<int>{} : std::vector<int>{l, t, r, b};
  }

  // As a member it exists before SetUp runs and until after TearDown.
  ScopedLayerManager pools_{16, 4, 320 * 200};
  // Not owned; the repository holds the layer, and SetUp points this at it.
  Layer32bpp* screen_ = nullptr;
};
}  // namespace

TEST_F(SpriteEffectsTest, PutSpriteAtScaleOneIsAPlainBlit) {
  // Centring puts the 32 x 32 picture at 160 - 16 = 144 and 100 - 16 = 84. Pixel positions are cut
  // toward zero: -3.7 becomes -3, leaving columns 0 to 28, where rounding down would end one
  // column earlier.
  struct Case {
    std::string settings;
    std::vector<int> box;
    uint32_t corner;  // the pixel at the box's top-left
  } cases[] = {
      {"", {144, 84, 176, 116}, 0x00ABCDEF},  // centred on (0, 0)
      {"render = const 288", {144, 84, 176, 116}, 0x00ABCDEF},
      {"render = const 40", {}, 0},             // no operation: nothing drawn
      {"pixel_position = true position = const (-3.7, 10.2)", {0, 10, 29, 42}, 0x00ABCDEF},
      {"position = const (5, 5)", {}, 0},     // off the window
  };
  for (const Case& c : cases) {
    screen_->fill(kBackground, 320 * 200, 32);
    // The loop variable refers into the array, so this difference is the case's index and makes
    // the effect name unique.
    run("PutSprite32bpp s" + std::to_string(&c - cases) + " { source = pic " + c.settings + " }");
    EXPECT_EQ(changedBox(), c.box) << c.settings;
    // An empty box has no corner to index.
    if (!c.box.empty()) {
      EXPECT_EQ(at(c.box[0], c.box[1]), c.corner) << c.settings;
    }
    EXPECT_TRUE(drawnQuads().empty()) << c.settings;
  }
}

TEST_F(SpriteEffectsTest, PutSpriteTurnedOrScaledGoesToTheQuad) {
  addLayer32("tex", 256, 256, 5);
  // Even a scale of 1.0001 or a rotation of 0.001 leaves the plain blit. The half sizes are scaled
  // and truncated: 32 * 1.0001 / 2 gives 16, and 256 * 2 / 2 gives 256.
  struct Case {
    std::string settings;
    int style, halfWidth;
    float rotation;
  } cases[] = {
      {"source = pic scale = const 1.0001", kQuadStyleTextureAnySize, 16, 0.0f},
      {"source = pic rotation = const 0.001", kQuadStyleTextureAnySize, 16, 0.001f},
      {"source = tex scale = const 2 render = const 260 position = const (0.5, -1)", kQuadStyleTexture256, 256, 0.0f},
  };
  for (const Case& c : cases) {
    drawnQuads().clear();
    run("PutSprite32bpp q" + std::to_string(&c - cases) + " { " + c.settings + " }");
    ASSERT_EQ(drawnQuads().size(), 1u) << c.settings;
    const SpriteQuad& quad = drawnQuads()[0];
    EXPECT_EQ(quad.style, c.style) << c.settings;
    EXPECT_EQ(quad.halfWidth, c.halfWidth) << c.settings;
    EXPECT_EQ(quad.halfHeight, c.halfWidth) << c.settings;
    EXPECT_FLOAT_EQ(quad.rotation, c.rotation) << c.settings;
    // The script's position gives just x and y here; the effect supplies this depth itself.
    EXPECT_EQ(quad.position.z, 160.0f) << c.settings;
  }
  // Clearing happens at the start of a case, so the quad of the last case is still there.
  const SpriteQuad& last = drawnQuads()[0];
  EXPECT_EQ(last.render, 260);
  EXPECT_EQ(last.position.x, 0.5f);
  EXPECT_EQ(last.position.y, -1.0f);
  // The recorder leaves the screen alone, so an unchanged screen shows that no direct blit took
  // place as well.
  EXPECT_EQ(changedBox(), std::vector<int>{});
}

TEST_F(SpriteEffectsTest, PutSpriteAlphaGrowsRightAndDownFromTheUnscaledCorner) {
  addLayer32("colour", 32, 32, 0x80FFFFFF);
  addLayer8("opaque", 32, 32, 255);
  addLayer8("short", 32, 8, 255);
  // The corner comes from the unscaled size: at scale 2 it stays at (144, 84) while the sprite
  // grows to 64 pixels, ending at 208 and 148. Map value 255 copies the source pixel whole, its
  // alpha byte 0x80 included. The 8-row map ends the drawing at 84 + 8 = 92.
  struct Case {
    std::string settings;
    std::vector<int> box;
    uint32_t inside;
  } cases[] = {
      {"alphamap = opaque scale = const 2", {144, 84, 208, 148}, 0x80FFFFFF},
      {"alphamap = opaque", {144, 84, 176, 116}, 0x80FFFFFF},
      {"use_alphamap = false", {144, 84, 176, 116}, 0x007F7F7F},  // the alpha byte 0x80: level 16 over 1
      {"alphamap = short", {144, 84, 176, 92}, 0x80FFFFFF},       // only the rows the map holds
      {"alphamap = opaque pixel_position = true position = const (300, 190)", {300, 190, 320, 200}, 0x80FFFFFF},
  };
  for (const Case& c : cases) {
    screen_->fill(kBackground, 320 * 200, 32);
    run("PutSpriteAlpha32bpp a" + std::to_string(&c - cases) + " { source = colour " + c.settings + " }");
    EXPECT_EQ(changedBox(), c.box) << c.settings;
    if (!c.box.empty()) {
      EXPECT_EQ(at(c.box[0] + 1, c.box[1] + 1), c.inside) << c.settings;
    }
  }
}

TEST_F(SpriteEffectsTest, PutStringDrawsGlyphsOfTheSheet) {
  Layer32bpp& sheet = addLayer32("font", 16, 16 * 36, 0);
  // The sheet is 36 glyphs of 16 x 16 stacked vertically, 256 pixels apiece, so i / 256 is the
  // glyph's number and the colour identifies it.
  for (size_t i = 0; i < sheet.elementCount(); ++i) sheet.pixels[i] = 0x100u + static_cast<uint32_t>(i / 256);
  run("PutString32bpp t0 { police = font }");  // "hello world": no glyph in the sheet
  EXPECT_EQ(changedBox(), std::vector<int>{});
  run("PutString32bpp t1 { police = font string = \"B9\" spaces = const 8 position = const (-0.946875, 0) }");
  // B at columns 1..16, 9 at 13..28 (advance (16 + 8) / 320), rows 92..107.
  EXPECT_EQ(changedBox(), (std::vector<int>{1, 92, 29, 108}));
  // The glyphs overlap in columns 13 to 16, so both samples are taken outside them. B is glyph 1
  // and 9 is glyph 35: the capitals come first, then the digits.
  EXPECT_EQ(at(5, 100), 0x101u);
  EXPECT_EQ(at(20, 100), 0x100u + 35);
}

TEST_F(SpriteEffectsTest, BillboardKeepsItsQuadAndChecksTheOffsetsTable) {
  addLayer32("offsets", 256, 256, 0);
  addLayer32("wide", 256, 128, 0);
  run("Billboard32bpp b0 { source = wide position = const (1, 2, 300) scale = const 0.5 rotation = const 3 }");
  ASSERT_EQ(drawnQuads().size(), 1u);
  // The cast relies on b0 having been created as a Billboard32bpp just above. Its half sizes are
  // 256 * 0.5 / 2 = 64 and 128 * 0.5 / 2 = 32, and unlike PutSprite it takes its depth from the
  // script.
  const SpriteQuad& held = static_cast<Billboard32bpp&>(repository().aquire<Modifier>("b0")).quad();
  EXPECT_EQ(held.style, kQuadStyleTextureAnySize);
  EXPECT_EQ(held.halfWidth, 64);
  EXPECT_EQ(held.halfHeight, 32);
  EXPECT_EQ(held.position.z, 300.0f);
  EXPECT_EQ(held.rotation, 3.0f);
  run("Billboard32bpp b1 { source = offsets displacement = true }");
  EXPECT_EQ(drawnQuads().back().style, kQuadStyleOffsets);
  EXPECT_EQ(drawnQuads().back().position.z, 0.0f);
  // Creation accepts the 256 x 128 table; the size is checked on execution.
  create("Billboard32bpp b2 { source = wide displacement = true }");
  EXPECT_EQ(errorOf([] { repository().aquire<Modifier>("b2").execute(0.0f); }),
            "Billboard32bpp: the offset table size must be 256*256");
  // The refused billboard did not reach the drawer, so the count stays at two.
  EXPECT_EQ(drawnQuads().size(), 2u);
}

namespace {
// A 4 x 2 packed sprite: every line a run of 4 pixels of alpha 255, index 1.
std::unique_ptr<LayerRle> packedSquare() {
  // 0xFC, 0xFF is the little-endian 16-bit value -4.
  const uint8_t line[] = {0xFC, 0xFF, 255, 1};  // count -4, alpha, index
  // The 16 bytes are two 4-byte line offsets followed by two 4-byte lines. Changing a line's
  // length means adjusting this size, the offsets and the copies together.
  auto layer = std::make_unique<LayerRle>(4, 2, 16);
  const uint8_t offsets[] = {8, 0, 0, 0, 12, 0, 0, 0};
  std::memcpy(layer->pixels, offsets, 8);
  std::memcpy(layer->pixels + 8, line, 4);
  std::memcpy(layer->pixels + 12, line, 4);
  return layer;
}
}  // namespace

TEST_F(SpriteEffectsTest, PackedSpritesDrawInThePaletteAtTheirOpacity) {
  repository().insert(std::make_unique<ResourceOwner<LayerRle>>(packedSquare()), "square");
  auto palette = std::make_unique<Palette>();
  palette->entries[1].set(0x00FFFFFF);
  repository().insert(std::make_unique<ResourceOwner<Palette>>(std::move(palette)), "colours");
  std::vector<uint8_t> inverting(65536);
  // Column c holds 255 - c in each row, so the sprite's white turns to 0 whatever the background
  // is.
  for (size_t i = 0; i < inverting.size(); ++i) inverting[i] = static_cast<uint8_t>(255 - (i & 0xFF));
  Layer8bpp& lut = addLayer8("invert", 256, 256, 0);
  std::copy(inverting.begin(), inverting.end(), lut.pixels);
  addLayer8("small_lut", 16, 16, 0);
  // The 4 x 2 sprite is centred at 160 - 2 = 158 and 100 - 1 = 99. Opacity is limited to 0 .. 1,
  // so 2 draws like 1 and -1 draws nothing.
  struct Case {
    std::string text;
    std::vector<int> box;
    uint32_t inside;
  } cases[] = {
      {"PutSpriteRle32bpp { source = square palette = colours }", {158, 99, 162, 101}, 0x00FFFFFF},
      {"PutSpriteRle32bpp { source = square palette = colours opacity = const 2 }", {158, 99, 162, 101}, 0x00FFFFFF},
      {"PutSpriteRle32bpp { source = square palette = colours opacity = const 0.5 }", {158, 99, 162, 101},
       0x00787878},
      {"PutSpriteRle32bpp { source = square palette = colours opacity = const -1 }", {}, 0},
      // The corner at (-3, 10): the first three source columns are cut away.
      {"PutSpriteRle32bpp { source = square palette = colours pixel_position = true position = const (-3.7, 10.2) }",
       {0, 10, 1, 12}, 0x00FFFFFF},
      // White inverted by the table: black over the background 1, drawn as a copy.
      {"BlendSpriteRle32bpp { source = square palette = colours blend_lut = invert }", {158, 99, 162, 101}, 0},
  };
  for (const Case& c : cases) {
    screen_->fill(kBackground, 320 * 200, 32);
    repository().execute(script(c.text), 0.0f);
    EXPECT_EQ(changedBox(), c.box) << c.text;
    if (!c.box.empty()) {
      EXPECT_EQ(at(c.box[0], c.box[1]), c.inside) << c.text;
    }
  }
  EXPECT_EQ(errorOf([&] {
              repository().execute(script("BlendSpriteRle32bpp { source = square palette = colours blend_lut = small_lut }"),
                                   0.0f);
            }),
            "wrong Layer dimensions when aquiring small_lut");
}

TEST_F(SpriteEffectsTest, MissingAndEmptyLayersEndInTheFetchErrors) {
  // The layer is found by name but has no pixels and size 0, so the error concerns its dimensions
  // and not a missing resource.
  repository().insert(std::make_unique<ResourceOwner<Layer32bpp>>(std::make_unique<Layer32bpp>(nullptr, 0, 0)), "empty");
  EXPECT_EQ(errorOf([&] { run("PutString32bpp e2 { police = empty }"); }), "wrong Layer dimensions when aquiring empty");
  EXPECT_EQ(errorOf([&] { run("PutSprite32bpp e0 { }"); }), "Repository::aquire: resource not found : default_layer_symbol");
  // The source is given, so the lookup that fails is that of the omitted alphamap, which falls
  // back to the same default name.
  EXPECT_EQ(errorOf([&] { run("PutSpriteAlpha32bpp e1 { source = pic }"); }),
            "Repository::aquire: resource not found : default_layer_symbol");
}

TEST_F(SpriteEffectsTest, ManualEntriesShowTheParameters) {
  std::ostringstream manual;
  // The manual is searched for fragments, so other entries may be added or moved, but the wording,
  // indentation and line ends of these must match exactly.
  printRepository(manual, repository());
  const std::string text = manual.str();
  for (const std::string expected : {
           "PutSprite32bpp -> Effect: optimized free scaling/orientation/position sprite blitter\n",
           "  - pixel_position : position = up left corner of the sprite\n    default boolean = false\n",
           "Billboard32bpp -> Effect: free scaling/orientation billboard blitter\n",
           "PutString32bpp -> Effect: simple non antialiased putstring\n",
           "PutSpriteAlpha32bpp -> Effect: optimized free scaling/position sprite blitter\n",
           "PutSpriteRle32bpp -> Effect: (very) optimized rle sprite blitter\n",
           "BlendSpriteRle32bpp -> Effect: (very) optimized rle sprite blitter\n",
           "  - opacity : Mover<float> or constant value\n    default value = 1, range = [0,1]\n",
       })
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
}
