#include "effects2d/OffsetsKernels.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "core/FloatConversion.h"

namespace {
// 256 / (2 pi): one turn round the centre spans 256 texel columns.
constexpr double kColumnsPerRadian = 40.74366543152521;

inline uint32_t texelEntry(int u, int v) {
  return (static_cast<uint32_t>(v) & 0xFFu) << 8 | (static_cast<uint32_t>(u) & 0xFFu);
}

// Runs `entry(dx, dy)` for every pixel, row by row, with dx and dy in single precision.
template <class Entry>
void fillAroundCentre(uint32_t* table, int width, int height, int cx, int cy, Entry entry) {
  for (int i = 0; i < height; ++i) {
    const float dy = static_cast<float>(i - cy);
    uint32_t* row = table + static_cast<size_t>(i) * static_cast<size_t>(width);
    for (int j = 0; j < width; ++j) row[j] = entry(static_cast<float>(j - cx), dy);
  }
}

// The angle and the distance of a pixel from the centre, each rounded to single precision.
struct Polar {
  Polar(float dx, float dy)
      : angle(static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)))),
        distance(std::sqrt(dx * dx + dy * dy)) {}
  float angle;
  float distance;
};

float columnScale(float radius) { return static_cast<float>(static_cast<double>(radius) * kColumnsPerRadian); }
}  // namespace

void fillOffsetsTube(uint32_t* table, int width, int height, int cx, int cy, float radius, float depth, float fov) {
  const float k = columnScale(radius);
  fillAroundCentre(table, width, height, cx, cy, [&](float dx, float dy) {
    const Polar p(dx, dy);
    // a, k and r are single precision; the product and the quotient (left open) in double.
    const int u = ceilToIntOrMin(static_cast<double>(p.angle) * k);
    const int v = ceilToIntOrMin(static_cast<double>(depth) / (static_cast<double>(p.distance) + fov));
    return texelEntry(u, v);
  });
}

void fillOffsetsCouloir(uint32_t* table, int width, int height, int cx, int cy, float sideScale, float topScale,
                        float depth, float fov) {
  fillAroundCentre(table, width, height, cx, cy, [&](float dx, float dy) {
    // |dx| and |dy| are single precision; the quotients (left open) in double.
    const double ax = std::fabs(dx);
    const double ay = std::fabs(dy);
    const bool upperOrLower = ay > ax;
    const int u = upperOrLower ? truncToIntOrMin(ax * topScale / ay) : truncToIntOrMin(ay * sideScale / ax);
    const double m = upperOrLower ? ay : ax;
    return texelEntry(u, truncToIntOrMin(static_cast<double>(depth) / (m + fov)));
  });
}

void fillOffsetsRosace(uint32_t* table, int width, int height, int cx, int cy, float amplitude, float frequency,
                       float radius, float depth, float fov) {
  const float k = columnScale(radius);
  // e, the wall and the quotient are left open: double between the single-precision a, k and r.
  const double e = static_cast<double>(amplitude) + fov;
  fillAroundCentre(table, width, height, cx, cy, [&](float dx, float dy) {
    const Polar p(dx, dy);
    const int u = ceilToIntOrMin(static_cast<double>(p.angle) * k);
    const double wall = amplitude * std::sin(static_cast<double>(p.angle) * frequency) + (p.distance + e);
    return texelEntry(u, ceilToIntOrMin(static_cast<double>(depth) / wall));
  });
}

void fillOffsetsSines(uint32_t* table, int width, int height, float amplitudeH, float amplitudeV, float frequencyH,
                      float frequencyV) {
  for (int i = 0; i < height; ++i) {
    // y is the row as a float; the sines and products (left open) in double.
    const double y = static_cast<float>(i);
    const int v = ceilToIntOrMin(amplitudeV * std::sin(y * frequencyV));
    const double rowSine = std::sin(y * frequencyH);
    uint32_t* row = table + static_cast<size_t>(i) * static_cast<size_t>(width);
    for (int j = 0; j < width; ++j) row[j] = texelEntry(ceilToIntOrMin(static_cast<double>(amplitudeH) * j * rowSine), v);
  }
}

namespace {
// The drawing kernels' one walk: `entry(X, Y, b, i, j)` per pixel, b the
// row's carry. Unsigned, so any pitch wraps instead of overflowing.
template <class Entry>
void fillFromDrawing(uint32_t* table, const uint8_t* xBytes, const uint8_t* yBytes, int width, int height,
                     Entry entry) {
  for (int i = 0; i < height; ++i) {
    const size_t start = static_cast<size_t>(i) * static_cast<size_t>(width);
    uint32_t carry = 0;
    for (int j = 0; j < width; ++j) {
      const int x = xBytes[start + j];
      if (j > 0 && std::abs(x - xBytes[start + j - 1]) > 240) carry += 256;
      table[start + j] = entry(static_cast<uint32_t>(x), static_cast<uint32_t>(yBytes[start + j]), carry,
                               static_cast<uint32_t>(i), static_cast<uint32_t>(j));
    }
  }
}
}  // namespace

void fillOffsetsDrawing(uint32_t* table, const uint8_t* xBytes, const uint8_t* yBytes, int width, int height,
                        int pitch) {
  const uint32_t p = static_cast<uint32_t>(pitch);
  if (pitch == 256)
    fillFromDrawing(table, xBytes, yBytes, width, height,
                    [](uint32_t x, uint32_t y, uint32_t, uint32_t, uint32_t) { return y * 256 + x; });
  else
    fillFromDrawing(table, xBytes, yBytes, width, height,
                    [p](uint32_t x, uint32_t y, uint32_t b, uint32_t, uint32_t) { return x + b + p * y; });
}

void fillOffsetsDrawingRelative(uint32_t* table, const uint8_t* xBytes, const uint8_t* yBytes, int width, int height,
                                int pitch) {
  const uint32_t p = static_cast<uint32_t>(pitch);
  if (pitch == 256)
    fillFromDrawing(table, xBytes, yBytes, width, height, [](uint32_t x, uint32_t y, uint32_t, uint32_t i, uint32_t j) {
      return (y - (i & 0xFFu)) * 256 + x - (j & 0xFFu);
    });
  else
    fillFromDrawing(table, xBytes, yBytes, width, height, [p](uint32_t x, uint32_t y, uint32_t b, uint32_t i,
                                                              uint32_t j) { return x + b + p * (y - i) - j; });
}

uint32_t displacementWord(float x, float y) {
  return (static_cast<uint32_t>(truncToIntOrMin(x)) & 0xFFu) << 8 | (static_cast<uint32_t>(truncToIntOrMin(y)) & 0xFFu);
}
