/*
 * Does the per-pixel work of three blurs on 32-bit words: a zoom toward a centre, a box average
 * along rows or columns, and a scatter of a sprite's pixels. Setters turn a frame's values into
 * integer tables, which the drawing loops then index. The radial and linear engines ask
 * referencePixelPath() on each draw whether to run the plain loops kept here or the faster passes.
 * The centre must be set before the smoothness, and the radius before a linear run, because the
 * later step is computed from the earlier one.
 */
#include "effects2d/BlurEngines.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/FloatConversion.h"
#include "layers/pixels/BoxSums.h"
#include "layers/pixels/PixelPath.h"

namespace {
// The step from -size to size - 1 toward the centre, series accumulated in
// single precision from its first entry; steps whose pixel lies in the
// picture are limited so their sample does too.
void fillSteps(std::vector<int>& steps, int size, int center, float factor) {
  // Entry index stands for distance index - size from the centre. With size 4, centre 1 and factor
  // -1 the steps run 4, 3, 2, 1, 0, -1, -2, -3; position 3 is index 6, and its step -2 leads to
  // the centre.
  float value = static_cast<float>(-size) * factor;
  for (int index = 0; index < 2 * size; ++index, value += factor) {
    const int step = truncToInt(value);
    const int position = center + index - size;
    steps[index] = position >= 0 && position < size ? std::clamp(step, -position, size - 1 - position) : step;
  }
}

}  // namespace

RadialBlurEngine::RadialBlurEngine(int w, int h)
    : width(w), height(h), offsetX_(2 * static_cast<size_t>(w)), offsetY_(2 * static_cast<size_t>(h)), blend_(511), passes_(w) {
  // Start values (-1/24 of the distance, 0.95 of the difference); every apply refills them.
  for (int d = -w; d < w; ++d) offsetX_[d + w] = truncToInt(static_cast<float>(d) * -0.041666668f);
  // Row steps are stored times the width, so a row step and a column step add up to one offset in
  // words.
  for (int d = -h; d < h; ++d) offsetY_[d + h] = truncToInt(static_cast<float>(d) * -0.041666668f) * w;
  // The low byte keeps negative changes usable in byte arithmetic: k = -10 gives -9, stored as
  // 247, which adds like -9 modulo 256.
  for (int k = -255; k <= 255; ++k) blend_[k + 255] = truncToInt(static_cast<float>(k) * 0.95f) & 0xFF;
}

void RadialBlurEngine::setCenter(float x, float y) {
  // std::clamp hands a NaN back unchanged, so it is replaced before the conversion to an integer.
  x = std::isnan(x) ? 0.0f : std::clamp(x, -1.0f, 1.0f);
  y = std::isnan(y) ? 0.0f : std::clamp(y, -1.0f, 1.0f);
  // For width 320, x = 0.5 gives 1.5 * 160 = 240. The half is an integer division, so an odd width
  // of 5 reaches at most 4.
  centerX = truncToInt((x + 1.0f) * static_cast<float>(width / 2));
  centerY = truncToInt((y + 1.0f) * static_cast<float>(height / 2));
}

void RadialBlurEngine::setIntensity(float intensity) {
  if (intensity > 1.0f) intensity = 1.0f;
  // Written as a negated test so that a NaN, which fails every comparison, also becomes 0.
  if (!(intensity >= 0.0f)) intensity = 0.0f;
  // Index 255 is the entry for no difference. At intensity 0.5 the series starts at -127.5, stored
  // as the low byte of -127, which is 129, and ends at 127.
  float value = -255.0f * intensity;
  for (int index = 0; index < 511; ++index, value += intensity) blend_[index] = truncToInt(value) & 0xFF;
}

void RadialBlurEngine::setSmoothness(float smoothness) {
  const float factor = -1.0f / smoothness;
  fillSteps(offsetX_, width, centerX, factor);
  fillSteps(offsetY_, height, centerY, factor);
  // Scaled only now, because fillSteps limits the steps in rows, not in words.
  for (int& step : offsetY_) step *= width;
}

void RadialBlurEngine::draw(uint32_t* pixels) {
  if (referencePixelPath()) return drawReference(pixels);
  // The plan takes this frame's centre column, column steps and blend table, so it has to precede
  // the four runs.
  passes_.plan(centerX, offsetX_.data(), blend_.data());
  // Row y's step at rowStepAt[y]; the index stays inside the table (0 <= centerY <= height).
  const int* rowStepAt = offsetY_.data() + height - centerY;
  // Row ranges and directions are those of the quadrants in drawReference: from centerY - 1 up to
  // row 0, then from centerY down to the last row.
  passes_.run(pixels, centerY - 1, -1, -1, rowStepAt, false);
  passes_.run(pixels, centerY - 1, -1, -1, rowStepAt, true);
  passes_.run(pixels, centerY, height, 1, rowStepAt, false);
  passes_.run(pixels, centerY, height, 1, rowStepAt, true);
}

void RadialBlurEngine::drawReference(uint32_t* pixels) const {
  // Serial by definition: a sample may be a pixel this pass already rewrote.
  auto quadrant = [&](int yFrom, int yEnd, int yStep, int xFrom, int xEnd, int xStep) {
    for (int y = yFrom; y != yEnd; y += yStep) {
      uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * width;
      const int rowStep = offsetY_[y - centerY + height];
      for (int x = xFrom; x != xEnd; x += xStep)
        row[x] = radialBlendPixel(row[x + offsetX_[x - centerX + width] + rowStep], row[x], blend_.data());
    }
  };
  // A centre on a border makes a quadrant empty, since its start equals its end. The loops stop on
  // inequality alone, so a centre outside 0..width or 0..height would run past the end;
  // setCenter's limits prevent that.
  quadrant(centerY - 1, -1, -1, centerX - 1, -1, -1);
  quadrant(centerY - 1, -1, -1, centerX, width, 1);
  quadrant(centerY, height, 1, centerX - 1, -1, -1);
  quadrant(centerY, height, 1, centerX, width, 1);
}

LinearBlurEngine::LinearBlurEngine(int w, int h)
    : width(w),
      height(h),
      divide(kDivideEntries),
      copy_(static_cast<size_t>(w) * h),
      paddedLine_(static_cast<size_t>(w) + 2 * kMaxRadius) {
  // The table for the default radius 4: eight bytes sum to at most 2040, and 2040 * 0.125 is 255.
  for (int s = 0; s <= 4 * 510; ++s) divide[s] = static_cast<uint8_t>(static_cast<int>(s * 0.125f) & 0xFF);
}

void LinearBlurEngine::setRadius(int requested, bool vertical, int rows) {
  const int length = vertical ? rows : width;
  radius = std::clamp(requested, 1, kMaxRadius);
  // Half the length keeps every window position within one length of the picture, so mapped needs
  // to fold only once. Length 100 and a request of 80 give 64, then 50; the lower bound of 1 keeps
  // the divisor non-zero.
  radius = std::min(radius, std::max(1, length / 2));
  rebuildDivide();
}

void LinearBlurEngine::rebuildDivide() {
  // q rounded to single precision; the product in double is exact.
  const double q = static_cast<float>(1.0 / (2.0 * radius));
  // A window of 2 * radius bytes sums to at most radius * 510, so entries beyond that may stay
  // stale from a larger radius.
  for (int s = 0; s <= radius * 510; ++s) divide[s] = static_cast<uint8_t>(static_cast<int>(s * q) & 0xFF);
}

// At length 10, position -1 wraps to 9 or mirrors to 0, and position 10 wraps to 0 or mirrors to
// 9.
int LinearBlurEngine::mapped(int position, int length) const {
  if (position < 0) return wrapping ? position + length : -1 - position;
  if (position >= length) return wrapping ? position - length : 2 * length - 1 - position;
  return position;
}

// The top byte of the result is 0, whatever the source words held there.
uint32_t LinearBlurEngine::average(uint32_t sumB, uint32_t sumG, uint32_t sumR) const {
  return static_cast<uint32_t>(divide[sumR]) << 16 | static_cast<uint32_t>(divide[sumG]) << 8 |
         static_cast<uint32_t>(divide[sumB]);
}

void LinearBlurEngine::run(uint32_t* destination, const uint32_t* source, bool vertical, int rows) {
  rows_ = std::clamp(rows, 0, height);
  if (rows_ == 0) return;
  const bool reference = referencePixelPath();
  // The fast row pass copies each row into paddedLine_ before writing it, so it can work in place.
  // The other passes would read pixels they had already overwritten.
  if (source == destination && (vertical || reference)) {
    std::memcpy(copy_.data(), source, static_cast<size_t>(rows_) * width * sizeof(uint32_t));
    source = copy_.data();
  }
  if (reference)
    vertical ? columnPassReference(destination, source) : rowPassReference(destination, source);
  else
    vertical ? columnPass(destination, source) : rowPass(destination, source);
}

// The references: each output the plain sum over its 2 * radius positions.
void LinearBlurEngine::rowPassReference(uint32_t* destination, const uint32_t* source) const {
  for (int y = 0; y < rows_; ++y) {
    const uint32_t* row = source + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      uint32_t sum[3] = {};
      // The window is one pixel heavier on the near side: radius 1 averages the pixel before x and
      // x itself.
      for (int position = x - radius; position < x + radius; ++position)
        for (int c = 0; c < 3; ++c) sum[c] += (row[mapped(position, width)] >> (8 * c)) & 0xFF;
      destination[static_cast<size_t>(y) * width + x] = average(sum[0], sum[1], sum[2]);
    }
  }
}

void LinearBlurEngine::columnPassReference(uint32_t* destination, const uint32_t* source) const {
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < rows_; ++y) {
      uint32_t sum[3] = {};
      // Edges fold at rows_, the rows of this pass, so rows below them are not read even if the
      // layer is taller.
      for (int position = y - radius; position < y + radius; ++position)
        for (int c = 0; c < 3; ++c)
          sum[c] += (source[static_cast<size_t>(mapped(position, rows_)) * width + x] >> (8 * c)) & 0xFF;
      destination[static_cast<size_t>(y) * width + x] = average(sum[0], sum[1], sum[2]);
    }
}

// The fast passes: the running box sums of the pixel library, each window
// sum divided by the exact multiply form of the divide table.
void LinearBlurEngine::rowPass(uint32_t* destination, const uint32_t* source) {
  const int r = radius;
  const BoxOutput output{BoxOutput::Divide32, boxDivideFor(r)};
  uint32_t* line = paddedLine_.data();
  for (int y = 0; y < rows_; ++y) {
    const uint32_t* row = source + static_cast<size_t>(y) * width;
    // line[i] is position i - r; the row itself is copied, so the pass may run in place.
    for (int position = -r; position < 0; ++position) line[position + r] = row[mapped(position, width)];
    std::memcpy(line + r, row, static_cast<size_t>(width) * sizeof(uint32_t));
    for (int position = width; position < width + r; ++position) line[position + r] = row[mapped(position, width)];
    // line[x] holds position x - r, so the window of output x starts at line[x] and no edge test
    // is needed.
    boxRowSums(reinterpret_cast<uint8_t*>(destination + static_cast<size_t>(y) * width),
               reinterpret_cast<const uint8_t*>(line), width, 2 * r, output);
  }
}

void LinearBlurEngine::columnPass(uint32_t* destination, const uint32_t* source) {
  const size_t pitch = static_cast<size_t>(width) * sizeof(uint32_t);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(source);
  // Edge rows need no padding here: the callback maps each position from -radius on to the address
  // of a real row.
  boxColumnSums(reinterpret_cast<uint8_t*>(destination), pitch, static_cast<int>(pitch), -radius, rows_, 2 * radius,
                [&](int position) { return bytes + static_cast<size_t>(mapped(position, rows_)) * pitch; },
                BoxOutput{BoxOutput::Divide32, boxDivideFor(radius)});
}

ParticleBlurEngine::ParticleBlurEngine(int w, int h) : width(w), height(h), offsets(static_cast<size_t>(w) * h) {
  // Fills the whole table, so later calls continue from the advanced seed and replace only the
  // entries they cover.
  generateOffsets(1.0f, 16.0f, w * h);
  sourceWidth = sourceHeight = 0;
  positionX = positionY = 0.0f;
}

void ParticleBlurEngine::generateOffsets(float minimum, float maximum, int count) {
  count = std::clamp(count, 0, static_cast<int>(offsets.size()));
  for (int i = 0; i < count; ++i) {
    // From seed 1, a is 997 and the next seed 10969. For the range 1 to 16 the angle truncates to
    // 0 and the radius to 2 + 1 = 3, so the first offset is (3, 0).
    const uint32_t a = (997 * seed) % 65536;
    seed = (997 * a) % 65536;
    const double angle = std::trunc(a / 65535.0 * 6.28);
    const double radius = std::trunc(seed / 65535.0 * static_cast<double>(maximum - minimum)) + minimum;
    offsets[i] = {static_cast<float>(std::trunc(std::cos(angle) * radius)),
                  static_cast<float>(std::trunc(std::sin(angle) * radius))};
  }
}

void ParticleBlurEngine::draw(uint32_t* destination, float intensity) const {
  if (sourceWidth <= 0 || sourceHeight <= 0 || sourcePixels == nullptr) return;
  const float spreadFactor = intensity <= 1.0f ? 1.0f - intensity : 0.0f;
  // Position 0 centres the source: a width of 320 and a sprite 64 wide give 160 - 32 = 128.
  const int originX = truncToInt((positionX + 1.0f) * static_cast<float>(width / 2)) - sourceWidth / 2;
  const int originY = truncToInt((positionY + 1.0f) * static_cast<float>(height / 2)) - sourceHeight / 2;
  // Offsets are indexed by source pixel, so a table of 64000 entries covers only 100 rows of a
  // source 640 wide.
  const int rows = std::min(sourceHeight, static_cast<int>(offsets.size() / static_cast<size_t>(sourceWidth)));
  for (int j = 0; j < rows; ++j)
    for (int k = 0; k < sourceWidth; ++k) {
      const size_t i = static_cast<size_t>(j) * sourceWidth + k;
      const uint32_t word = sourcePixels[i];
      if (word == 0) continue;
      const int tx = truncToInt(static_cast<float>(originX + k) + offsets[i].first * spreadFactor);
      const int ty = truncToInt(static_cast<float>(originY + j) + offsets[i].second * spreadFactor);
      // Where two pixels land on one target, the later in source order wins; targets that nothing
      // hits keep their old content.
      if (tx >= 0 && tx < width && ty >= 0 && ty < height) destination[static_cast<size_t>(ty) * width + tx] = word;
    }
}
