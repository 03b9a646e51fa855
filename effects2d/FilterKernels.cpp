/*
 * Pixel loops over raw buffers: displaced reads, block flattening, channel swaps and inversions, 2
 * x 2 turns, thresholding and noise. Functions with two paths ask referencePixelPath() once per
 * call or row and must give the same pixels either way. Their fast side takes whole vectors first
 * and leaves the remainder to a scalar loop with the same formula. The displacement table and the
 * noise greys are filled by one function and handed to another by the caller, so they have to be
 * built before the drawing call that reads them.
 */
#include "effects2d/FilterKernels.h"

#include <algorithm>
#include <cmath>

#include "core/FloatConversion.h"
#include "layers/pixels/BulkOps.h"
#include "layers/pixels/PixelPath.h"
#include "layers/pixels/PixelWord4.h"
#include "layers/pixels/PixelWord8.h"
#include "layers/pixels/RenderOps.h"
#include "layers/pixels/RenderSpans.h"

namespace {
// The 16-bit generator of the filters: state = 997 * state mod 65536, then
// trunc(state / 65535 * scale), the division in double.
struct FilterRandom {
  uint32_t state = 1;
  int draw(double scale) {
    // 997 is odd, so a state that starts at 1 stays odd and never reaches 0, where the sequence
    // would stick. The first two states are 997 and 997 * 997 mod 65536 = 10969.
    state = (state * 997u) & 0xFFFFu;
    return truncToInt(static_cast<double>(state) / 65535.0 * scale);
  }
};

// 2 pi rounded to single precision, as the direction's scale.
constexpr float kTwoPi = 6.2831855f;
}  // namespace

// The generator restarts on each call, so equal arguments give an equal table. Each entry takes
// two draws, angle first; swapping them would change the whole table.
void buildScrambleTable(ScrambleTable& table, int width, int minRadius, int maxRadius) {
  FilterRandom random;
  for (int32_t& entry : table) {
    const int angle = random.draw(kTwoPi);
    // With radii 0 to 16 the first entry draws angle 0, then trunc(10969 / 65535 * 16) = 2, which
    // gives dy 0, dx 2 and a displacement of 2.
    const int radius = random.draw(maxRadius - minRadius) + minRadius;
    // The direction is a whole number of radians; sine and cosine in double.
    const int dy = truncToInt(std::sin(static_cast<double>(angle)) * radius);
    const int dx = truncToInt(std::cos(static_cast<double>(angle)) * radius);
    // A linear offset, so a dx that passes the end of a row lands in the neighbouring row instead
    // of being clamped.
    entry = dy * width + dx;
  }
}

void scramblePixels(uint32_t* dst, const uint32_t* src, int n, const ScrambleTable& table) {
  if (n <= 0) return;
  if (referencePixelPath()) {
    for (int i = 0; i < n; ++i) {
      // Summed in 64 bits, so a large index plus a large displacement cannot overflow.
      const int64_t a = static_cast<int64_t>(i) + table[static_cast<size_t>(i) % kScrambleEntries];
      // The remainder of a negative number is negative in C++, hence the second step: with n = 10,
      // a = -3 gives -3, then 7.
      dst[i] = src[((a % n) + n) % n];
    }
    return;
  }
  // Each displacement reduced once to 0 .. n - 1: then i + d needs one
  // subtraction at most, and the 4096 entries are walked without a modulo.
  int32_t reduced[kScrambleEntries];
  for (int k = 0; k < kScrambleEntries; ++k) reduced[k] = ((table[k] % n) + n) % n;
  for (int base = 0; base < n; base += kScrambleEntries) {
    const int m = std::min(kScrambleEntries, n - base);
    uint32_t* d = dst + base;
    for (int j = 0; j < m; ++j) {
      // Both base + j and the reduced displacement are below n, so the sum is below 2n: with n =
      // 10, 8 + 7 = 15 becomes 5.
      int a = base + j + reduced[j];
      if (a >= n) a -= n;
      d[j] = src[a];
    }
  }
}

namespace {
// The pattern level that flattens a square of each side.
int flattenLevel(int side) { return side == 8 ? 64 : side == 4 ? 128 : 192; }

// Flattens one square or hands it on to its four halves, 8 to 4 to 2. The corner (x, y) must lie
// inside the picture, because the pattern is read there before anything is clipped.
void pixelizeSquare(const PixelizeView& v, int x, int y, int side) {
  const size_t top = static_cast<size_t>(y) * v.width + x;
  const int w = std::min(side, v.width - x);
  const int h = std::min(side, v.height - y);
  // The first quarter shares its corner with the block, so one byte can decide for both: 100
  // splits the block (above 64) and then flattens that quarter (at most 128).
  if (v.pattern[top] <= flattenLevel(side)) {
    // Read before the loop writes, since dst may be src. Each square writes only its own pixels,
    // so squares visited later still find their source intact.
    const uint32_t color = v.src[top];
    for (int r = 0; r < h; ++r) {
      uint32_t* row = v.dst + top + static_cast<size_t>(r) * v.width;
      for (int k = 0; k < w; ++k) row[k] = color;
    }
    return;
  }
  if (side == 2) {
    if (v.dst != v.src)
      for (int r = 0; r < h; ++r) {
        const size_t row = top + static_cast<size_t>(r) * v.width;
        for (int k = 0; k < w; ++k) v.dst[row + k] = v.src[row + k];
      }
    return;
  }
  // Halves that start past the right or bottom edge are skipped. In a picture 10 wide, the block
  // at x = 8 has its right quarters at 12, where the width left would be negative.
  const int half = side / 2;
  for (int qy = 0; qy < 2; ++qy)
    for (int qx = 0; qx < 2; ++qx)
      if (x + qx * half < v.width && y + qy * half < v.height) pixelizeSquare(v, x + qx * half, y + qy * half, half);
}
}  // namespace

void pixelize(const PixelizeView& view) {
  for (int y = 0; y < view.height; y += 8)
    for (int x = 0; x < view.width; x += 8) pixelizeSquare(view, x, y, 8);
}

namespace {
// The colour channels of a filter from source word s, written once for
// uint32_t and for four or eight pixels at a time.
template <ChannelFilter F, class W>
DEMOPLAYER_WORD_INLINE W filteredChannels(const W& s) {
  using L = PixelLanes<W>;
  if constexpr (F == ChannelFilter::SwapBGR) {
    // The masks also drop the source's top byte, leaving room for the destination's alpha:
    // 0x112233 becomes 0x332211.
    return (shiftRight<16>(s) & 0xFFu) | (s & 0xFF00u) | shiftLeft<16>(s & 0xFFu);
  } else if constexpr (F == ChannelFilter::SwapRBG) {
    return (s & 0xFF0000u) | shiftLeft<8>(s & 0xFFu) | (shiftRight<8>(s) & 0xFFu);
  } else if constexpr (F == ChannelFilter::InvertRGB) {
    // Exclusive or with 255 equals 255 - c and cannot borrow from the next channel: 0x40 becomes
    // 0xBF.
    return (s & 0xFFFFFFu) ^ L::splat(0xFFFFFFu);
  } else if constexpr (F == ChannelFilter::InvertR) {
    return (s & 0xFFFFFFu) ^ L::splat(0xFF0000u);
  } else if constexpr (F == ChannelFilter::InvertG) {
    return (s & 0xFFFFFFu) ^ L::splat(0x00FF00u);
  } else if constexpr (F == ChannelFilter::InvertB) {
    return (s & 0xFFFFFFu) ^ L::splat(0x0000FFu);
  } else {
    // The grey is the green channel alone, copied into all three; red and blue have no influence.
    W g = shiftRight<8>(s) & 0xFFu;
    if constexpr (F == ChannelFilter::InvertDesaturate) g = g ^ L::splat(0xFFu);
    return g | shiftLeft<8>(g) | shiftLeft<16>(g);
  }
}

// Whole words of lanes; returns the pixels done.
template <ChannelFilter F, class W>
DEMOPLAYER_WORD_INLINE int channelLanes(uint32_t* dst, const uint32_t* src, int n) {
  using L = PixelLanes<W>;
  int i = 0;
  for (; i + L::kCount <= n; i += L::kCount) {
    // Source and old alpha are both loaded before the store, which is what lets dst be src.
    const W s = L::load(src + i);
    const W alpha = L::load(dst + i) & 0xFF000000u;
    L::store(dst + i, filteredChannels<F>(s) | alpha);
  }
  return i;
}

#if DEMOPLAYER_HAVE_WORD8
// The attribute allows AVX2 instructions in this function alone, and flatten pulls the shared loop
// into it. Call it only after avx2PixelPath() has said yes, or the processor may meet an
// instruction it lacks.
template <ChannelFilter F>
__attribute__((target("avx2"), flatten)) int channelLanesAvx2(uint32_t* dst, const uint32_t* src, int n) {
  return channelLanes<F, Word8>(dst, src, n);
}
#endif

// The same filters on separate bytes, without the word tricks of filteredChannels; a change to one
// needs the same change in the other.
uint32_t referenceChannels(ChannelFilter filter, uint32_t s) {
  const uint32_t r = (s >> 16) & 0xFF, g = (s >> 8) & 0xFF, b = s & 0xFF;
  auto pack = [](uint32_t red, uint32_t green, uint32_t blue) { return red << 16 | green << 8 | blue; };
  switch (filter) {
    case ChannelFilter::SwapBGR: return pack(b, g, r);
    case ChannelFilter::SwapRBG: return pack(r, b, g);
    case ChannelFilter::InvertRGB: return pack(255 - r, 255 - g, 255 - b);
    case ChannelFilter::InvertR: return pack(255 - r, g, b);
    case ChannelFilter::InvertG: return pack(r, 255 - g, b);
    case ChannelFilter::InvertB: return pack(r, g, 255 - b);
    case ChannelFilter::Desaturate: return pack(g, g, g);
    case ChannelFilter::InvertDesaturate: return pack(255 - g, 255 - g, 255 - g);
  }
  return 0;
}

template <ChannelFilter F>
void channelRun(uint32_t* dst, const uint32_t* src, int n) {
  // Each stage starts where the previous one stopped. With all of them present, 15 pixels split
  // into 8, 4 and 3.
  int i = 0;
#if DEMOPLAYER_HAVE_WORD8
  if (avx2PixelPath()) i = channelLanesAvx2<F>(dst, src, n);
#endif
#if DEMOPLAYER_HAVE_WORD4
  i += channelLanes<F, Word4>(dst + i, src + i, n - i);
#endif
  for (; i < n; ++i) dst[i] = filteredChannels<F>(src[i]) | (dst[i] & 0xFF000000u);
}
}  // namespace

void channelFilter(uint32_t* dst, const uint32_t* src, int n, ChannelFilter filter) {
  if (referencePixelPath()) {
    for (int i = 0; i < n; ++i) dst[i] = referenceChannels(filter, src[i]) | (dst[i] & 0xFF000000u);
    return;
  }
  // Choosing here, once per call, makes the filter a compile-time constant inside the loops.
  switch (filter) {
    case ChannelFilter::SwapBGR: return channelRun<ChannelFilter::SwapBGR>(dst, src, n);
    case ChannelFilter::SwapRBG: return channelRun<ChannelFilter::SwapRBG>(dst, src, n);
    case ChannelFilter::InvertRGB: return channelRun<ChannelFilter::InvertRGB>(dst, src, n);
    case ChannelFilter::InvertR: return channelRun<ChannelFilter::InvertR>(dst, src, n);
    case ChannelFilter::InvertG: return channelRun<ChannelFilter::InvertG>(dst, src, n);
    case ChannelFilter::InvertB: return channelRun<ChannelFilter::InvertB>(dst, src, n);
    case ChannelFilter::Desaturate: return channelRun<ChannelFilter::Desaturate>(dst, src, n);
    case ChannelFilter::InvertDesaturate: return channelRun<ChannelFilter::InvertDesaturate>(dst, src, n);
  }
}

void exchangeBlocks(uint32_t* pixels, int width, int height) {
  const int blocksWide = width / 2;
  for (int y = 0; y + 1 < height; y += 2) {
    uint32_t* top = pixels + static_cast<size_t>(y) * width;
    uint32_t* bottom = top + width;
    int x = 0;
#if DEMOPLAYER_HAVE_WORD4
    if (!referencePixelPath()) {
      // Two blocks per step: the new top row is the bottom row with each
      // pair of pixels exchanged, and the other way round.
      for (; x + 2 <= blocksWide; x += 2) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 2 * x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 2 * x));
        // 0xB1 selects lanes 1, 0, 3, 2. A block a b over c d becomes d c over b a. Both rows are
        // loaded before either store, since each result needs the other row's old pixels.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(top + 2 * x), _mm_shuffle_epi32(b, 0xB1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bottom + 2 * x), _mm_shuffle_epi32(t, 0xB1));
      }
    }
#endif
    // Takes the single block left by an odd count, or all blocks when the vector loop did not run.
    for (; x < blocksWide; ++x) {
      uint32_t* t = top + 2 * x;
      uint32_t* b = bottom + 2 * x;
      std::swap(t[0], b[1]);
      std::swap(t[1], b[0]);
    }
  }
}

const std::array<uint8_t, 4096>& jitterThresholds() {
  static std::array<uint8_t, 4096> table;
  uint32_t v = 0x12345;
  for (uint8_t& t : table) {
    // The first byte comes from 0x91A2 xor 0x1234, whose low byte is 0x96, or 150.
    t = static_cast<uint8_t>(((v >> 1) ^ (v >> 4)) & 0xFF);
    // Bit 0 xor bit 3 enters at bit 30, so the register stays within 31 bits: 0x12345 is followed
    // by 0x400091A2.
    v = (v >> 1) | (((v ^ (v >> 3)) & 1u) << 30);
  }
  return table;
}

void jitteredThreshold(uint32_t* dst, const uint8_t* pattern, int n, uint32_t color) {
  const std::array<uint8_t, 4096>& table = jitterThresholds();
  constexpr int kFirst = 97;
  if (referencePixelPath()) {
    for (int i = 0; i < n; ++i)
      if (table[static_cast<size_t>(kFirst + i) % 4096] < pattern[i]) dst[i] = color;
    return;
  }
  // Runs over which the table index climbs without wrapping.
  int i = 0;
  int k = kFirst;
  while (i < n) {
    // The first run ends after 4096 - 97 = 3999 pixels, later ones after 4096. The comparison is
    // strict, so a pattern byte of 0 never draws.
    const int m = std::min(n - i, 4096 - k);
    const uint8_t* t = table.data() + k;
    uint32_t* d = dst + i;
    const uint8_t* p = pattern + i;
    int j = 0;
#if DEMOPLAYER_HAVE_WORD4
    const Word4 colors = Word4::splat(color);
    for (; j + 4 <= m; j += 4) {
      // Bytes widened to lanes compare as signed ints without harm.
      const __m128i beats = _mm_cmpgt_epi32(PixelLanes<Word4>::loadBytes(p + j).v, PixelLanes<Word4>::loadBytes(t + j).v);
      select(Word4{beats}, colors, Word4::load(d + j)).store(d + j);
    }
#endif
    for (; j < m; ++j) d[j] = t[j] < p[j] ? color : d[j];
    i += m;
    k = 0;
  }
}

namespace {
// One step of the noise register: the grey of the current state, then the next state.
inline uint32_t nextGrey(uint32_t& s) {
  // Yields the same byte sequence as jitterThresholds, with the shared xor computed once: the
  // first grey is 150, the word 0x969696.
  const uint32_t a = (s >> 3) ^ s;
  const uint32_t grey = (a >> 1) & 0xFF;
  s = (s >> 1) | ((a & 1u) << 30);
  return grey * 0x010101u;
}
constexpr uint32_t kNoiseStart = 0x12345;
}  // namespace

// Starts afresh on each call, so a shorter run is a prefix of a longer one and the greys can be
// kept between frames.
void noiseGreys(uint32_t* greys, int n) {
  uint32_t s = kNoiseStart;
  for (int i = 0; i < n; ++i) greys[i] = nextGrey(s);
}

void tvNoise(uint32_t* dst, const uint32_t* greys, int n, int render) {
  if (!isRenderOp(render) || n <= 0) return;
  if (referencePixelPath()) {
    uint32_t s = kNoiseStart;
    // Restarting from kNoiseStart makes this grey equal to greys[i], so both paths combine the
    // same values.
    for (int i = 0; i < n; ++i) plotOp(dst + i, nextGrey(s), render);
    return;
  }
  // A plain copy needs no reading of dst; the greys' zero top byte is stored with them.
  if (render == kRenderCopy) copyBytes(dst, greys, static_cast<size_t>(n) * 4);
  else opSpan(dst, greys, n, render);
}
