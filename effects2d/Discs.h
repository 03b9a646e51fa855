#pragma once
// The disc effects, drawn with the brushes of DiscBrush.h into a 32-bit
// layer (by default "screen"): Disc32bpp (one soft disc), Corona32bpp (one
// ring with soft rims) and BigDiscs32bpp (wandering discs with one brush).
// Their brush is built at creation for the size of the layer `screen` names
// then (an initializer), and `screen` accepts only a layer of that size later.
#include <memory>
#include <span>
#include <string_view>

#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/Repository.h"
#include "core/SymbolParameter.h"
#include "effects2d/DiscBrush.h"
#include "layers/surfaces/Layer32bpp.h"

// The shape of disc i of BigDiscs32bpp at time t.
struct WanderingDisc {
  float radius;
  float blur;
  float x;
  float y;
};
WanderingDisc wanderingDisc(float t, int i);

// What Disc32bpp and Corona32bpp share: the target (an initializer), the
// colour, the normalized centre and the radius.
struct BrushParameters {
  explicit BrushParameters(Modifier& effect);
  // Fetches the target, colour, position and radius at t, lets shape(radius)
  // set the brush's radii, then draws the brush there.
  template <class Brush, class Shape>
  void draw(float t, Brush& brush, Shape shape);

  LayerParameter<Layer32bpp>& screen;
  MoverParameter<Vector3>& color;
  MoverParameter<Vector2>& position;
  MoverParameter<float>& radius;
};

class Disc32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "antialiased brush";
  Disc32bpp();
  void setUpAfterBlock();
  void execute(float value) override;

 private:
  BrushParameters shared_;
  MoverParameter<float>& blurRadius_;
  std::unique_ptr<DiscBrush> brush_;
};

// A ring from `radius` to `radius` + `thickness`, both rims fading over
// `blur_radius` (a negative blur counts as 0).
class Corona32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "antialiased brush";
  Corona32bpp();
  void setUpAfterBlock();
  void execute(float value) override;

 private:
  BrushParameters shared_;
  MoverParameter<float>& thickness_;
  MoverParameter<float>& blurRadius_;
  std::unique_ptr<RingBrush> brush_;
};

// `nbr_discs` discs in one colour, disc i following wanderingDisc(t, i);
// later discs over earlier ones.
class BigDiscs32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "discs dancing on screen";
  BigDiscs32bpp();
  void setUpAfterBlock();
  void execute(float value) override;

 private:
  LayerParameter<Layer32bpp>& screen_;
  MoverParameter<int>& count_;
  MoverParameter<Vector3>& color_;
  std::unique_ptr<DiscBrush> brush_;
};

std::span<const ResourceTypeEntry> discResourceTypes();
