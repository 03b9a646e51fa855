#pragma once
// Three procedural effects: QuenbyFire8bpp (a fire of random hot spots that
// rise two rows a frame, spreading and cooling, on an 8-bit layer that a
// palette shows), BumpLightmap8bpp (an 8-bit height map lit through a
// 256 x 256 light map by a moving light) and Corners32bpp (rounded,
// antialiased corners of one colour cut into a 32-bit layer).
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/HeldResource.h"
#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/ResourceRegistry.h"
#include "core/SymbolParameter.h"
#include "core/ValueParameters.h"
#include "layers/surfaces/Layer32bpp.h"
#include "layers/surfaces/Layer8bpp.h"

// The fire's state over the bytes of its layer (width * height of them).
// Draws advance a 16-bit seed: seed = 997 * seed mod 65536.
class FireState {
 public:
  FireState(uint8_t* pixels, int width, int height) : pixels(pixels), width(width), height(height) {}

  // 4 x 4 blocks of random heat along the four bottom rows (the last block
  // cut at the right edge; rows above 0 only).
  void seedFlame();
  // `count` 4 x 4 blocks of random heat at random places below row 4 (cut
  // at the last row); none on a layer under 4 pixels wide or high.
  void seedDots(int count);
  // One frame of rising: rows 1, 3, 5, ... from the rows two and four below,
  // averaged and cooled by 1 (a 1 stays 1). Neighbours in memory order.
  void spread();
  void spreadReference();

  uint8_t* pixels;
  int width;
  int height;
  float heat = 0.6f;
  int seed = 1;

 private:
  int draw();
  int brightest() const;
  void fillBlock(int row, int column, uint8_t value);
};

// The rounded corners of a width x height layer: the pixels of one corner
// outside the circle of `radius`, wholly (solid) or partly (edge, with the
// weight of the old pixel), mirrored into all four corners when drawn.
class CornerMask {
 public:
  static constexpr int kMaxRadius = 64;
  // radius at most kMaxRadius; 0 or below lists nothing.
  CornerMask(int width, int height, int radius, uint32_t color);
  void draw(uint32_t* pixels) const;

  struct Edge {
    int x, y;
    float coverage;
  };
  struct Solid {
    int x, y;
  };
  int width, height;
  float red = 0, green = 0, blue = 0;
  uint32_t color;
  int radius;
  int extent[kMaxRadius] = {};
  std::vector<Edge> edgePixels;
  std::vector<Solid> solidPixels;

 private:
  void setColor();
  void buildExtent();
  void buildPixelLists();
};

// Lights the interior of `dst` (1 <= x <= W - 2, 1 <= y <= rows - 2, W the
// destination's width): pixel = lightmap[u * 256 + v] with
// u = x - lx + bump[i - 1] - bump[i + 1] + 128, v = y - ly + bump[i - W] - bump[i + W] + 128,
// or 0 when u or v lies outside 0..255. `rows` is what every layer holds.
void bumpLight(uint8_t* dst, const uint8_t* bump, const uint8_t* lightmap, int width, int rows, int lx, int ly);
void bumpLightReference(uint8_t* dst, const uint8_t* bump, const uint8_t* lightmap, int width, int rows, int lx,
                        int ly);

class QuenbyFire8bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "with thanks to the coders whose old fire routine this one follows";
  QuenbyFire8bpp();
  void setUpAfterBlock();
  void execute(float value) override;
  const FireState* state() const { return fire_.get(); }

 private:
  LayerParameter<Layer8bpp>& screen_;
  BooleanParameter& flame_;
  MoverParameter<int>& dots_;
  HeldResource<Layer8bpp> layer_;  // the layer the fire burns in, held for the effect's life
  std::unique_ptr<FireState> fire_;
};

class BumpLightmap8bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "good old 2d bump mapping effect";
  BumpLightmap8bpp();
  void execute(float value) override;

 private:
  LayerParameter<Layer8bpp>& screen_;
  LayerParameter<Layer8bpp>& bumpmap_;
  LayerParameter<Layer8bpp>& lightmap_;
  MoverParameter<Vector2>& position_;
};

class Corners32bpp final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "nice rounded corners :o)";
  Corners32bpp();
  void setUpAfterBlock();
  void execute(float value) override;
  const CornerMask* mask() const { return mask_.get(); }

 private:
  LayerParameter<Layer32bpp>& screen_;
  MoverParameter<int>& radius_;
  MoverParameter<Vector3>& color_;
  std::unique_ptr<CornerMask> mask_;
};

std::span<const ResourceTypeEntry> fireBumpCornerEffectTypes();
