/*
 * Draws soft discs and rings by configuring one long-lived brush per effect and stamping it into
 * the target layer. setUpAfterBlock has to create the brush before execute runs, since execute
 * dereferences it unchecked. Each run then sets the brush's colour, centre and radii afresh from
 * the parameters at time t, so only the brush's size carries over. The single disc and the ring
 * share that sequence through BrushParameters::draw, while the many-disc effect loops over its
 * brush itself.
 */
#include "effects2d/Discs.h"

#include <cmath>

#include "core/EffectAllocator.h"
#include "effects2d/EffectEngine.h"
#include "layers/effects/LayerEffectParameters.h"

namespace {
LayerParameter<Layer32bpp>& declareScreen(Modifier& effect) {
  auto& screen = declareLayer<Layer32bpp>(effect, "screen", "screen");
  screen.initializer = true;
  return screen;
}

MoverParameter<Vector2>& declarePosition(Modifier& effect) {
  return effect.declare("position", std::make_unique<MoverParameter<Vector2>>(0.0f, 0.0f));
}

MoverParameter<float>& declareLength(Modifier& effect, std::string_view name, float value, float min = 0.0f) {
  auto& length = effect.declare(name, std::make_unique<MoverParameter<float>>(value));
  length.min = min;
  return length;
}

template <class Brush>
std::unique_ptr<Brush> brushFor(LayerParameter<Layer32bpp>& screen) {
  return buildEngineForScreen(screen, [](const Layer32bpp& layer) {
    // A failed allocation yields a null pointer here instead of an exception.
    return std::unique_ptr<Brush>(new (std::nothrow) Brush(layer.width, layer.height));
  });
}

void placeBrush(DiscBrush& brush, const Vector3& color, const Vector2& position) {
  brush.setColor(colorWord(color));
  brush.x = position.x;
  brush.y = position.y;
}
}  // namespace

// The shape depends on t and i alone, with i shifting the phases so the discs differ. The radius
// stays within 10 to 30, the blur within 2 to 6 and both coordinates within 0.9 of the centre. At
// t = 0, disc 0 has radius 30 and blur 6, giving a rim of 2488 entries, below the brush's limit of
// 4096.
WanderingDisc wanderingDisc(float t, int i) {
  const double ti = static_cast<double>(t) + i;
  return {static_cast<float>(std::cos(ti) * 10.0 + 20.0), static_cast<float>(2.0 * std::cos(0.2 * t + i) + 4.0),
          static_cast<float>(std::cos(0.6 * t + i) * 0.9),
          static_cast<float>(std::cos(std::sin(0.4 * t + i) + 0.5 * t + i) * 0.9)};
}

BrushParameters::BrushParameters(Modifier& effect)
    : screen(declareScreen(effect)),
      color(declareColor(effect, "color", 128.0f)),
      position(declarePosition(effect)),
      radius(declareLength(effect, "radius", 16.0f)) {}

template <class Brush, class Shape>
void BrushParameters::draw(float t, Brush& brush, Shape shape) {
  Layer32bpp& target = screen.get();
  const Vector3 c = color.get(t);
  const Vector2 p = position.get(t);
  // The shape callback sets the radii, and with them the entry counts, which brush.draw relies on.
  shape(radius.get(t));
  placeBrush(brush, c, p);
  brush.draw(target);
}

Disc32bpp::Disc32bpp() : shared_(*this), blurRadius_(declareLength(*this, "blur_radius", 1.0f)) {}

void Disc32bpp::setUpAfterBlock() { brush_ = brushFor<DiscBrush>(shared_.screen); }

void Disc32bpp::execute(float t) {
  // With the defaults, radius 16 and blur 1, the brush gets 1608 solid entries and 207 rim
  // entries.
  shared_.draw(t, *brush_, [&](float radius) { brush_->setRadius(radius, blurRadius_.get(t)); });
}

Corona32bpp::Corona32bpp()
    : shared_(*this),
      thickness_(declareLength(*this, "thickness", 8.0f)),
      blurRadius_(declareLength(*this, "blur_radius", 1.0f, -9999.0f)) {}

void Corona32bpp::setUpAfterBlock() { brush_ = brushFor<RingBrush>(shared_.screen); }

void Corona32bpp::execute(float t) {
  shared_.draw(t, *brush_, [&](float radius) {
    const float thickness = thickness_.get(t);
    const float blurRadius = blurRadius_.get(t);
    // The brush squares radius plus blur, so a strongly negative blur would not simply vanish: 24
    // - 100 is -76, whose square exceeds that of 24 and would produce a full rim.
    const float blur = blurRadius > 0.0f ? blurRadius : 0.0f;  // a negative blur (or NaN) counts as 0
    brush_->setRadii(radius, radius + thickness, blur, blur);
  });
}

BigDiscs32bpp::BigDiscs32bpp()
    : screen_(declareScreen(*this)),
      count_(declare("nbr_discs", std::make_unique<MoverParameter<int>>(1))),
      color_(declareColor(*this)) {
  count_.min = 0;
}

void BigDiscs32bpp::setUpAfterBlock() { brush_ = brushFor<DiscBrush>(screen_); }

void BigDiscs32bpp::execute(float t) {
  Layer32bpp& screen = screen_.get();
  const Vector3 color = color_.get(t);
  const int count = count_.get(t);
  // One call serves the whole loop, because neither setRadius nor draw changes the colour.
  brush_->setColor(colorWord(color));
  for (int i = 0; i < count; ++i) {
    const WanderingDisc disc = wanderingDisc(t, i);
    brush_->setRadius(disc.radius, disc.blur);
    brush_->x = disc.x;
    brush_->y = disc.y;
    brush_->draw(screen);
  }
}

namespace {
constexpr ResourceTypeEntry kDiscTypes[] = {
    effectType<Disc32bpp>("Disc32bpp"),
    effectType<Corona32bpp>("Corona32bpp"),
    effectType<BigDiscs32bpp>("BigDiscs32bpp"),
};
}  // namespace

std::span<const ResourceTypeEntry> discResourceTypes() { return kDiscTypes; }
