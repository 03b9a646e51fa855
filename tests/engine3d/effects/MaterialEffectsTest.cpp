/*
 * Runs SetMaterial and AnimateTexture32bpp from script text and checks which layers a material
 * then holds, and what remains after an error. SetUp makes layers of fitting and unfitting sizes;
 * setMaterial() and animate() each create a new effect, execute it once at time 0 and return its
 * error text. A material keeps its fields and layers between effects, so most tests first set it
 * up with SetMaterial and then look at what the next effect changes. Layers are compared by
 * address, which shows which setting was read.
 */
#include <string>

#include "engine3d/effects/MaterialEffects.h"
#include "engine3d/objects/Material.h"
#include "support/HeapAllocationCount.h"
#include "support/ScriptFixture.h"

namespace {
// Fixture with the layers that the settings name. The lookup helpers are static, so they can be
// called from lambdas without a capture and passed as plain function pointers.
class MaterialEffectsTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    // 256 x 256 maps and tables, and layers of other sizes.
    for (const char* name : {"t32", "u32", "f1", "f2", "f3", "f8"})
      create(std::string("Layer32bpp ") + name + " = size 256 256");
    for (const char* name : {"t8", "l8", "u8"}) create(std::string("Layer8bpp ") + name + " = size 256 256");
    // a32 serves the styles that take any size, while small32 is the layer that the 256 x 256
    // styles must refuse.
    create("Layer32bpp a32 = size 100 50");
    create("Layer32bpp small32 = size 128 128");
    create("Layer8bpp a8 = size 30 20");
  }

  static Material& material(const std::string& name) { return repository().aquire<Material>(name); }
  static Layer32bpp* layer32(const std::string& name) { return &repository().aquire<Layer32bpp>(name); }
  static Layer8bpp* layer8(const std::string& name) { return &repository().aquire<Layer8bpp>(name); }
  // Creates and executes a SetMaterial with the given settings; returns its error text.
  std::string setMaterial(const std::string& settings) {
    // The number makes the name unique within a test. A test's first effect is "set1", a name that
    // the destroy test relies on. animate() draws on the same counter.
    const std::string name = "set" + std::to_string(++effects_);
    create("SetMaterial " + name + " { " + settings + " }");
    return errorOf([&] { repository().aquire<Modifier>(name).execute(0.0f); });
  }
  std::string animate(const std::string& settings) {
    const std::string name = "animate" + std::to_string(++effects_);
    create("AnimateTexture32bpp " + name + " { " + settings + " }");
    return errorOf([&] { repository().aquire<Modifier>(name).execute(0.0f); });
  }

  // The six 32-bit layers of SetUp alone take 24 slots, and the allocation test adds two more for
  // another eight, so new large layers have to fit in what is left.
  ScopedLayerManager layers_{64};  // a 256 x 256 32-bit layer takes four slots
  int effects_ = 0;
};

// Gives every layer setting at once, each with a different layer. A style that read the wrong
// setting would store a different address and fail the comparison.
const std::string kEveryLayer =
    "map32bpp = t32 back32bpp = a32 map8bpp = t8 back8bpp = a8 lightmap8bpp = l8 lut32bpp = u32 lut8bpp = u8";
}  // namespace

TEST_F(MaterialEffectsTest, EachStyleStoresTheLayersItReads) {
  struct Case {
    const char* style;
    int number;
    // Expected holdings; "" is an empty place.
    const char* map32;
    const char* map8;
    const char* back8;
    const char* lut32;
    const char* lut8;
  };
  // The setting's name does not always match the place: back32bpp goes to map for
  // textureAnysize32bpp and flatPattern32bpp, while lightmap8bpp and back8bpp go to back. The
  // numbers pin the values of the MaterialStyle enumerators.
  const Case cases[] = {
      {"texture8bpp", 0, "", "t8", "", "", ""},
      {"texture32bpp", 1, "t32", "", "", "", ""},
      {"texture32bppBlend", 2, "t32", "", "", "", "u8"},
      {"offsets32bpp", 3, "t32", "", "", "", ""},
      {"textureAnysize32bpp", 4, "a32", "", "", "", ""},
      {"dualTexture32bpp", 5, "", "t8", "l8", "u32", ""},
      {"textureGouraud32bpp", 6, "", "t8", "", "u32", ""},
      {"gouraud8bpp", 7, "", "", "", "", ""},
      {"gouraud32bpp", 8, "", "", "", "", ""},
      {"flatColor8bpp", 9, "", "", "", "", ""},
      {"flatPattern8bpp", 10, "", "", "a8", "", ""},
      {"flatColor32bpp", 11, "", "", "", "", ""},
      {"flatPattern32bpp", 12, "a32", "", "", "", ""},
  };
  // Compares one place with the layer of the given name, or with null when the name is "". The
  // lookup function is a parameter, so the same lambda serves 32-bit and 8-bit places.
  auto expectPlace = [](auto* held, const char* name, auto* (*find)(const std::string&), const char* style) {
    if (*name) {
      EXPECT_EQ(held, find(name)) << style;
    } else {
      EXPECT_EQ(held, nullptr) << style;
    }
  };
  for (const Case& c : cases) {
    const std::string name = std::string("m_") + c.style;
    // A new material for each style matters: layers stay in a material when its style changes, so
    // a shared one would show leftovers in places expected to be empty.
    create("Material " + name);
    ASSERT_EQ(setMaterial("material = " + name + " style = \"" + c.style +
                          "\" render = const 16 doubleface = true solid = false " + kEveryLayer),
              "(no error)")
        << c.style;
    const Material& m = material(name);
    EXPECT_EQ(static_cast<int>(m.style), c.number) << c.style;
    EXPECT_EQ(m.render, 16) << c.style;
    EXPECT_TRUE(m.doubleface) << c.style;
    EXPECT_FALSE(m.solid) << c.style;
    expectPlace(m.map.layer32(), c.map32, &layer32, c.style);
    expectPlace(m.map.layer8(), c.map8, &layer8, c.style);
    expectPlace(m.back.layer8(), c.back8, &layer8, c.style);
    // No style puts a 32-bit layer in back, even though back32bpp is set in every case.
    EXPECT_EQ(m.back.layer32(), nullptr) << c.style;
    expectPlace(m.lut.layer32(), c.lut32, &layer32, c.style);
    expectPlace(m.lut.layer8(), c.lut8, &layer8, c.style);
  }
}

TEST_F(MaterialEffectsTest, FailuresLeaveWhatWasStoredBefore) {
  struct Case {
    const char* settings;
    const char* message;
    int style;  // after the failure
    bool doubleface;
    const char* map;  // the map after the failure, "" for none
  };
  // The cases fail at successively later points. Keywords are case-sensitive, and an unknown one
  // is found before anything is stored: the new material keeps style 11 and doubleface false. Once
  // the style is known, the plain fields are stored first, then the layers one by one, and an
  // error does not undo what was stored.
  const Case cases[] = {
      {"style = \"Texture32bpp\" doubleface = true", "wrong Material::style keyword : Texture32bpp", 11, false, ""},
      // A map of the wrong size: style, doubleface, render and solid are already stored.
      {"style = \"texture32bpp\" doubleface = true map32bpp = small32", "wrong Layer dimensions when aquiring small32",
       1, true, ""},
      // No lut8bpp: the map is already stored.
      {"style = \"texture32bppBlend\" map32bpp = t32", "Repository::aquire: resource not found : default_layer_symbol",
       2, false, "t32"},
      {"style = \"texture8bpp\" map8bpp = t32",
       "Repository::aquire: type missmatch: t32 is of type Layer32bpp, expected type was Layer8bpp", 0, false, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "m" + std::to_string(++n);
    create("Material " + name);
    EXPECT_EQ(setMaterial("material = " + name + " " + c.settings), c.message) << c.settings;
    const Material& m = material(name);
    EXPECT_EQ(static_cast<int>(m.style), c.style) << c.settings;
    EXPECT_EQ(m.doubleface, c.doubleface) << c.settings;
    EXPECT_EQ(m.map.layer32(), *c.map ? layer32(c.map) : nullptr) << c.settings;
  }
  EXPECT_EQ(setMaterial("material = nothing style = \"gouraud32bpp\""),
            "Repository::aquire: resource not found : nothing");
}

TEST_F(MaterialEffectsTest, WithoutAStyleTheMaterialDrawsFlatColours) {
  create("Material m");
  ASSERT_EQ(setMaterial("material = m style = \"texture32bpp\" map32bpp = t32"), "(no error)");
  // With no style given, the effect does not keep texture32bpp but sets flatColor32bpp, so a
  // script that only wants to change doubleface has to repeat the style.
  EXPECT_EQ(setMaterial("material = m doubleface = true"), "(no error)");
  EXPECT_EQ(material("m").style, MaterialStyle::flatColor32bpp);
  EXPECT_TRUE(material("m").doubleface);
}

TEST_F(MaterialEffectsTest, LayerlessStylesFetchNothingAndKeepEarlierLayers) {
  create("Material m");
  ASSERT_EQ(setMaterial("material = m style = \"texture32bpp\" map32bpp = t32"), "(no error)");
  // Layer names are looked up only when a style reads them, so "missing" raises nothing here. The
  // map stored by the earlier texture32bpp also stays in place, though the new style does not use
  // it.
  EXPECT_EQ(setMaterial("material = m style = \"gouraud32bpp\" map32bpp = missing lut8bpp = missing render = const 35"),
            "(no error)");
  EXPECT_EQ(material("m").style, MaterialStyle::gouraud32bpp);
  EXPECT_EQ(material("m").render, 35);
  EXPECT_EQ(material("m").map.layer32(), layer32("t32"));
  // The render constant is limited to -9999 .. 9999.
  EXPECT_EQ(setMaterial("material = m style = \"flatColor32bpp\" render = const -20000"), "(no error)");
  EXPECT_EQ(material("m").render, -9999);
}

TEST_F(MaterialEffectsTest, AHeldLayerIsDestroyedOnlyOnceReplaced) {
  create("Material m");
  ASSERT_EQ(setMaterial("material = m style = \"textureAnysize32bpp\" back32bpp = a32"), "(no error)");
  // The effect's own parameter names a32 too: free it first.
  repository().destroy("set1");
  EXPECT_EQ(errorOf([] { repository().destroy("a32"); }),
            "Repository::destroy: can not destroy a32: at least one Parameter currently reference this symbol");
  // Storing small32 in the map releases a32, and this second effect does not name a32, so the
  // destroy now succeeds.
  ASSERT_EQ(setMaterial("material = m style = \"textureAnysize32bpp\" back32bpp = small32"), "(no error)");
  EXPECT_EQ(errorOf([] { repository().destroy("a32"); }), "(no error)");
  EXPECT_EQ(material("m").map.layer32(), layer32("small32"));
}

TEST_F(MaterialEffectsTest, AnimationPicksTheFrameByTheSignedRemainder) {
  struct Case {
    const char* frames;  // nbr_frames and actual_frame settings
    const char* stored;  // layer stored as the map, or the error
  };
  // The frame is actual_frame % nbr_frames, counted from frame1. 7 % 3 = 1 gives frame2. C++ keeps
  // the sign of the dividend, so -1 % 3 = -1 gives frame0, and -5 % 3 = -2 gives "frame/", the
  // character two below '1'. With 20 limited to 8, 7 gives frame8 and 9 % 8 = 1 gives frame2.
  const Case cases[] = {
      {"nbr_frames = const 3 actual_frame = const 7", "f2"},
      {"nbr_frames = const 3 actual_frame = const 3", "f1"},
      {"nbr_frames = const 3 actual_frame = const 0", "f1"},
      {"nbr_frames = const 3 actual_frame = const -3", "f1"},
      {"nbr_frames = const 3 actual_frame = const -1", "Modifier::aquire: parameter not found : frame0"},
      {"nbr_frames = const 3 actual_frame = const -5", "Modifier::aquire: parameter not found : frame/"},
      {"nbr_frames = const 0 actual_frame = const 5", "f1"},   // limited to 1
      {"nbr_frames = const 20 actual_frame = const 7", "f8"},  // limited to 8
      {"nbr_frames = const 20 actual_frame = const 9", "f2"},
  };
  const std::string frames = "frame1 = f1 frame2 = f2 frame3 = f3 frame8 = f8";
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "m" + std::to_string(++n);
    create("Material " + name);
    ASSERT_EQ(setMaterial("material = " + name + " style = \"texture32bpp\" map32bpp = t32"), "(no error)");
    const std::string error = animate("material = " + name + " " + frames + " " + c.frames);
    // One field holds either a layer name or an error, told apart by the first word. After an
    // error the map must still be t32.
    if (std::string(c.stored).starts_with("Modifier")) {
      EXPECT_EQ(error, c.stored) << c.frames;
      EXPECT_EQ(material(name).map.layer32(), layer32("t32")) << c.frames;
    } else {
      EXPECT_EQ(error, "(no error)") << c.frames;
      EXPECT_EQ(material(name).map.layer32(), layer32(c.stored)) << c.frames;
    }
  }
}

TEST_F(MaterialEffectsTest, OnlyTheFiveMapStylesAreAnimated) {
  struct Case {
    const char* style;
    const char* layers;
    bool animated;
  };
  // The animated styles are those that keep a 32-bit layer in map; the others keep an 8-bit layer
  // there or none.
  const Case cases[] = {
      {"texture32bpp", "map32bpp = t32", true},
      {"texture32bppBlend", "map32bpp = t32 lut8bpp = u8", true},
      {"offsets32bpp", "map32bpp = t32", true},
      {"textureAnysize32bpp", "back32bpp = a32", true},
      {"flatPattern32bpp", "back32bpp = a32", true},
      {"dualTexture32bpp", "map8bpp = t8 lightmap8bpp = l8 lut32bpp = u32", false},
      {"textureGouraud32bpp", "map8bpp = t8 lut32bpp = u32", false},
      {"gouraud32bpp", "", false},
      {"flatColor32bpp", "", false},
      {"texture8bpp", "map8bpp = t8", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "m" + std::to_string(++n);
    create("Material " + name);
    ASSERT_EQ(setMaterial("material = " + name + " style = \"" + c.style + "\" " + c.layers), "(no error)") << c.style;
    // Read after setMaterial and before the first animation, so for the other styles these are the
    // layers that both animations must leave alone.
    const Layer32bpp* before = material(name).map.layer32();
    const Layer8bpp* before8 = material(name).map.layer8();
    // Other styles fetch nothing, so even a missing frame raises nothing.
    EXPECT_EQ(animate("material = " + name + " frame1 = f1"), "(no error)") << c.style;
    // The second animation fails for the animated styles, and the map checked below is still f1
    // from the first, so a failed fetch does not clear it.
    EXPECT_EQ(animate("material = " + name + " nbr_frames = const 3 actual_frame = const -1"),
              c.animated ? "Modifier::aquire: parameter not found : frame0" : "(no error)")
        << c.style;
    if (c.animated) {
      EXPECT_EQ(material(name).map.layer32(), layer32("f1")) << c.style;
      EXPECT_EQ(material(name).map.layer8(), nullptr) << c.style;
    } else {
      EXPECT_EQ(material(name).map.layer32(), before) << c.style;
      EXPECT_EQ(material(name).map.layer8(), before8) << c.style;
    }
  }
}

TEST_F(MaterialEffectsTest, TextureStylesRefuseFramesThatAreNot256By256) {
  struct Case {
    const char* style;
    const char* layers;
    const char* message;
  };
  // small32 is 128 x 128. The three texture styles demand 256 x 256 from an animation frame just
  // as SetMaterial does from a map, while the last two styles accept it.
  const Case cases[] = {
      {"texture32bpp", "map32bpp = t32", "wrong Layer dimensions when aquiring small32"},
      {"texture32bppBlend", "map32bpp = t32 lut8bpp = u8", "wrong Layer dimensions when aquiring small32"},
      {"offsets32bpp", "map32bpp = t32", "wrong Layer dimensions when aquiring small32"},
      {"textureAnysize32bpp", "back32bpp = a32", "(no error)"},
      {"flatPattern32bpp", "back32bpp = a32", "(no error)"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "m" + std::to_string(++n);
    create("Material " + name);
    ASSERT_EQ(setMaterial("material = " + name + " style = \"" + c.style + "\" " + c.layers), "(no error)");
    const Layer32bpp* before = material(name).map.layer32();
    EXPECT_EQ(animate("material = " + name + " frame1 = small32"), c.message) << c.style;
    // A refused frame leaves the earlier map in place; an accepted one replaces it.
    EXPECT_EQ(material(name).map.layer32(), std::string(c.message) == "(no error)" ? layer32("small32") : before)
        << c.style;
  }
}

TEST_F(MaterialEffectsTest, SwitchingFramesEveryFrameAllocatesNothing) {
  // Both names are too long for the short-string storage of the common standard libraries, so
  // copying them into a string without enough capacity would allocate and be counted.
  create("Layer32bpp the_first_animation_frame = size 256 256");
  create("Layer32bpp the_second_frame_with_a_long_name = size 256 256");
  create("Material m");
  ASSERT_EQ(setMaterial("material = m style = \"texture32bpp\" map32bpp = t32"), "(no error)");
  create("Integer frame = linear [ 0 , 1 , 1 ]");
  create(
      "AnimateTexture32bpp animate { material = m nbr_frames = const 2 actual_frame = frame "
      "frame1 = the_first_animation_frame frame2 = the_second_frame_with_a_long_name }");
  // The effect is looked up once, outside the counted loop. The animate() helper would not do
  // here, since it builds strings and creates a new effect on each call.
  Modifier& animate = repository().aquire<Modifier>("animate");
  animate.execute(0.0f);
  animate.execute(1.0f);  // the longest name has been held once
  const long before = heapAllocations();
  // Times 0 and 1 switch from frame1 to frame2 within the counted part, and the last time, 9, must
  // leave frame2 in the map.
  for (int k = 0; k < 10; ++k) animate.execute(static_cast<float>(k));
  EXPECT_EQ(heapAllocations(), before);
  EXPECT_EQ(material("m").map.layer32(), layer32("the_second_frame_with_a_long_name"));
}
