#pragma once
// The effects that put a picture on a 32-bit layer (usually "screen") inside
// a Window (usually "screen_window"): PutSprite32bpp, PutSpriteAlpha32bpp,
// PutString32bpp, Billboard32bpp, PutSpriteRle32bpp and BlendSpriteRle32bpp. Pictures drawn one to one or scaled go
// through the sprites of layers/Sprite.h and the BitmapFont; rotated, freely
// scaled and 3D-placed ones through the SpriteQuad of the 3D renderer.
//
// Common parameters: `screen` (LayerParameter<Layer32bpp>, "screen"),
// `window` (SymbolParameter<Window>, "screen_window") and `position`
// (Vector2 mover, default (0, 0)): a normalized point of the target on which
// the sprite is centred, or, with `pixel_position`, the target pixel of its
// top-left corner (each component truncated toward zero). Every layer
// parameter takes sizes 1 to 8192, checked at every fetch. No parameter is an
// initializer. Render values 0..35 and 256..291 draw; any other value of the
// 0..290 range draws nothing.
#include <span>
#include <string_view>

#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/SymbolParameter.h"
#include "core/ValueParameters.h"
#include "layers/drawing/SpriteQuad.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Layer8bpp.h"
#include "layers/surfaces/LayerRle.h"
#include "layers/surfaces/Palette.h"
#include "layers/surfaces/Window.h"

// The target and clipping window that every sprite effect draws into.
struct SpriteTarget {
  explicit SpriteTarget(Modifier& effect);
  LayerParameter<Layer32bpp>& screen;
  SymbolParameter<Window>& window;
};

// A 32-bit picture: one to one when `rotation` is 0 and `scale` exactly 1.0,
// otherwise a quad centred on (position, depth 160) of the renderer's camera
// space, turned by `rotation` radians and sized by `scale`.
class PutSprite32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "optimized free scaling/orientation/position sprite blitter";
  PutSprite32bpp();
  void execute(float value) override;

 private:
  SpriteTarget target_;
  MoverParameter<Vector2>& position_;
  LayerParameter<Layer32bpp>& source_;
  BooleanParameter& pixelPosition_;
  MoverParameter<float>& scale_;
  MoverParameter<float>& rotation_;
  MoverParameter<int>& render_;
};

// A 32-bit picture blended by an alpha map (`use_alphamap`) or by its own
// alpha bytes, placed at scale 1.0 and then grown right and down by `scale`.
class PutSpriteAlpha32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "optimized free scaling/position sprite blitter";
  PutSpriteAlpha32bpp();
  void execute(float value) override;

 private:
  SpriteTarget target_;
  MoverParameter<Vector2>& position_;
  LayerParameter<Layer32bpp>& source_;
  BooleanParameter& useAlphamap_;
  LayerParameter<Layer8bpp>& alphamap_;
  BooleanParameter& pixelPosition_;
  MoverParameter<float>& scale_;
};

// A line of text in a 36-glyph sheet (`police`), from `position`, `spaces`
// pixels added to each advance.
class PutString32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "simple non antialiased putstring";
  PutString32bpp();
  void execute(float value) override;

 private:
  SpriteTarget target_;
  MoverParameter<Vector2>& position_;
  LayerParameter<Layer32bpp>& police_;
  StringParameter& string_;
  MoverParameter<float>& scale_;
  MoverParameter<float>& spaces_;
  MoverParameter<int>& render_;
};

// A scaled and turned quad at a 3D position (Vector3 `position`); with
// `displacement` the 256 x 256 `source` is an offsets table that moves the
// target's own pixels under the quad.
class Billboard32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "free scaling/orientation billboard blitter";
  Billboard32bpp();
  void execute(float value) override;

  const SpriteQuad& quad() const { return quad_; }

 private:
  SpriteQuad quad_;  // made before the parameters, kept for the effect's life
  SpriteTarget target_;
  MoverParameter<Vector3>& position_;
  LayerParameter<Layer32bpp>& source_;
  MoverParameter<float>& scale_;
  MoverParameter<float>& rotation_;
  MoverParameter<int>& render_;
  BooleanParameter& displacement_;
};

// A packed sprite (`source`, a LayerRle) in the colours of `palette`, each
// pixel at the level of its alpha times `opacity` (0 to 1; above 1 counts as
// 1, below 0 or not a number as 0).
class PutSpriteRle32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "(very) optimized rle sprite blitter";
  PutSpriteRle32bpp();
  void execute(float value) override;

 private:
  SpriteTarget target_;
  MoverParameter<Vector2>& position_;
  LayerParameter<LayerRle>& source_;
  SymbolParameter<Palette>& palette_;
  BooleanParameter& pixelPosition_;
  MoverParameter<float>& opacity_;
};

// As PutSpriteRle32bpp, each colour first combined with the target through
// `blend_lut`, a 256 x 256 per-channel table (another size is refused when
// it is fetched).
class BlendSpriteRle32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "(very) optimized rle sprite blitter";
  BlendSpriteRle32bpp();
  void execute(float value) override;

 private:
  SpriteTarget target_;
  MoverParameter<Vector2>& position_;
  LayerParameter<LayerRle>& source_;
  LayerParameter<Layer8bpp>& blendLut_;
  SymbolParameter<Palette>& palette_;
  BooleanParameter& pixelPosition_;
  MoverParameter<float>& opacity_;
};

// The sprite effects' rows.
std::span<const ResourceTypeEntry> spriteEffectResourceTypes();
