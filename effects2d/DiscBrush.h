#pragma once
// Soft discs and rings drawn without a distance test per pixel: one table of
// the 65,536 offsets of a 256 x 256 square, sorted by their distance from the
// centre, is built once per run and shared by every brush; a disc of radius r
// is the first trunc(2 pi r^2) entries of it (so it looks about r * sqrt(2)
// wide) and its soft rim the next entries, blended with weights falling from
// 1 to 0. A ring (RingBrush) also fades in over the last entries of its
// inner disc.
//
// A brush keeps the size of the layer it was built for and draws only into a
// layer of that size. It addresses its pixels from the offset pairs with its
// own width, so brushes of any widths share the one table. Counts are capped
// at the table's 65,536 entries (a radius plus blur above about 102 pixels
// draws the table's whole square); entries are checked against the layer
// except where the clip bounds prove them inside.
#include <cstdint>

class Layer32bpp;

struct DiscOffset {
  int32_t dx;
  int32_t dy;
};

struct DiscTables {
  static constexpr int kEntries = 65536;
  static constexpr int kHalfSide = 128;
  // Squared distances with 20 fractional bits, ascending.
  int32_t distance[kEntries];
  DiscOffset offsets[kEntries];
  // firstBeyond[m]: the first entry with |dx| > m or |dy| > m (m up to 128).
  int32_t firstBeyond[kHalfSide + 1];
};

// Fills the tables: the distances of the square's pixels from its centre,
// sorted together with their offsets by the run's quicksort.
void buildDiscTables(DiscTables& tables);
// The run's tables, built on first use and never rebuilt.
const DiscTables& sharedDiscTables();

class DiscBrush {
 public:
  static constexpr int kMaxRing = 4096;

  DiscBrush(int width, int height);
  virtual ~DiscBrush() = default;

  // The solid count trunc(2 pi r^2), the rim count trunc(2 pi (r + b)^2 -
  // 2 pi r^2) (at most 4096) and the rim's falling weights.
  void setRadius(float radius, float blur);
  // The colour word and its red, green and blue bytes as floats.
  void setColor(uint32_t packed);
  // Draws at (x, y) into `target`; nothing when the layer's size is not the brush's.
  virtual void draw(Layer32bpp& target);

  int width;
  int height;
  float x = 0.0f;  // normalized centre, -1 .. 1
  float y = 0.0f;
  uint32_t color = 0;
  float red = 0.0f;
  float green = 0.0f;
  float blue = 0.0f;
  float radius = 0.0f;
  float blur = 0.0f;
  int count = 0;  // solid entries
  int ring = 0;   // blended rim entries after them
  // Set by each draw: entries below outsideBound lie outside the layer,
  // entries below insideBound inside it.
  int outsideBound = 0;
  int insideBound = 0;
  float ringWeights[kMaxRing];

 protected:
  struct Centre {
    int64_t x;
    int64_t y;
  };
  // The centre pixel and both clip bounds, capped at `end` entries.
  Centre clipBounds(int end);
  // Entries [from, to) in the colour.
  void fillEntries(uint32_t* pixels, Centre c, int from, int to) const;
  // Entries first + i for i in [0, n) blended with weights[i]; entries below
  // outsideBound are passed over.
  void blendEntries(uint32_t* pixels, Centre c, int first, int n, const float* weights) const;

  const DiscTables& tables_;
};

class RingBrush final : public DiscBrush {
 public:
  RingBrush(int width, int height) : DiscBrush(width, height) {}

  // Inner radius a, outer radius b, inner blur ib, outer blur ob: the outer
  // disc and rim as setRadius gives them, the inner disc of trunc(2 pi a^2)
  // entries and its rim, the last trunc(2 pi a^2 - 2 pi (a - ib)^2) of them
  // (at most 4096 and at most the inner count), with weights rising from 0.
  void setRadii(float inner, float outer, float innerBlurRadius, float outerBlurRadius);
  void draw(Layer32bpp& target) override;

  float innerRadius = 0.0f;
  float innerBlur = 0.0f;
  int innerCount = 0;
  int innerRing = 0;
  float innerWeights[kMaxRing];
};
