#pragma once
// A lens flare drawn from a film: an 8-bit layer of nbrFrames frames stacked
// from the top (film width wide, film height / nbrFrames rows tall), turned
// into 32-bit colour once through a faded copy of a palette. Each of the
// first `count` elements is one frame drawn as a sprite added with
// saturation (render 33) at the normalized point axis[k] * position of the
// target, its frame's unscaled size centred there, then grown right and down
// by intensity * sizeBase + axis[k] * position.z.
//
// The visible defaults: six elements (frames 0..5 and the fractions below),
// sizeBase 1 and fadeScale 1, with the fade factor (1 - intensity) *
// fadeScale, so a flare at full intensity shows the palette's own colours
// and one at intensity 0 is black. An element whose frame the film does not
// hold is not drawn; an element of scale 0 or less draws nothing.
//
// Lensflare32bpp is the script effect: the flare is built when the effect is
// created (the screen's size, the film, the palette and nbr_frames at time 0
// are initializers) and drawn at every execution at intensity 1. The `zbuffer` must name a Zbuffer although the drawing does not
// use it.
//
// The flare keeps its own copies of the film's bytes and the palette's
// colours, taken when it is built, so a later fade never reads a film or a
// palette the script has destroyed since.
#include <array>
#include <memory>
#include <span>
#include <string_view>

#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/SymbolParameter.h"
#include "core/ValueParameters.h"
#include "core/Vector3.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Layer8bpp.h"
#include "layers/surfaces/Palette.h"
#include "layers/surfaces/Window.h"
#include "layers/surfaces/Zbuffer.h"

class LensFlare {
 public:
  static constexpr int kElementCount = 6;

  // Throws `error` when nbrFrames is below 1.
  LensFlare(int screenWidth, int screenHeight, const Layer8bpp& film, const Palette& palette, int nbrFrames);

  // Held to at most 1; a new value fades the palette again and rebuilds film32.
  void setIntensity(float intensity);
  void draw(Layer32bpp& target, const Window& window) const;

  int screenWidth;
  int screenHeight;
  Vector3 position{0.0f, 0.0f, 1.0f};
  float intensity = 1.0f;
  float sizeBase = 1.0f;
  float fadeScale = 1.0f;
  int count = kElementCount;
  std::array<int, kElementCount> frames = {0, 1, 2, 3, 4, 5};
  std::array<float, kElementCount> axis = {0.0f, -0.25f, 0.2f, 0.3f, -0.1f, 0.4f};
  int nbrFrames;
  int frameWidth;
  int frameHeight;

  const Layer32bpp& film32() const { return *film32_; }

 private:
  void fadeFilm();

  std::array<Color32, Palette::kEntryCount> palette_;
  std::unique_ptr<uint8_t[]> film_;  // width x height indices
  std::unique_ptr<Layer32bpp> film32_;
};

// The run-wide faded palette every flare builds its film through.
std::span<const Color32, Palette::kEntryCount> lensFlareTable();
void resetLensFlareTableForTests();

class Lensflare32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "a beautifull lensflare effect, use a bitmap video + palette";
  Lensflare32bpp();
  ~Lensflare32bpp() override;
  void setUpAfterBlock();
  void execute(float value) override;

  LensFlare* flare() const { return flare_.get(); }

 private:
  LayerParameter<Layer32bpp>& screen_;
  SymbolParameter<Window>& window_;
  MoverParameter<Vector3>& position_;
  LayerParameter<Layer8bpp>& film_;
  MoverParameter<int>& nbrFrames_;
  SymbolParameter<Palette>& palette_;
  SymbolParameter<Zbuffer>& zbuffer_;
  BooleanParameter& useZbuffer_;
  std::unique_ptr<LensFlare> flare_;
};

// The lens flare's row of the 3D family: Lensflare32bpp.
std::span<const ResourceTypeEntry> lensFlareEffectTypes();
