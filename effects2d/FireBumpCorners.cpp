/*
 * Draws three layer effects: a fire that rises within an 8-bit layer, a height map lit through a
 * light map, and rounded corners blended into a 32-bit layer. The fire and the corners build their
 * engine in setUpAfterBlock, which has to run before execute because execute uses the engine
 * unchecked; the bump effect has no engine and fetches its layers on each call. The fire keeps its
 * heat in the layer's own bytes and its seed between frames: execute places hot blocks, then
 * spreads them upward. The corner mask computes its pixel lists once, and drawing only replays
 * them.
 */
#include "effects2d/FireBumpCorners.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/EffectAllocator.h"
#include "core/Error.h"
#include "core/ErrorContext.h"
#include "core/FloatConversion.h"
#include "effects2d/EffectEngine.h"
#include "layers/effects/LayerEffectParameters.h"
#include "layers/pixels/PixelPath.h"

// --- FireState ---------------------------------------------------------------

int FireState::draw() {
  // Multiplied as unsigned and cut to 16 bits, so the seed stays within 0 to 65535 and the
  // callers' shift by 16 acts as a division by the full range.
  seed = static_cast<int>((997u * static_cast<uint32_t>(seed)) & 0xFFFFu);
  return seed;
}

// trunc(heat * 255): 153 for the fire's 0.6, so values reach 152.
int FireState::brightest() const { return truncToInt(heat * 255.0f); }

// Clips the block to the layer, so callers may pass one that hangs over an edge. On a layer 3 rows
// high, seedFlame passes row -1 and rows 0 to 2 are filled.
void FireState::fillBlock(int row, int column, uint8_t value) {
  const int top = std::max(row, 0), bottom = std::min(row + 4, height);
  const int left = std::max(column, 0), right = std::min(column + 4, width);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) pixels[static_cast<size_t>(y) * width + x] = value;
}

void FireState::seedFlame() {
  const int factor = brightest();
  // Rounded up, so a width of 10 gives 3 blocks, the last one 2 pixels wide.
  const int blocks = (std::max(width, 0) + 3) / 4;
  for (int b = 0; b < blocks; ++b) fillBlock(height - 4, 4 * b, static_cast<uint8_t>((draw() * factor) >> 16));
}

void FireState::seedDots(int count) {
  // Returns before any draw, so the seed does not advance on such a small layer.
  if (width < 4 || height < 4) return;
  const int factor = brightest();
  for (int i = 0; i < count; ++i) {
    // Heat, column and row are drawn in this order, although the heat is used last. Another order
    // would give a different fire from the same seed.
    const int s1 = draw(), s2 = draw(), s3 = draw();
    // The product is taken in 64 bits because a 16-bit draw times a wide layer can exceed an int.
    // The column is at most width - 4, so the block is never cut sideways.
    const int64_t column = (static_cast<int64_t>(s2) * (width - 4)) >> 16;
    // Rows run from 4 to height - 1: for a height of 100 the largest is 95 + 4 = 99, where only
    // one row of the block fits.
    const int64_t row = ((static_cast<int64_t>(s3) * (height - 4)) >> 16) + 4;
    fillBlock(static_cast<int>(row), static_cast<int>(column), static_cast<uint8_t>((s1 * factor) >> 16));
  }
}

namespace {
// One pass: rows r and r + 1 from rows r + 2 (with its memory neighbours)
// and r + 4. Every byte it reads lies between row r + 1's last and row r + 4.
inline void spreadPixel(uint8_t* p, size_t at, size_t width) {
  const int a = p[at + 4 * width];
  const size_t n = at + 2 * width;
  int v = (a + p[n - 1] + p[n] + p[n + 1]) >> 2;
  // Cools before the second row is computed, so that row takes the cooled value too. With all four
  // inputs at 100, v becomes 99 and the row below (99 + 100) >> 1 = 99.
  if (v > 1) --v;
  p[at] = static_cast<uint8_t>(v);
  p[at + width] = static_cast<uint8_t>((v + a) >> 1);
}

// Calls `row` with the offset of rows 1, 3, 5 and so on, from the top down. That order matters:
// each pass reads rows further down that still hold the last frame, so heat climbs two rows a
// frame and not the whole layer at once.
template <class Row>
void forEachSpreadRow(int width, int height, Row&& row) {
  if (height - 4 <= 1 || width <= 0) return;
  // Keeps row r + 4 inside the layer. A height of 10 gives 3 passes at rows 1, 3 and 5, the last
  // reading row 9; a height of 5 or less gives none.
  const int passes = (height - 4) / 2;
  for (int i = 0; i < passes; ++i) row(static_cast<size_t>(1 + 2 * i) * width);
}
}  // namespace

void FireState::spreadReference() {
  forEachSpreadRow(width, height, [&](size_t start) {
    for (int x = 0; x < width; ++x) spreadPixel(pixels, start + x, width);
  });
}

// Sixteen pixels a step. A pass reads row r + 1's last byte (the left
// neighbour of column 0) before it writes it: the first step loads it, and
// no step writes a byte that a later step of the pass reads.
void FireState::spread() {
  const size_t w = static_cast<size_t>(width);
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
  forEachSpreadRow(width, height, [&](size_t start) {
    size_t x = 0;
    for (; x + 16 <= w; x += 16) {
      uint8_t* out = pixels + start + x;
      // Row r + 2. The loads one byte left and right of it may touch the neighbouring rows, as the
      // scalar formula does at the first and last column.
      const uint8_t* n = out + 2 * w;
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + 4 * w));
      const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(n - 1));
      const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(n));
      const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(n + 1));
      __m128i up[2], mid[2];
      // Bytes are widened to 16 bits because four of them can add up to 1020. The low and high
      // halves are computed apart and packed back in the same order.
      for (int half = 0; half < 2; ++half) {
        auto widen = [&](__m128i bytes) {
          return half == 0 ? _mm_unpacklo_epi8(bytes, zero) : _mm_unpackhi_epi8(bytes, zero);
        };
        const __m128i aw = widen(a);
        __m128i v = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(aw, widen(l)), _mm_add_epi16(widen(m), widen(r))), 2);
        // The comparison yields all ones, which is -1 as a signed number, so adding it subtracts 1
        // exactly where v exceeds 1.
        v = _mm_add_epi16(v, _mm_cmpgt_epi16(v, one));  // -1 where above 1
        up[half] = v;
        mid[half] = _mm_srli_epi16(_mm_add_epi16(v, aw), 1);
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(up[0], up[1]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + w), _mm_packus_epi16(mid[0], mid[1]));
    }
    // The last width mod 16 pixels, or the whole row on a layer narrower than 16.
    for (; x < w; ++x) spreadPixel(pixels, start + x, w);
  });
}

// --- Bump mapping ------------------------------------------------------------

void bumpLightReference(uint8_t* dst, const uint8_t* bump, const uint8_t* lightmap, int width, int rows, int lx,
                        int ly) {
  // The outermost rows and columns are left untouched, since their neighbours would lie outside
  // the buffer.
  for (int y = 1; y <= rows - 2; ++y)
    for (int x = 1; x <= width - 2; ++x) {
      const size_t i = static_cast<size_t>(y) * width + x;
      // On flat ground the two heights cancel: x = 100 with the light at 90 gives u = 138, and
      // directly at the light u is 128, the middle of the light map.
      const int u = x - lx + bump[i - 1] - bump[i + 1] + 128;
      const int v = y - ly + bump[i - width] - bump[i + width] + 128;
      dst[i] = u >= 0 && u <= 255 && v >= 0 && v <= 255 ? lightmap[u * 256 + v] : 0;
    }
}

void bumpLight(uint8_t* dst, const uint8_t* bump, const uint8_t* lightmap, int width, int rows, int lx, int ly) {
  const size_t w = static_cast<size_t>(width);
  for (int y = 1; y <= rows - 2; ++y) {
    const uint8_t* above = bump + (y - 1) * w;
    const uint8_t* here = above + w;
    const uint8_t* below = here + w;
    uint8_t* out = dst + y * w;
    const int vBase = y - ly + 128;
    // u without its slope term, which grows by 1 per pixel; the matching term of v is fixed for
    // the row.
    int u = 1 - lx + 128;
    for (int x = 1; x <= width - 2; ++x, ++u) {
      const unsigned uu = static_cast<unsigned>(u + here[x - 1] - here[x + 1]);
      const unsigned vv = static_cast<unsigned>(vBase + above[x] - below[x]);
      // One comparison covers four bounds. A negative value turns into a huge unsigned one, and a
      // value above 255 has a bit set beyond the low eight, which survives the or: 200 | 300 =
      // 492.
      out[x] = (uu | vv) < 256u ? lightmap[uu << 8 | vv] : 0;
    }
  }
}

// --- CornerMask --------------------------------------------------------------

CornerMask::CornerMask(int w, int h, int r, uint32_t c) : width(w), height(h), color(c), radius(r) {
  setColor();
  // The extents have to be ready before the pixel lists, which use them as loop limits.
  buildExtent();
  buildPixelLists();
}

void CornerMask::setColor() {
  red = static_cast<float>((color >> 16) & 255u);
  green = static_cast<float>((color >> 8) & 255u);
  blue = static_cast<float>(color & 255u);
}

// For each row i from the corner, the column where the circle begins. Radius 16 gives 16 for row
// 0, and for row 1 16 - sqrt(256 - 225) = 10.43, cut to 10. The limit of kMaxRadius keeps the
// writes inside the array.
void CornerMask::buildExtent() {
  const double r = radius;
  for (int i = 0; i < std::min(radius, kMaxRadius); ++i)
    extent[i] = truncToInt(static_cast<float>(r - std::sqrt(r * r - (r - i) * (r - i))));
}

void CornerMask::buildPixelLists() {
  edgePixels.clear();
  solidPixels.clear();
  for (int i = 0; i < std::min(radius, kMaxRadius); ++i)
    for (int j = 0; j <= extent[i]; ++j) {
      // Distances are measured from the circle's centre, which lies at (radius, radius) from the
      // corner.
      const double di = i - radius, dj = j - radius;
      const float d = static_cast<float>(std::sqrt(di * di + dj * dj));
      // Pixels on or inside the circle are not listed, so drawing leaves them alone.
      if (!(d > static_cast<float>(radius))) continue;
      // How far the pixel lies beyond the circle. With radius 16, row 1, column 8 is at distance
      // 17, so c = 1 and it is solid; column 10 is at 16.16 and keeps about 0.84 of the old pixel.
      const float c = d - static_cast<float>(radius);
      if (c >= 1.0f)
        solidPixels.push_back({j, i});
      else
        edgePixels.push_back({j, i, 1.0f - c});
    }
}

void CornerMask::draw(uint32_t* pixels) const {
  const size_t w = static_cast<size_t>(width);
  // Paints one listed position and its mirror images. Nothing is clipped here: the caller must
  // supply a buffer of width * height pixels with sides longer than the listed coordinates.
  auto corners = [&](int x, int y, auto&& paint) {
    paint(pixels[static_cast<size_t>(y) * w + x]);
    paint(pixels[static_cast<size_t>(height - 1 - y) * w + x]);
    paint(pixels[static_cast<size_t>(y) * w + (width - 1 - x)]);
    paint(pixels[static_cast<size_t>(height - 1 - y) * w + (width - 1 - x)]);
  };
  for (const Solid& s : solidPixels) corners(s.x, s.y, [&](uint32_t& p) { p = color; });
  // Channel = trunc(old * a + colour * (1 - a)), computed in double.
  for (const Edge& e : edgePixels) {
    const double a = e.coverage, rest = 1.0 - a;
    corners(e.x, e.y, [&](uint32_t& p) {
      // The coverage weighs the old pixel, not the colour: an old 200 under a colour of 100 with a
      // = 0.75 gives 150 + 25 = 175.
      const uint32_t r = static_cast<uint32_t>(((p >> 16) & 255u) * a + red * rest);
      const uint32_t g = static_cast<uint32_t>(((p >> 8) & 255u) * a + green * rest);
      const uint32_t b = static_cast<uint32_t>((p & 255u) * a + blue * rest);
      // The old top byte is not carried over; a blended pixel ends with 0 there, while a solid one
      // takes the whole colour word.
      p = r << 16 | g << 8 | b;
    });
  }
}

// --- The effects -------------------------------------------------------------

QuenbyFire8bpp::QuenbyFire8bpp()
    : screen_(declareLayer<Layer8bpp>(*this, "screen")),
      flame_(declare("flame", std::make_unique<BooleanParameter>(false))),
      dots_(declare("nbr_dots", std::make_unique<MoverParameter<int>>(8))) {}

void QuenbyFire8bpp::setUpAfterBlock() {
  fire_ = buildEngineForScreen(screen_, [&](Layer8bpp& layer) {
    // FireState stores the bare pixel pointer, so the layer has to stay alive as long as the fire
    // does.
    layer_.hold(screen_.symbol());
    return std::make_unique<FireState>(layer.pixels, layer.width, layer.height);
  });
}

void QuenbyFire8bpp::execute(float t) {
  screen_.get();  // the size check only: the fire burns in the layer it was made with
  const bool flame = flame_.value;
  const int dots = dots_.get(t);
  // Seeding comes before spreading, so new heat can already rise in the same frame.
  if (flame)
    fire_->seedFlame();
  else
    fire_->seedDots(dots);
  if (referencePixelPath())
    fire_->spreadReference();
  else
    fire_->spread();
}

BumpLightmap8bpp::BumpLightmap8bpp()
    : screen_(declareLayer<Layer8bpp>(*this, "screen")),
      bumpmap_(declareLayer<Layer8bpp>(*this, "bumpmap")),
      lightmap_(declareLayer<Layer8bpp>(*this, "lightmap")),
      position_(declare("position", std::make_unique<MoverParameter<Vector2>>(0.0f, 0.0f))) {
  // The lookup u * 256 + v reaches 65535, which needs the full 256 x 256 bytes; the size is
  // demanded here, before a layer is named.
  lightmap_.setSize(256, 256);
}

void BumpLightmap8bpp::execute(float t) {
  Layer8bpp& screen = screen_.get();
  Layer8bpp& bump = bumpmap_.get();
  Layer8bpp& lightmap = lightmap_.get();
  const Vector2 p = position_.get(t);
  const int W = screen.width, H = screen.height;
  // The position is a fraction of the screen counted from its centre: with W = 320, 0 gives 160
  // and 0.25 gives 80 + 160 = 240.
  const int lx = truncToInt(static_cast<float>(W * p.x) + static_cast<float>(W / 2));
  const int ly = truncToInt(static_cast<float>(H * p.y) + static_cast<float>(H / 2));
  // The height map is walked at the screen's width: only the rows both hold.
  const int rows = commonRowCount(W, screen, bump);
  (referencePixelPath() ? bumpLightReference : bumpLight)(screen.pixels, bump.pixels, lightmap.pixels, W, rows, lx,
                                                          ly);
}

Corners32bpp::Corners32bpp()
    : screen_(declareLayer<Layer32bpp>(*this, "screen", "screen")),
      radius_(declare("radius", std::make_unique<MoverParameter<int>>(16))),
      color_(declareColor(*this)) {
  screen_.initializer = true;
  radius_.initializer = true;
  color_.initializer = true;
}

// Radius and colour are read here once, at time 0, and stored in the mask. Drawing does not read
// them again, so later values have no effect on it.
void Corners32bpp::setUpAfterBlock() {
  mask_ = buildEngineForScreen(screen_, [&](const Layer32bpp& layer) {
    const int radius = radius_.get(0.0f);
    if (radius > CornerMask::kMaxRadius)
      throw error("Corners32bpp: radius out of range (0 to 64) : " + std::to_string(radius));
    // Listed coordinates do not exceed the radius, so sides of radius + 1 keep every corner and
    // its mirrors inside: radius 16 needs at least 17 x 17.
    if (layer.width < radius + 1 || layer.height < radius + 1)
      refuseParameterValue("wrong Layer dimensions when aquiring " + screen_.symbol(), screen_);
    return std::make_unique<CornerMask>(layer.width, layer.height, radius, colorWord(color_.get(0.0f)));
  });
}

// Fetching on each call draws into whichever layer is named now; the mask depends only on the
// size.
void Corners32bpp::execute(float) { mask_->draw(screen_.get().pixels); }

namespace {
constexpr ResourceTypeEntry kFireBumpCornerTypes[] = {
    effectType<Corners32bpp>("Corners32bpp"),
    effectType<QuenbyFire8bpp>("QuenbyFire8bpp"),
    effectType<BumpLightmap8bpp>("BumpLightmap8bpp"),
};
}  // namespace

// The span refers to a table of static storage, so it stays valid after the return.
std::span<const ResourceTypeEntry> fireBumpCornerEffectTypes() { return kFireBumpCornerTypes; }
