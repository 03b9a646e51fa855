/*
 * Checks a Material's defaults, its table of style keywords and the layers it holds by name.
 * Holding a layer looks it up in the shared repository and counts as a reference, so the tests
 * observe a hold from outside, by trying to destroy the layer and reading the error. The
 * repository is global, which is why it is emptied before and after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Error.h"
#include "core/Repository.h"
#include "engine3d/objects/Material.h"

namespace {
class MaterialRecord : public ::testing::Test {
 protected:
  void SetUp() override { repository().resetForTests(); }
  void TearDown() override { repository().resetForTests(); }

  // The layers are empty, with no pixels and zero size, because these tests look only at their
  // identity and type.
  static void insertLayer32(const std::string& name) {
    repository().insert(std::make_unique<ResourceOwner<Layer32bpp>>(std::make_unique<Layer32bpp>(nullptr, 0, 0)), name);
  }
  static void insertLayer8(const std::string& name) {
    repository().insert(std::make_unique<ResourceOwner<Layer8bpp>>(std::make_unique<Layer8bpp>(nullptr, 0, 0)), name);
  }
  static std::string destroyError(const std::string& name) {
    try {
      repository().destroy(name);
    } catch (const error& e) {
      return e.message;
    }
    return "(no error)";
  }
};
}  // namespace

TEST_F(MaterialRecord, ANewMaterialIsASolidSingleFacedFlatColour) {
  const Material material;
  EXPECT_EQ(material.style, MaterialStyle::flatColor32bpp);
  EXPECT_EQ(static_cast<int>(material.style), 11);
  EXPECT_EQ(material.render, 32);
  EXPECT_FALSE(material.doubleface);
  EXPECT_TRUE(material.solid);
  EXPECT_EQ(material.map.layer32(), nullptr);
  EXPECT_EQ(material.map.layer8(), nullptr);
  EXPECT_EQ(material.back.layer8(), nullptr);
  EXPECT_EQ(material.lut.layer32(), nullptr);
}

TEST_F(MaterialRecord, StyleKeywordsInTheirComparisonOrder) {
  const char* order[] = {"texture32bpp",    "texture32bppBlend", "offsets32bpp",  "textureAnysize32bpp",
                         "texture8bpp",     "gouraud8bpp",       "gouraud32bpp",  "textureGouraud32bpp",
                         "flatColor32bpp",  "flatPattern32bpp",  "flatColor8bpp", "flatPattern8bpp",
                         "dualTexture32bpp"};
  const int numbers[] = {1, 2, 3, 4, 0, 7, 8, 6, 11, 12, 9, 10, 5};
  // The array gives the enum value expected at each table position, and the two differ:
  // "texture8bpp" is at position 4 but has value 0. The keyword, the lookup and the name are
  // checked against each other for each entry.
  for (int k = 0; k < 13; ++k) {
    EXPECT_EQ(kMaterialStyleKeywords[k].keyword, order[k]);
    MaterialStyle style{};
    ASSERT_TRUE(findMaterialStyle(order[k], style)) << order[k];
    EXPECT_EQ(static_cast<int>(style), numbers[k]) << order[k];
    EXPECT_EQ(materialStyleName(style), order[k]);
  }
  // A failed lookup has to leave the output as it was. Neither the start of a keyword nor a
  // different case counts as a match.
  MaterialStyle style = MaterialStyle::texture8bpp;
  EXPECT_FALSE(findMaterialStyle("flatColor", style));
  EXPECT_FALSE(findMaterialStyle("Texture32bpp", style));
  EXPECT_EQ(style, MaterialStyle::texture8bpp);
}

TEST_F(MaterialRecord, AHeldLayerCannotBeDestroyedUntilReplaced) {
  insertLayer32("wood");
  insertLayer32("stone");
  insertLayer8("shade");
  // Being local, the Material is destroyed before TearDown empties the repository, so its
  // references go first.
  Material material;
  material.map.hold<Layer32bpp>("wood");
  EXPECT_EQ(material.map.layer32(), &repository().aquire<Layer32bpp>("wood"));
  EXPECT_EQ(destroyError("wood"),
            "Repository::destroy: can not destroy wood: at least one Parameter currently reference this symbol");
  material.map.hold<Layer32bpp>("stone");
  EXPECT_EQ(destroyError("wood"), "(no error)");
  // A layer of the other type takes the place and frees the first.
  material.map.hold<Layer8bpp>("shade");
  // A place holds one layer of either type, so the accessor for the other type returns null.
  EXPECT_EQ(material.map.layer32(), nullptr);
  EXPECT_EQ(material.map.layer8(), &repository().aquire<Layer8bpp>("shade"));
  EXPECT_EQ(destroyError("stone"), "(no error)");
  EXPECT_NE(destroyError("shade"), "(no error)");
  material.map.release();
  EXPECT_EQ(destroyError("shade"), "(no error)");
}

TEST_F(MaterialRecord, AFailedHoldKeepsWhatThePlaceHeld) {
  insertLayer32("wood");
  insertLayer8("shade");
  Material material;
  material.lut.hold<Layer32bpp>("wood");
  // The new layer has to be found, with the right type, before the old one is let go; otherwise a
  // wrong name would leave the place empty and "wood" free to be destroyed.
  EXPECT_THROW(material.lut.hold<Layer32bpp>("missing"), error);
  EXPECT_THROW(material.lut.hold<Layer32bpp>("shade"), error);  // wrong type
  EXPECT_EQ(material.lut.layer32(), &repository().aquire<Layer32bpp>("wood"));
  EXPECT_NE(destroyError("wood"), "(no error)");
}

TEST_F(MaterialRecord, DestroyingTheMaterialReleasesItsLayers) {
  insertLayer32("wood");
  {
    // The inner block ends the Material's life while the layer is still stored, so the destroy
    // below shows that its destructor gave the reference back.
    Material material;
    material.map.hold<Layer32bpp>("wood");
  }
  EXPECT_EQ(destroyError("wood"), "(no error)");
}
