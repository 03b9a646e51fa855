/*
 * Connects the blur and antialiasing effects to their parameters, layers and pixel code. Each
 * constructor declares the parameters and keeps references to them. The radial, linear and
 * particle effects build an engine sized from the screen layer in setUpAfterBlock, which must have
 * run before execute uses it; the other two call filter loops directly. On every execute the
 * values for time t are read afresh, passed to the engine and drawn into the screen layer. The
 * table at the end makes the effects available by name.
 */
#include "effects2d/Blurs.h"

#include <algorithm>

#include "core/EffectAllocator.h"
#include "effects2d/EffectEngine.h"
#include "layers/effects/LayerEffectParameters.h"
#include "layers/pixels/FilterLoops.h"

namespace {
LayerParameter<Layer32bpp>& declareScreen(Modifier& effect) { return declareLayer<Layer32bpp>(effect, "screen", "screen"); }

MoverParameter<float>& declareFloat(Modifier& effect, std::string_view name, float value, float min, float max) {
  auto& parameter = effect.declare(name, std::make_unique<MoverParameter<float>>(value));
  parameter.min = min;
  parameter.max = max;
  return parameter;
}

// Flags start false, so a linear blur runs horizontally with mirrored edges unless they are set.
BooleanParameter& declareFlag(Modifier& effect, std::string_view name) {
  return effect.declare(name, std::make_unique<BooleanParameter>(false));
}
}  // namespace

Radialblur32bpp::Radialblur32bpp()
    : screen_(declareScreen(*this)),
      position_(declare("position", std::make_unique<MoverParameter<Vector2>>(0.0f, 0.0f))),
      intensity_(declareFloat(*this, "intensity", 1.0f, 0.0f, 1.0f)),
      smoothness_(declareFloat(*this, "smoothness", 1.0f, 1.0f, 8.0f)) {}

void Radialblur32bpp::setUpAfterBlock() {
  engine_ = buildEngineForScreen(
      screen_, [](const Layer32bpp& layer) { return std::make_unique<RadialBlurEngine>(layer.width, layer.height); });
}

void Radialblur32bpp::execute(float t) {
  Layer32bpp& screen = screen_.get();
  const Vector2 position = position_.get(t);
  // The centre comes first because setSmoothness limits its steps around it; draw then uses all
  // three settings.
  engine_->setCenter(position.x, position.y);
  engine_->setIntensity(intensity_.get(t));
  engine_->setSmoothness(smoothness_.get(t));
  engine_->draw(screen.pixels);
}

Linearblur32bpp::Linearblur32bpp()
    : screen_(declareScreen(*this)),
      source_(declareLayer<Layer32bpp>(*this, "source")),
      intensity_(declare("intensity", std::make_unique<MoverParameter<int>>(1))),
      vertical_(declareFlag(*this, "vertical")),
      wrapping_(declareFlag(*this, "wrapping")) {}

void Linearblur32bpp::setUpAfterBlock() {
  engine_ = buildEngineForScreen(
      screen_, [](const Layer32bpp& layer) { return std::make_unique<LinearBlurEngine>(layer.width, layer.height); });
}

void Linearblur32bpp::execute(float t) {
  Layer32bpp& screen = screen_.get();
  Layer32bpp& source = source_.get();
  const int radius = intensity_.get(t);
  const bool vertical = vertical_.value;
  // The row count shared by both layers is used twice: it limits the radius of a vertical blur and
  // bounds the pass itself, so both calls must get the same number.
  const int rows = commonRowCount(screen.width, screen, source);
  engine_->setRadius(radius, vertical, rows);
  engine_->wrapping = wrapping_.value;
  engine_->run(screen.pixels, source.pixels, vertical, rows);
}

KernelBlurFilter32bpp::KernelBlurFilter32bpp()
    : screen_(declareScreen(*this)), source_(declareLayer<Layer32bpp>(*this, "source")) {}

// Has no engine and ignores the time: the result depends only on the two layers.
void KernelBlurFilter32bpp::execute(float) {
  Layer32bpp& screen = screen_.get();
  Layer32bpp& source = source_.get();
  smoothLayer4(screen.pixels, source.pixels, screen.width, commonRowCount(screen.width, screen, source));
}

ParticleBlurFilter32bpp::ParticleBlurFilter32bpp()
    : screen_(declareScreen(*this)),
      source_(declareLayer<Layer32bpp>(*this, "source")),
      intensity_(declareFloat(*this, "intensity", 16.0f, 0.0f, 9999.0f)) {}

void ParticleBlurFilter32bpp::setUpAfterBlock() {
  engine_ = buildEngineForScreen(screen_, [](const Layer32bpp& layer) {
    auto engine = std::make_unique<ParticleBlurEngine>(layer.width, layer.height);
    // The second scatter covers the sprite size, 0 until the first frame:
    // every entry a frame reads was filled by the constructor.
    engine->generateOffsets(8.0f, 32.0f, engine->sourceWidth * engine->sourceHeight);
    return engine;
  });
}

void ParticleBlurFilter32bpp::execute(float t) {
  Layer32bpp& screen = screen_.get();
  Layer32bpp& source = source_.get();
  // The scatter shrinks as this rises to 1 and is gone from there on, so the default of 16 draws
  // the source unscattered.
  const float intensity = intensity_.get(t);
  // The engine only borrows the pixels, so pointer and size are set together on each frame, before
  // draw reads them.
  engine_->sourcePixels = source.pixels;
  engine_->sourceWidth = source.width;
  engine_->sourceHeight = source.height;
  engine_->positionX = engine_->positionY = 0.0f;
  engine_->draw(screen.pixels, intensity);
}

Antialiasing32bpp::Antialiasing32bpp()
    : screen_(declareScreen(*this)), source_(declareLayer<Layer32bpp>(*this, "source")) {}

void Antialiasing32bpp::execute(float) {
  Layer32bpp& screen = screen_.get();
  Layer32bpp& source = source_.get();
  const int width = screen.width;
  antialiasRows(screen.pixels, source.pixels, width, commonRowCount(width, screen, source));
  // The first and last rows are blanked after the filter, so nothing it wrote there remains. The
  // last row is taken from the screen's height, not from the shared row count.
  std::fill_n(screen.pixels, width, 0u);
  std::fill_n(screen.pixels + static_cast<size_t>(screen.height - 1) * width, width, 0u);
}

namespace {
// A new effect in this family needs an entry here to be included in the list that
// blurResourceTypes returns.
constexpr ResourceTypeEntry kBlurTypes[] = {
    effectType<Radialblur32bpp>("Radialblur32bpp"),
    effectType<Linearblur32bpp>("Linearblur32bpp"),
    effectType<KernelBlurFilter32bpp>("KernelBlurFilter32bpp"),
    effectType<ParticleBlurFilter32bpp>("ParticleBlurFilter32bpp"),
    effectType<Antialiasing32bpp>("Antialiasing32bpp"),
};
}  // namespace

// The span refers to a static table, so it stays valid for the whole run.
std::span<const ResourceTypeEntry> blurResourceTypes() { return kBlurTypes; }
