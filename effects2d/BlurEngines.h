#pragma once
// The engines of the radial, linear and particle blurs: tables sized from
// the layer the effect was created for and reused by every frame (no
// allocation after construction).
#include <cstdint>
#include <utility>
#include <vector>

#include "effects2d/RadialBlurPasses.h"

// A zoom blur, in place: every pixel moves toward the centre's sample by
// `intensity`, the sample lying about 1 / `smoothness` of the way from the
// pixel to the centre, walked outward so the blur feeds on itself.
class RadialBlurEngine {
 public:
  RadialBlurEngine(int width, int height);
  // The normalized centre, each component limited to -1..1 so the centre
  // (0..width, 0..height) stays where the step tables reach.
  void setCenter(float x, float y);
  // Above 1 counts as 1, below 0 or not a number as 0.
  void setIntensity(float intensity);
  // The step tables toward the current centre (set it first), each step
  // limited so that every sample lies inside the picture.
  void setSmoothness(float smoothness);
  // The four quadrants, each outward from the centre, on width * height
  // words: by blocks on the fast paths (RadialBlurPasses.h), pixel by pixel
  // on the reference path; the same picture.
  void draw(uint32_t* pixels);

  int width;
  int height;
  int centerX = 0;
  int centerY = 0;

 private:
  std::vector<int> offsetX_;  // index d + width, d = -width .. width - 1
  std::vector<int> offsetY_;  // index d + height, already times width
  std::vector<int> blend_;    // index k + 255, k = -255 .. 255: the low byte of trunc(k * intensity)
  RadialBlurPasses passes_;

  void drawReference(uint32_t* pixels) const;
};

// A horizontal or vertical box blur over 2 * radius pixels (radius before,
// the pixel itself and radius - 1 after), edges wrapping or mirrored. The
// references sum each window and divide through the table; the fast passes
// are the pixel library's running box sums (layers/pixels/BoxSums.h) with
// the table's exact multiply form.
class LinearBlurEngine {
 public:
  static constexpr int kMaxRadius = 64;
  static constexpr int kDivideEntries = kMaxRadius * 510 + 1;

  LinearBlurEngine(int width, int height);
  // radius limited to 1..64 and to half the pass's length (at least 1), then
  // the divide table rebuilt for it; a column pass is `rows` long.
  void setRadius(int requested, bool vertical, int rows);
  // Entries 0 .. radius * 510: trunc(s * q), q = 1 / (2 * radius) rounded to
  // single precision.
  void rebuildDivide();
  // One pass from source into destination over the first `rows` rows (at
  // most height); source may be the destination, it is then read from a copy.
  void run(uint32_t* destination, const uint32_t* source, bool vertical, int rows);

  int width;
  int height;
  int radius = 4;
  bool wrapping = true;
  std::vector<uint8_t> divide;  // bytes, so the whole table stays in the first-level cache

 private:
  int mapped(int position, int length) const;
  uint32_t average(uint32_t sumB, uint32_t sumG, uint32_t sumR) const;
  void rowPassReference(uint32_t* destination, const uint32_t* source) const;
  void columnPassReference(uint32_t* destination, const uint32_t* source) const;
  void rowPass(uint32_t* destination, const uint32_t* source);
  void columnPass(uint32_t* destination, const uint32_t* source);

  int rows_ = 0;                      // the rows of the current pass
  std::vector<uint32_t> copy_;        // the source of a pass in place
  std::vector<uint32_t> paddedLine_;  // one row with its mapped edges
};

// The pixels of a source scattered along fixed random offsets.
class ParticleBlurEngine {
 public:
  ParticleBlurEngine(int width, int height);
  // Fills the first `count` offsets (at most width * height) with a random
  // direction (a whole number of radians, 0..6) and a radius from
  // minimum to maximum, from the engine's seed.
  void generateOffsets(float minimum, float maximum, int count);
  // The source set by the caller, centred, each non-zero word moved by its
  // offset times (1 - intensity) (0 from intensity 1 on); pixels that leave
  // the target are dropped. Only the source rows the table covers are drawn.
  void draw(uint32_t* destination, float intensity) const;

  int width;
  int height;
  std::vector<std::pair<float, float>> offsets;
  const uint32_t* sourcePixels = nullptr;
  int sourceWidth = 0;
  int sourceHeight = 0;
  float positionX = 0.0f;
  float positionY = 0.0f;
  uint32_t seed = 1;
};
