/*
 * Draws pictures, text and quads onto a 32-bit target layer, clipped by a window. Each effect's
 * constructor declares its parameters and keeps references to them; each execute reads them at
 * time t, sets up a sprite, font or quad, and ends in one draw call. Screen and window come from a
 * shared SpriteTarget, and sprite positions go through placeSprite. The two packed-sprite effects
 * build their sprite in packedSpriteAt and differ in the draw call and the extra table. Only the
 * billboard keeps drawing state between calls.
 */
#include "layers/effects/SpriteEffects.h"

#include <cmath>
#include <memory>

#include "core/EffectAllocator.h"
#include "core/Error.h"
#include "core/FloatConversion.h"
#include "layers/drawing/BitmapFont.h"
#include "layers/effects/LayerEffectParameters.h"
#include "layers/drawing/Sprite.h"
#include "layers/drawing/SpriteRle.h"

namespace {
// Upper limit given to declareRender by the three effects that have a render mode: the picture,
// the text and the billboard.
constexpr int kMaxRender = 290;
// Camera-space z for the flat sprite's quad, whose position has only x and y; the billboard takes
// z from its own position instead.
constexpr float kQuadDepth = 160.0f;

MoverParameter<Vector2>& declarePosition(Modifier& effect) {
  return effect.declare("position", std::make_unique<MoverParameter<Vector2>>(0.0f, 0.0f));
}

BooleanParameter& declarePixelPosition(Modifier& effect) {
  BooleanParameter& p = effect.declare("pixel_position", std::make_unique<BooleanParameter>(false));
  p.setDescription("position = up left corner of the sprite");
  return p;
}

MoverParameter<float>& declareFloat(Modifier& effect, std::string_view name, float value) {
  return effect.declare(name, std::make_unique<MoverParameter<float>>(value));
}

// Puts the sprite at `position`: its top-left corner at the truncated pixel,
// or centred, at its current scale, on the normalized point.
void placeSprite(Sprite& sprite, const Vector2& position, bool pixelPosition, const Layer& target) {
  if (pixelPosition) {
    // Truncation is toward zero on both sides of the origin, so 10.9 lands on column 10 and -0.5
    // on column 0, not -1.
    sprite.posX = truncToInt(position.x);
    sprite.posY = truncToInt(position.y);
  } else {
    sprite.place(position.x, position.y, target);
  }
}
}  // namespace

// Every effect here builds this member before its other parameters, so screen and window are the
// first two declared. Passing *this from an initializer list works because the Modifier base is
// already constructed by then.
SpriteTarget::SpriteTarget(Modifier& effect)
    : screen(effect.declare("screen", std::make_unique<LayerParameter<Layer32bpp>>("screen"))),
      window(effect.declare("window", std::make_unique<SymbolParameter<Window>>("screen_window"))) {}

// Members initialize in the order the class declares them, whatever the order of this list, so
// reordering the fields in the header also reorders the declare calls.
PutSprite32bpp::PutSprite32bpp()
    : target_(*this),
      position_(declarePosition(*this)),
      source_(declareLayer<Layer32bpp>(*this, "source")),
      pixelPosition_(declarePixelPosition(*this)),
      scale_(declareFloat(*this, "scale", 1.0f)),
      rotation_(declareFloat(*this, "rotation", 0.0f)),
      render_(declareRender(*this, kMaxRender)) {}

void PutSprite32bpp::execute(float t) {
  Layer32bpp& screen = target_.screen.get();
  Layer32bpp& source = source_.get();
  const int render = render_.get(t);
  const Window& window = target_.window.get();
  const Vector2 position = position_.get(t);
  const bool pixelPosition = pixelPosition_.value;
  const float scale = scale_.get(t);
  float rotation = rotation_.get(t);
  // NaN compares unequal to 0, so without this line it would miss the one-to-one path and reach
  // the quad as an angle. Taken as 0, it means an unturned picture.
  if (std::isnan(rotation)) rotation = 0.0f;
  // Both comparisons are exact: a scale of 1.001, or a rotation of a full turn, already goes to
  // the quad.
  if (rotation == 0.0f && scale == 1.0f) {
    Sprite32bpp sprite(source);
    sprite.render = render;
    placeSprite(sprite, position, pixelPosition, screen);
    sprite.draw(screen, window);
    return;
  }
  SpriteQuad quad;
  quad.setSource(source);
  quad.render = render;
  // Here x and y are camera-space coordinates and pixelPosition plays no part, so the same
  // position value means something else than in the one-to-one branch above. An animation that
  // passes through scale 1.0 at rotation 0 switches between the two meanings.
  quad.position = Vector3(position.x, position.y, kQuadDepth);
  quad.setSize(source, scale);
  quad.rotation = rotation;
  drawSpriteQuad(quad, screen, window);
}

PutSpriteAlpha32bpp::PutSpriteAlpha32bpp()
    : target_(*this),
      position_(declarePosition(*this)),
      source_(declareLayer<Layer32bpp>(*this, "source")),
      useAlphamap_(declare("use_alphamap", std::make_unique<BooleanParameter>(true))),
      alphamap_(declareLayer<Layer8bpp>(*this, "alphamap")),
      pixelPosition_(declarePixelPosition(*this)),
      scale_(declareFloat(*this, "scale", 1.0f)) {}

void PutSpriteAlpha32bpp::execute(float t) {
  Layer32bpp& screen = target_.screen.get();
  Layer32bpp& source = source_.get();
  const Window& window = target_.window.get();
  const Vector2 position = position_.get(t);
  const bool pixelPosition = pixelPosition_.value;
  const float scale = scale_.get(t);
  // Placed while both scales are 1.0: the scaled picture grows right and down
  // from the unscaled one's corner.
  auto placeThenScale = [&](Sprite& sprite) {
    placeSprite(sprite, position, pixelPosition, screen);
    // For example, a picture 100 pixels wide centred on column 100 has its left edge at 50. At
    // scale 2.0 it keeps that edge and covers 50 to 250, so it is no longer centred on the point.
    // Setting the scale before placeSprite would centre the enlarged picture instead.
    sprite.scaleX = sprite.scaleY = scale;
  };
  // The alpha map is fetched only in this branch, so with use_alphamap off that parameter is not
  // read at all.
  if (useAlphamap_.value) {
    SpriteAlpha32bpp sprite;
    sprite.setSources(source, alphamap_.get());
    placeThenScale(sprite);
    sprite.draw(screen, window);
  } else {
    Sprite32bpp sprite(source);
    placeThenScale(sprite);
    sprite.drawAlpha(screen, window);
  }
}

PutString32bpp::PutString32bpp()
    : target_(*this),
      position_(declarePosition(*this)),
      police_(declareLayer<Layer32bpp>(*this, "police")),
      string_(declare("string", std::make_unique<StringParameter>("hello world"))),
      scale_(declareFloat(*this, "scale", 1.0f)),
      spaces_(declareFloat(*this, "spaces", 0.05f)),
      render_(declareRender(*this, kMaxRender)) {}

void PutString32bpp::execute(float t) {
  Layer32bpp& screen = target_.screen.get();
  BitmapFont font;
  // The font is a local that points at the sheet layer for this call only; nothing is carried over
  // to the next one.
  font.image = &police_.get();
  font.glyphCount = 36;
  font.render = render_.get(t);
  const std::string& text = string_.value;
  const Window& window = target_.window.get();
  const Vector2 position = position_.get(t);
  font.x = position.x;
  font.y = position.y;
  font.scaleX = font.scaleY = scale_.get(t);
  font.spacing = spaces_.get(t);
  font.drawString(screen, window, text);
}

Billboard32bpp::Billboard32bpp()
    : target_(*this),
      position_(declare("position", std::make_unique<MoverParameter<Vector3>>(0.0f, 0.0f, 0.0f))),
      source_(declareLayer<Layer32bpp>(*this, "source")),
      scale_(declareFloat(*this, "scale", 1.0f)),
      rotation_(declareFloat(*this, "rotation", 0.0f)),
      render_(declareRender(*this, kMaxRender)),
      displacement_(declare("displacement", std::make_unique<BooleanParameter>(false))) {
  displacement_.setDescription("source = 256*256 table of offsets that move the pixels of screen");
}

void Billboard32bpp::execute(float t) {
  Layer32bpp& screen = target_.screen.get();
  const Window& window = target_.window.get();
  Layer32bpp& source = source_.get();
  const int render = render_.get(t);
  const Vector3 position = position_.get(t);
  const float scale = scale_.get(t);
  const float rotation = rotation_.get(t);
  if (displacement_.value) {
    // The check stands before the first write to quad_, so a table of the wrong size leaves both
    // the quad and the screen as they were.
    if (source.width != 256 || source.height != 256) throw error("Billboard32bpp: the offset table size must be 256*256");
    quad_.style = kQuadStyleOffsets;
    // The pointer stays in quad_ after the call, until a later execute replaces it.
    quad_.map = &source;
  } else {
    quad_.setSource(source);
  }
  // quad_ outlives the call, so a field that is not assigned on each execute keeps its value from
  // the previous one.
  quad_.render = render;
  quad_.position = position;
  // With displacement on, the offsets table also gives the quad its size: 256 x 256 times the
  // scale.
  quad_.setSize(source, scale);
  quad_.rotation = rotation;
  drawSpriteQuad(quad_, screen, window);
}

namespace {
SymbolParameter<Palette>& declarePalette(Modifier& effect) {
  return effect.declare("palette", std::make_unique<SymbolParameter<Palette>>("default_symbol"));
}

MoverParameter<float>& declareOpacity(Modifier& effect) {
  MoverParameter<float>& p = declareFloat(effect, "opacity", 1.0f);
  // These limits belong to the parameter; packedSpriteAt still passes the value through
  // heldOpacity, so the drawn opacity does not depend on them.
  p.min = 0.0f;
  p.max = 1.0f;
  return p;
}

// Above 1.0 counts as 1.0; anything not at least 0.0 (NaN included) as 0.0.
float heldOpacity(float opacity) { return opacity > 1.0f ? 1.0f : opacity >= 0.0f ? opacity : 0.0f; }

// The packed sprite over `source` in a copy of the palette, placed (at scale
// 1.0) and at its opacity, read in this order at t.
SpriteRle packedSpriteAt(float t, const LayerRle& source, SymbolParameter<Palette>& palette,
                         MoverParameter<Vector2>& position, const BooleanParameter& pixelPosition,
                         MoverParameter<float>& opacity, const Layer& screen) {
  // The scale is left alone after this, so placeSprite centres the sprite at its unscaled size.
  SpriteRle sprite(source, palette.get().entries);
  placeSprite(sprite, position.get(t), pixelPosition.value, screen);
  sprite.opacity = heldOpacity(opacity.get(t));
  return sprite;
}
}  // namespace

PutSpriteRle32bpp::PutSpriteRle32bpp()
    : target_(*this),
      position_(declarePosition(*this)),
      source_(declareLayer<LayerRle>(*this, "source")),
      palette_(declarePalette(*this)),
      pixelPosition_(declarePixelPosition(*this)),
      opacity_(declareOpacity(*this)) {}

void PutSpriteRle32bpp::execute(float t) {
  Layer32bpp& screen = target_.screen.get();
  LayerRle& source = source_.get();
  // The target is needed before drawing because a normalized position is turned into pixels from
  // it.
  SpriteRle sprite = packedSpriteAt(t, source, palette_, position_, pixelPosition_, opacity_, screen);
  sprite.draw(screen, target_.window.get());
}

BlendSpriteRle32bpp::BlendSpriteRle32bpp()
    : target_(*this),
      position_(declarePosition(*this)),
      source_(declareLayer<LayerRle>(*this, "source")),
      blendLut_(declareLayer<Layer8bpp>(*this, "blend_lut")),
      palette_(declarePalette(*this)),
      pixelPosition_(declarePixelPosition(*this)),
      opacity_(declareOpacity(*this)) {
  // The per-channel table is read by colour values: exactly 256 x 256 bytes.
  blendLut_.setSize(256, 256);
}

void BlendSpriteRle32bpp::execute(float t) {
  Layer32bpp& screen = target_.screen.get();
  LayerRle& source = source_.get();
  // Fetched under the 256 x 256 rule set in the constructor, so any pair of byte values indexes
  // inside the table.
  Layer8bpp& table = blendLut_.get();
  SpriteRle sprite = packedSpriteAt(t, source, palette_, position_, pixelPosition_, opacity_, screen);
  sprite.drawBlend(screen, table, target_.window.get());
}

namespace {
// An effect class is listed by spriteEffectResourceTypes only if it has a row here.
constexpr ResourceTypeEntry kSpriteEffectTypes[] = {
    effectType<PutSprite32bpp>("PutSprite32bpp"),
    effectType<PutSpriteAlpha32bpp>("PutSpriteAlpha32bpp"),
    effectType<PutString32bpp>("PutString32bpp"),
    effectType<Billboard32bpp>("Billboard32bpp"),
    effectType<PutSpriteRle32bpp>("PutSpriteRle32bpp"),
    effectType<BlendSpriteRle32bpp>("BlendSpriteRle32bpp"),
};
}  // namespace

// The span points at a constant array with static storage, so callers may keep it for the whole
// run.
std::span<const ResourceTypeEntry> spriteEffectResourceTypes() { return kSpriteEffectTypes; }
