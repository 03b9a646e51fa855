/*
 * Checks how an effect gets an engine sized to its screen layer, keeps it and frees it. A probe
 * effect builds a counting engine once its parameters are set and, when executed, writes the
 * engine's size into the first pixel, so a test can see which layer the engine was built for. The
 * instance count and the list of executed times are static and shared by the tests, so set-up
 * clears the list and tear-down requires the count to be back at 0.
 */
#include "effects2d/EffectEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "layers/LayerEffectFixture.h"

namespace {
// A test engine that counts the live instances.
struct SizedEngine {
  // Only this constructor adds to the count, while every destruction subtracts. An implicit copy
  // would therefore unbalance it, which is why the engine is handled through unique_ptr.
  SizedEngine(int w, int h) : width(w), height(h) { ++live(); }
  ~SizedEngine() { --live(); }
  static int& live() {
    static int count = 0;
    return count;
  }
  int width;
  int height;
};

// A test engine effect: built from "screen" at creation, it writes its
// engine's size (width * 256 + height) into pixel 0 of the screen.
class EngineProbe final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "draws its engine's size";
  // The parameter object is handed over to declare, and screen_ keeps only a reference for later
  // reads.
  EngineProbe() : screen_(declare("screen", std::make_unique<LayerParameter<Layer32bpp>>("screen"))) {}
  // The engine cannot be built in the constructor, where the parameter still has its default name.
  // Here the script's choice of screen is already in place.
  void setUpAfterBlock() {
    engine_ = buildEngineForScreen(
        screen_, [](const Layer32bpp& layer) { return std::make_unique<SizedEngine>(layer.width, layer.height); });
  }
  void execute(float value) override {
    // The layer is fetched first, so a refused size throws before a pixel is written or a time is
    // recorded.
    Layer32bpp& screen = screen_.get();
    screen.pixels[0] = static_cast<uint32_t>(engine_->width * 256 + engine_->height);
    values().push_back(value);
  }
  static std::vector<float>& values() {
    static std::vector<float> executed;
    return executed;
  }

 private:
  LayerParameter<Layer32bpp>& screen_;
  std::unique_ptr<SizedEngine> engine_;
};

class EffectEngineTest : public LayerEffectFixture {
 protected:
  void SetUp() override {
    LayerEffectFixture::SetUp();
    EngineProbe::values().clear();
    repository().registerResource("EngineProbe",
                                  std::make_unique<TableAllocator>(effectType<EngineProbe>("EngineProbe")));
  }
  void TearDown() override {
    // The base tear-down goes first because it frees effects that a test left in the repository;
    // only then can the engine count be 0.
    LayerEffectFixture::TearDown();
    EXPECT_EQ(SizedEngine::live(), 0);
  }
};
}  // namespace

TEST_F(EffectEngineTest, EngineFollowsTheScreenAtCreationAndRefusesAnotherSizeLater) {
  Layer32bpp& screen = layer32("screen", 4, 3);
  Layer32bpp& twin = layer32("twin", 4, 3);
  layer32("wide", 5, 3);
  layer32("tall", 4, 4);
  const std::string name = create("EngineProbe probe { }");
  Modifier& probe = repository().aquire<Modifier>(name);
  probe.execute(0.0f);
  EXPECT_EQ(screen.pixels[0], 0x0403u);
  EXPECT_EQ(SizedEngine::live(), 1);

  // A different layer of the same size is accepted, and the engine built for the first one keeps
  // working.
  repository().modify(script("probe { screen = twin }"));
  probe.execute(1.0f);
  EXPECT_EQ(twin.pixels[0], 0x0403u);
  for (const char* other : {"wide", "tall"}) {
    // The change itself succeeds even for a layer of the wrong size. The refusal comes when
    // execute fetches the layer.
    repository().modify(script(std::string("probe { screen = ") + other + " }"));
    EXPECT_EQ(errorOf([&] { probe.execute(2.0f); }), std::string("wrong Layer dimensions when aquiring ") + other);
  }
  EXPECT_EQ(EngineProbe::values(), (std::vector<float>{0.0f, 1.0f}));
}

TEST_F(EffectEngineTest, ExecuteBuildsRunsOnceAtZeroAndFrees) {
  Layer32bpp& screen = layer32("small", 2, 7);
  repository().execute(script("EngineProbe { screen = small }"), 0.0f);
  EXPECT_EQ(screen.pixels[0], 0x0207u);
  EXPECT_EQ(EngineProbe::values(), (std::vector<float>{0.0f}));
  // The effect has no name and is gone when the call returns, so its engine is freed without a
  // destroy.
  EXPECT_EQ(SizedEngine::live(), 0);
}

TEST_F(EffectEngineTest, CreationWithoutItsScreenStoresNothing) {
  layer32("wide", 9000, 1, {0});
  // No layer called "screen" exists here, so the default name fails; only the presence of an error
  // is checked.
  EXPECT_NE(errorOf([&] { create("EngineProbe probe { }"); }), "(no error)");
  EXPECT_EQ(errorOf([&] { create("EngineProbe probe2 { screen = wide }"); }),
            "wrong Layer dimensions when aquiring wide");
  EXPECT_EQ(repository().find("probe"), nullptr);
  EXPECT_EQ(repository().find("probe2"), nullptr);
}

TEST_F(EffectEngineTest, ManualBuildsNoEngineAndNeedsNoScreen) {
  std::ostringstream out;
  documentEffect<EngineProbe>(out);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(out.str().rfind("Effect: draws its engine's size\n", 0), 0u);
  EXPECT_NE(out.str().find("screen"), std::string::npos);
  EXPECT_EQ(SizedEngine::live(), 0);
}

TEST_F(EffectEngineTest, AnEngineThatCannotBeHadIsAnError) {
  layer32("screen", 4, 3);
  LayerParameter<Layer32bpp> screen("screen");
  EXPECT_EQ(errorOf([&] {
              buildEngineForScreen(screen, [](const Layer32bpp&) { return std::unique_ptr<SizedEngine>(); });
            }),
            "out of memory for the engine of a 4 * 3 layer");
  // After the failed build the parameter still has its widest limit and is not tied to the 4 x 3
  // layer.
  EXPECT_EQ(screen.maxWidth, LayerParameter<Layer32bpp>::kMaxSide);
}

TEST_F(EffectEngineTest, AnEngineIsCountedInTheMemoryBudgetBeforeItIsBuilt) {
  // A 100 x 100 layer: the engine record, 8 bytes a pixel, 16 a row and a
  // column, 4096 for tables.
  const uint64_t charge = sizeof(SizedEngine) + 8 * 100 * 100 + 16 * 200 + 4096;
  EXPECT_EQ(engineBudgetBytes<SizedEngine>(100, 100), charge);
  layer32("screen", 100, 100, {0});
  for (const bool fits : {false, true}) {
    // The first round is one byte short and the second fits exactly, which pins the charge to the
    // byte. The budget is set before the manager that is measured against it exists.
    LayerManager::setMemoryBudgetForTests(65536 + 16 + charge - (fits ? 0 : 1));  // the pools, then the engine
    ScopedLayerManager pools(0, 1, 16);
    ASSERT_EQ(layerManager->memoryInUse(), 65536u + 16u);
    const std::string failure = errorOf([&] { create("EngineProbe probe { }"); });
    if (fits) {
      EXPECT_EQ(failure, "(no error)");
      EXPECT_EQ(layerManager->memoryInUse(), 65536 + 16 + charge);
      EXPECT_EQ(SizedEngine::live(), 1);
      repository().destroy("probe");
      // Destroying the effect must return the whole charge, leaving just the pools.
      EXPECT_EQ(layerManager->memoryInUse(), 65536u + 16u);
    } else {
      EXPECT_EQ(failure, "LayerManager::alloc : not enough memory for " + std::to_string(charge) + " bytes");
      EXPECT_EQ(repository().find("probe"), nullptr);
    }
    EXPECT_EQ(SizedEngine::live(), 0);
  }
  // The budget is set through a static call and would outlast this test, so its last value is
  // replaced here.
  LayerManager::setMemoryBudgetForTests(0);
}
