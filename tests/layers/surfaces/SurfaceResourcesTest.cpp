// The surface script types as the Repository builds them from script text.
#include "layers/surfaces/SurfaceResources.h"

#include <sstream>

#include "core/LayerManager.h"
#include "layers/ImageFixtures.h"
#include "layers/LayerEffectFixture.h"
#include "layers/surfaces/LayerRle.h"
#include "layers/surfaces/Palette.h"
#include "layers/surfaces/Zbuffer.h"

namespace {
// Gives the tests a repository filled by script text, with pools for the layers' pixels. Results
// are read back by name.
class SurfaceResources : public LayerEffectFixture {
 protected:
  // Pools sized for a 320 x 200 screen: a 32-bit layer of that size takes four slots.
  ScopedLayerManager layers_{8, 4, 320 * 200};

  template <class L>
  L& stored(const std::string& name) {
    // Throws when the name is unknown or is stored under another type, so a wrong resource ends
    // the test with a message instead of being read as an L.
    return repository().aquire<L>(name);
  }
  // The name must exist, since find returns null for an unknown one.
  std::string typeOf(const std::string& name) { return std::string(repository().find(name)->typeName()); }
};
}  // namespace

TEST_F(SurfaceResources, LayersBySizeBySizeofAndFromFiles) {
  writeBytes("pic.pcx", pcxFile(3, 2, std::vector<uint8_t>{1, 2, 3, 4, 5, 6}, ColorTable{}));
  create("Layer32bpp a = size 5 3");
  create("Layer32bpp b = sizeof a");
  create("Layer8bpp c = size 4 2");
  create("Layer8bpp d = sizeof c");
  create("Layer32bpp e = pic.pcx");
  create("Layer8bpp f = pic.pcx");
  // A zero side is a legal size and is stored with its other side intact.
  create("Layer32bpp g = size 0 7");
  struct Expected {
    const char* name;
    const char* type;
    int width, height;
  } expected[] = {{"a", "Layer32bpp", 5, 3}, {"b", "Layer32bpp", 5, 3}, {"c", "Layer8bpp", 4, 2},
                  {"d", "Layer8bpp", 4, 2},  {"e", "Layer32bpp", 3, 2}, {"f", "Layer8bpp", 3, 2},
                  {"g", "Layer32bpp", 0, 7}};
  for (const Expected& e : expected) {
    ASSERT_EQ(typeOf(e.name), e.type) << e.name;
    // Each layer has to be fetched as its exact type; the cast to the shared base gives both
    // branches one type, so the size checks need no copy for each depth.
    const Layer& layer = std::string(e.type) == "Layer8bpp" ? static_cast<const Layer&>(stored<Layer8bpp>(e.name))
                                                            : stored<Layer32bpp>(e.name);
    EXPECT_EQ(layer.width, e.width) << e.name;
    EXPECT_EQ(layer.height, e.height) << e.name;
  }
  // The last pixel of the 3 x 2 picture, in row 1 and column 2, shows that the file's rows are
  // joined without a gap.
  EXPECT_EQ(stored<Layer8bpp>("f").pixels[5], 6);
}

TEST_F(SurfaceResources, RefusedCreationsStoreNothing) {
  layer32("big", 5, 3);
  // Keywords are case-sensitive: SIZE and Pack are not recognised, so the word is taken for a file
  // name and the message speaks of the file. A layer named after sizeof must be of the type being
  // created.
  struct Case {
    std::string text;
    std::string message;  // after the position "line 1 of s<case>.txt: " when `positioned`
    // True for syntax and size errors. Errors from the repository's lookups and from opening or
    // recognising a file arrive without the script position.
    bool positioned;
  } cases[] = {
      {"Layer8bpp x = sizeof big",
       "Repository::aquire: type missmatch: big is of type Layer32bpp, expected type was Layer8bpp", false},
      {"Layer32bpp x = sizeof nothing", "Repository::aquire: resource not found : nothing", false},
      {"Layer32bpp x size 5 3", "expected token is '=' the token was 'size'", true},
      {"Layer32bpp x = size five 3", "expecting int, the token was 'five'", true},
      {"Layer32bpp x = size -5 3", "Layer32bpp : wrong layer size : -5 * 3", true},
      {"Layer8bpp x = size 3 -1", "Layer8bpp : wrong layer size : 3 * -1", true},
      {"Layer32bpp x = size 65536 65536", "Layer32bpp : wrong layer size : 65536 * 65536", true},
      {"Layer8bpp x = size 46341 46341", "Layer8bpp : wrong layer size : 46341 * 46341", true},
      {"Zbuffer x = -1 5", "Zbuffer : wrong layer size : -1 * 5", true},
      {"Zbuffer x = 30000 30000", "Zbuffer : wrong layer size : 30000 * 30000", true},
      {"Layer32bpp x = SIZE 5 3", "ImageLoader::LoadLayer32bpp : unknow file extention: SIZE", false},
      {"Layer8bpp x = photo.jpg", "ImageLoader::LoadLayer8bpp : unknow file extention: photo.jpg", false},
      {"LayerRle x = Pack a b", "Could not open file Pack on disk", false},
      {"LayerRle x = pack missing.pcx null", "Could not open file missing.pcx on disk", false},
      {"Palette x = photo.bmp", "ImageLoader::LoadPalette : unknow file extention: photo.bmp", false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Each create uses up one script name, also in the cases whose message has no position, so the
    // third case reports s3.txt.
    const std::string position = "line 1 of s" + std::to_string(i + 1) + ".txt: ";
    EXPECT_EQ(errorOf([&] { create(c.text); }), (c.positioned ? position : "") + c.message) << c.text;
    // The name must stay free after a refusal; the next case uses it again.
    EXPECT_EQ(repository().find("x"), nullptr) << c.text;
  }
}

namespace {
class SurfaceBudget : public ScriptFixture {
 protected:
  // The limit is set through a static call and would outlast the fixture. This body runs before
  // the members are destroyed, so the limit is put back while the pools still exist.
  ~SurfaceBudget() override { LayerManager::setMemoryBudgetForTests(0); }
  // Returns a value only so that it can initialise a member, which places the call in the order of
  // construction. The limit is 64 * 1048576 = 67108864 bytes.
  static bool smallBudget() {
    LayerManager::setMemoryBudgetForTests(uint64_t{64} << 20);
    return true;
  }
  bool budgetSet_ = smallBudget();  // before the pools below are made
  ScopedLayerManager layers_{8, 4, 320 * 200};
};
}  // namespace

TEST_F(SurfaceBudget, LayersPastTheMemoryBudgetAreRefusedAtOnce) {
  create("Layer32bpp a = size 2000 2000");  // 16 MB, beside pools of 0.8 MB
  create("Layer8bpp b = size 4000 4000");
  // About 32.8 MB are in use, so 3000 * 3000 * 4 = 36000000 more bytes would pass the limit of
  // 67.1 MB. The message has no script position.
  EXPECT_EQ(errorOf([&] { create("Layer32bpp c = size 3000 3000"); }),
            "LayerManager::alloc : not enough memory for 36000000 bytes");
  EXPECT_EQ(repository().find("c"), nullptr);
  repository().destroy("a");
  // Without the 16 MB of "a" the total is about 52.8 MB, which fits.
  create("Layer32bpp c = size 3000 3000");  // room again once "a" is gone
}

TEST_F(SurfaceResources, ZbufferHoldsClearedDepthWordsAndTagZero) {
  create("Layer32bpp dirty = size 320 200");
  Layer32bpp& dirty = stored<Layer32bpp>("dirty");
  const uint32_t* slot = dirty.pixels;
  // Fills the slot with ones, so that leftover contents cannot pass for a cleared buffer.
  for (size_t i = 0; i < dirty.elementCount(); ++i) dirty.pixels[i] = 0xFFFFFFFF;
  // Must come before the Zbuffer is created, to give the slot back. From here on the reference
  // dirty is dead, and slot serves only for comparing addresses.
  repository().destroy("dirty");

  create("Zbuffer z = 320 200");
  EXPECT_EQ(typeOf("z"), "Zbuffer");
  const Zbuffer& zbuffer = stored<Zbuffer>("z");
  EXPECT_EQ(zbuffer.kind, 2);
  EXPECT_EQ(zbuffer.frameTag, 0u);
  ASSERT_EQ(zbuffer.depth.width, 320);
  ASSERT_EQ(zbuffer.depth.height, 200);
  ASSERT_EQ(zbuffer.depth.pixels, slot);  // the same pooled slot: the zeros are the fill's
  // 320 * 200 = 64000 depth words, all of them checked.
  for (size_t i = 0; i < 64000; ++i) ASSERT_EQ(zbuffer.depth.pixels[i], 0u) << i;
}

TEST_F(SurfaceResources, PackedSpritesPalettesWindowsAndNoModify) {
  writeBytes("fives.pcx", pcxFile(8, 2, std::vector<uint8_t>(16, 5), ColorTable{}));
  ColorTable colors{};
  // One entry differs from the zeroed table, which shows that the palette is read from the file at
  // the right index.
  colors[3] = 0x123456;
  writeBytes("colours.pcx", pcxFile(1, 1, std::vector<uint8_t>{0}, colors));
  create("LayerRle r = pack fives.pcx null");
  create("Palette p = colours.pcx");
  create("Window w");
  create("Layer32bpp a = size 1 1");
  create("Layer8bpp b = size 1 1");
  create("Zbuffer z = 1 1");
  EXPECT_EQ(typeOf("r"), "LayerRLE");
  EXPECT_EQ(stored<LayerRle>("r").width, 8);
  // The stored type name ends in RLE while the script keyword ends in Rle. The lookup compares the
  // exact name, so asking with the keyword's spelling fails even with the right tag, and the
  // message shows both spellings.
  EXPECT_EQ(errorOf([] { repository().aquireResource("r", "LayerRle", resourceTag<LayerRle>()); }),
            "Repository::aquire: type missmatch: r is of type LayerRLE, expected type was LayerRle");
  EXPECT_EQ(typeOf("p"), "Palette");
  EXPECT_EQ(stored<Palette>("p").entries[3].packed(), 0x123456u);
  EXPECT_EQ(typeOf("w"), "Window");
  // Has to match the number of create calls in this test, because each takes the next script name;
  // the first modify is therefore reported in s7.txt. Adding a creation above means raising it.
  int scriptNumber = 6;  // the creations above
  for (const char* name : {"r", "p", "w", "a", "b", "z"}) {
    const std::string text = std::string(name) + " = size 1 1";
    // The text after the name would be valid for creating a layer, yet it is refused for all six
    // types: the refusal comes from modify itself, not from the syntax.
    EXPECT_EQ(errorOf([&] { repository().modify(script(text)); }),
              "line 1 of s" + std::to_string(++scriptNumber) + ".txt: call of modify not alowed on this Resource")
        << name;
  }
}

TEST_F(SurfaceResources, ManualTexts) {
  // The texts are compared in full, spelling, blanks and line ends included, so a changed default
  // or range shows up here. Parameters are expected in order of name, not of declaration.
  struct Case {
    const char* keyword;
    const char* text;
  } cases[] = {
      {"Layer32bpp", "32bpp (true color) surface\nsyntax: size width height or filename"},
      {"Layer8bpp", "8bpp (bitmap) surface\nsyntax: size width height or filename"},
      {"LayerRle",
       "RLE packed Layer32bpp, very fast and antialiased blittings\nsyntax: pack Layer8bpp Layer8bpp\n"
       "        pack Layer8bpp null\n        filename"},
      {"Zbuffer", "Zbuffer, mostly used by 3d rendering effects\nsyntax: width height"},
      {"Palette", "color table associated to a Layer8bpp\nsyntax: filename"},
      {"Window", "a non initialized object: apply some Modifiers to fill the data structure"},
      {"SetWindow",
       "Effect: view boundaries in pixels or normalized coordinates, very usefull for clipping\n"
       "  parameters :\n"
       "\n  - bot : Mover<float> or constant value\n    default value = 1, range = [-9999,9999]\n"
       "\n  - layer32bpp : symbol of a Layer32bpp Resource\n    default symbol = screen\n"
       "\n  - layer8bpp : symbol of a Layer8bpp Resource\n    default symbol = default_layer_symbol\n"
       "\n  - layer_is_8bpp : boolean value\n    default boolean = false\n"
       "\n  - left : Mover<float> or constant value\n    default value = -1, range = [-9999,9999]\n"
       "\n  - normalized : boolean value\n    default boolean = true\n"
       "\n  - right : Mover<float> or constant value\n    default value = 1, range = [-9999,9999]\n"
       "\n  - top : Mover<float> or constant value\n    default value = -1, range = [-9999,9999]\n"
       "\n  - window : symbol of a Window Resource\n    default symbol = screen_window\n\n"},
      {"BlendPalettes",
       "Effect: palette fading\n  parameters :\n"
       "\n  - palette : symbol of a Palette Resource\n    default symbol = default_symbol\n"
       "\n  - palette_begin : symbol of a Palette Resource\n    default symbol = default_symbol\n"
       "\n  - palette_end : symbol of a Palette Resource\n    default symbol = default_symbol\n"
       "\n  - weight : Mover<float> or constant value\n    default value = 0.5, range = [0,1]\n\n"},
      {"RotatePalette",
       "Effect: old school palette animation\n  parameters :\n"
       "\n  - index : Mover<int> or constant value\n    default value = 0, range = [-9999,9999]\n"
       "\n  - palette : symbol of a Palette Resource\n    default symbol = default_symbol\n"
       "\n  - source : symbol of a Palette Resource\n    default symbol = default_symbol\n\n"},
      {"SetPaletteAlpha",
       "Effect: clear alphachanel of colors\n  parameters :\n"
       "\n  - alphavalue : Mover<int> or constant value\n    default value = 255, range = [0,255]\n"
       "\n  - palette : symbol of a Palette Resource\n    default symbol = default_symbol\n\n"},
      {"SetPaletteAlphagradient",
       "Effect: initialize alphachanel of colors\n  parameters :\n"
       "\n  - palette : symbol of a Palette Resource\n    default symbol = default_symbol\n\n"},
      {"UpdateZbuffer",
       "Effect: must update the zbuff before each new frame\n  parameters :\n"
       "\n  - zbuffer : symbol of a Zbuffer Resource\n    default symbol = zbuffer\n\n"},
  };
  for (const Case& c : cases) {
    // A fresh stream for each keyword, so that no text is appended to the one before.
    std::ostringstream out;
    repository().types().at(c.keyword)->document(out);
    EXPECT_EQ(out.str(), c.text) << c.keyword;
  }
}

namespace {
class SetWindowTest : public SurfaceResources {
 protected:
  void SetUp() override {
    // The base fixture has to be set up first, as the resources below are stored in its
    // repository.
    SurfaceResources::SetUp();
    layer32("screen", 320, 200);
    layer8("small", 40, 30);
    // Found by name but without area, for the tests on whether a layer is fetched and accepted.
    layer8("empty", 0, 5);
    // Both windows start with all zeros, so any other value must have been written by the effect.
    window("screen_window", 0, 0, 0, 0);
    window("w", 0, 0, 0, 0);
  }
  // Runs the effect once on a block of parameters; those left out take their defaults, such as the
  // 32-bit layer "screen" and the window "screen_window".
  void execute(const std::string& block) { repository().execute(script("SetWindow " + block), 0.0f); }
  // top, bottom, left, right, cx, cy, halfWidth, halfHeight.
  std::vector<int> fieldsOf(const std::string& name) {
    const Window& w = stored<Window>(name);
    return {w.top, w.bottom, w.left, w.right, w.cx, w.cy, w.halfWidth, w.halfHeight};
  }
};
}  // namespace

TEST_F(SetWindowTest, DefaultsCoverTheScreen) {
  execute("{ }");
  // The bounds -1 and 1 span the whole layer, 0 to 320 and 0 to 200, with the centre at 160, 100.
  EXPECT_EQ(fieldsOf("screen_window"), (std::vector<int>{0, 200, 0, 320, 160, 100, 160, 100}));
}

TEST_F(SetWindowTest, PixelValuesAreTruncatedTowardZeroAndFetchNoLayer) {
  execute("{ window = w normalized = false top = const -0.5 bot = const 7.9 left = const 10.9 right = const -3.2 "
      "layer32bpp = nothing }");
  // A right edge left of the left one is stored as given. The centre is (10 - 3) / 2 = 3, and the
  // half width is -7, which equals 3 - 10, where truncating -13 / 2 would give -6. The layer name
  // matches nothing, but pixel values need no layer.
  EXPECT_EQ(fieldsOf("w"), (std::vector<int>{0, 7, 10, -3, 3, 3, -7, 3}));
}

TEST_F(SetWindowTest, NormalizedValuesUseTheChosenLayer) {
  execute("{ window = w layer_is_8bpp = true layer8bpp = small top = const -2 }");
  // Values beyond -1 are not clamped to the layer: with a half height of 15, top is (-2 + 1) * 15
  // = -15. The centre is then (30 - 15) / 2 = 7, and the half height 22 is its distance from the
  // top.
  EXPECT_EQ(fieldsOf("w"), (std::vector<int>{-15, 30, 0, 40, 20, 7, 20, 22}));
  execute("{ window = w layer8bpp = empty }");  // not chosen: not fetched
  // All fields are worked out anew from the screen; nothing of the bounds set before remains.
  EXPECT_EQ(fieldsOf("w"), (std::vector<int>{0, 200, 0, 320, 160, 100, 160, 100}));
}

TEST_F(SetWindowTest, RefusedFetches) {
  struct Case {
    const char* block;
    const char* message;
  } cases[] = {
      {"{ window = nowhere }", "Repository::aquire: resource not found : nowhere"},
      {"{ window = small }",
       "Repository::aquire: type missmatch: small is of type Layer8bpp, expected type was Window"},
      {"{ layer_is_8bpp = true layer8bpp = empty }", "wrong Layer dimensions when aquiring empty"},
      {"{ layer_is_8bpp = true }", "Repository::aquire: resource not found : default_layer_symbol"},
  };
  // A layer with a zero side is found but refused for its dimensions. The last block switches to
  // 8-bit without naming a layer, so the default symbol is looked up, and no resource has that
  // name here.
  for (const Case& c : cases) EXPECT_EQ(errorOf([&] { execute(c.block); }), c.message) << c.block;
}
