#include "platform/PngEncoder.h"

#include <libdeflate.h>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace {
constexpr int kMaxSide = 16384;
constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Signature, IHDR chunk (4 + 4 + 13 + 4), then the IDAT chunk's length and type.
constexpr size_t kHeadBytes = 8 + 25 + 8;
// The IDAT chunk's CRC, then the IEND chunk.
constexpr size_t kTailBytes = 4 + 12;

void putBigEndian32(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}

// A chunk's CRC: over its type and data, which lie together at `type`.
void putChunkCrc(uint8_t* type, size_t dataBytes) {
  putBigEndian32(type + 4 + dataBytes, libdeflate_crc32(0, type, 4 + dataBytes));
}

// Each byte of `pixel` less the same byte of `before`, modulo 256.
inline uint32_t byteDifferences(uint32_t pixel, uint32_t before) {
  return ((pixel | 0x80808080u) - (before & 0x7F7F7F7Fu)) ^ ((pixel ^ ~before) & 0x80808080u);
}
// 0x00RRGGBB as the bytes R, G, B (then 0) from the lowest up.
inline uint32_t rgbOrder(uint32_t word) { return __builtin_bswap32(word) >> 8; }

// The filter byte `type`, then each pixel's R, G and B less those of
// before(x), the pixel the filter predicts it from.
template <class Before>
void writeDifferences(const uint32_t* pixels, int width, uint8_t type, uint8_t* out, Before before) {
  *out++ = type;
  int x = 0;
  // Four pixels make twelve bytes: one 8-byte and one 4-byte store.
  for (; x + 4 <= width; x += 4, out += 12) {
    const uint32_t a = rgbOrder(byteDifferences(pixels[x], before(x)));
    const uint32_t b = rgbOrder(byteDifferences(pixels[x + 1], before(x + 1)));
    const uint32_t c = rgbOrder(byteDifferences(pixels[x + 2], before(x + 2)));
    const uint32_t d = rgbOrder(byteDifferences(pixels[x + 3], before(x + 3)));
    const uint64_t low = a | static_cast<uint64_t>(b) << 24 | static_cast<uint64_t>(c) << 48;
    const uint32_t high = c >> 16 | d << 8;
    std::memcpy(out, &low, 8);
    std::memcpy(out + 8, &high, 4);
  }
  for (; x < width; ++x, out += 3) {
    const uint32_t difference = byteDifferences(pixels[x], before(x));
    out[0] = static_cast<uint8_t>(difference >> 16);
    out[1] = static_cast<uint8_t>(difference >> 8);
    out[2] = static_cast<uint8_t>(difference);
  }
}

#if defined(__SSE2__)
// The same bytes as writeDifferences, four pixels a step: a byte-wise
// subtraction, then a shuffle from B, G, R, 0 words to R, G, B bytes. Each
// step stores 16 bytes of which 12 count, so it runs while two more pixels
// (6 bytes) follow; the plain loop does the rest. `before` is pixels - 1 (sub,
// whose first pixel goes plain), the row above (up) or null (none).
__attribute__((target("ssse3"))) void writeDifferencesSsse3(const uint32_t* pixels, const uint32_t* before, int width,
                                                           uint8_t type, uint8_t* out) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  const bool sub = type == 1;
  int x = 0;
  uint8_t* at = out + 1;
  if (sub) {  // the first pixel's left neighbour is beyond the edge: 0
    writeDifferences(pixels, 1, type, out, [](int) { return 0u; });
    x = 1;
    at += 3;
  } else {
    *out = type;
  }
  for (; x + 6 <= width; x += 4, at += 12) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x));
    const __m128i b = before ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(before + x)) : _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_shuffle_epi8(_mm_sub_epi8(p, b), order));
  }
  if (x < width) {
    // The rest as the plain loop writes it, its filter byte set again.
    const uint8_t kept = at[-1];
    if (before) writeDifferences(pixels + x, width - x, type, at - 1, [before, x](int i) { return before[x + i]; });
    else writeDifferences(pixels + x, width - x, type, at - 1, [](int) { return 0u; });
    at[-1] = kept;
  }
}

bool hasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3") != 0;
  return has;
}
#endif

uint32_t absoluteDifferences(uint32_t a, uint32_t b) {
  uint32_t sum = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int x = static_cast<int>((a >> shift) & 0xFF), y = static_cast<int>((b >> shift) & 0xFF);
    sum += static_cast<uint32_t>(x > y ? x - y : y - x);
  }
  return sum;
}

// The sum of the channels' absolute differences between a[x] and b[x]: how
// far a filter that predicts each pixel from b leaves the bytes from 0, the
// usual estimate of what compresses best.
uint64_t distanceSum(const uint32_t* a, const uint32_t* b, int width) {
  uint64_t sum = 0;
  int x = 0;
#if defined(__SSE2__)
  __m128i lanes = _mm_setzero_si128();
  for (; x + 4 <= width; x += 4) {
    const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
    const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    lanes = _mm_add_epi64(lanes, _mm_sad_epu8(pa, pb));  // the top bytes are 0 in both
  }
  sum = static_cast<uint64_t>(_mm_cvtsi128_si64(lanes)) + static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(lanes, lanes)));
#endif
  for (; x < width; ++x) sum += absoluteDifferences(a[x], b[x]);
  return sum;
}

uint64_t sumOfChannels(const uint32_t* a, int width) {
  uint64_t sum = 0;
  for (int x = 0; x < width; ++x) sum += absoluteDifferences(a[x], 0);
  return sum;
}
}  // namespace

void filterRow(const uint32_t* pixels, const uint32_t* above, int width, uint8_t* out) {
  // The filter whose bytes lie nearest 0: sub (from the left), up (from
  // above) or none; ties go to the first of these. Pixels beyond the left
  // edge are 0.
  uint64_t costs[3] = {absoluteDifferences(pixels[0], 0) + distanceSum(pixels + 1, pixels, width - 1), UINT64_MAX, 0};
  if (above) costs[1] = distanceSum(pixels, above, width);
  int best = costs[1] < costs[0] ? 1 : 0;
  if (costs[best] > 0) {
    costs[2] = sumOfChannels(pixels, width);
    if (costs[2] < costs[best]) best = 2;
  }
#if defined(__SSE2__)
  if (hasSsse3()) {
    writeDifferencesSsse3(pixels, best == 0 ? pixels - 1 : best == 1 ? above : nullptr, width,
                          static_cast<uint8_t>(best == 0 ? 1 : best == 1 ? 2 : 0), out);
    return;
  }
#endif
  switch (best) {
    case 0:
      writeDifferences(pixels, width, 1, out, [pixels](int x) { return x ? pixels[x - 1] : 0u; });
      break;
    case 1:
      writeDifferences(pixels, width, 2, out, [above](int x) { return above[x]; });
      break;
    default:
      writeDifferences(pixels, width, 0, out, [](int) { return 0u; });
  }
}

void PngEncoder::reserve(int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return;
  const size_t rowBytes = 1 + static_cast<size_t>(width) * 3;
  const size_t filteredBytes = rowBytes * static_cast<size_t>(height);
  if (width == width_ && filtered_.size() == filteredBytes) return;
  width_ = width;
  deflate_.emplace(3, rowBytes);
  filtered_.resize(filteredBytes);
  file_.resize(kHeadBytes + zlibBound(filteredBytes) + kTailBytes);
}

std::span<const uint8_t> PngEncoder::encode(const uint32_t* pixels, int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return {};
  reserve(width, height);
  const size_t rowBytes = 1 + static_cast<size_t>(width) * 3;
  const size_t filteredBytes = rowBytes * static_cast<size_t>(height);
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * width;
    filterRow(row, y ? row - width : nullptr, width, filtered_.data() + static_cast<size_t>(y) * rowBytes);
  }

  uint8_t* at = file_.data();
  std::memcpy(at, kSignature, sizeof kSignature);
  uint8_t* ihdr = at + 8;
  putBigEndian32(ihdr, 13);
  std::memcpy(ihdr + 4, "IHDR", 4);
  putBigEndian32(ihdr + 8, static_cast<uint32_t>(width));
  putBigEndian32(ihdr + 12, static_cast<uint32_t>(height));
  const uint8_t depthTypeMethods[5] = {8, 2, 0, 0, 0};  // 8 bits, RGB, deflate, adaptive filters, no interlace
  std::memcpy(ihdr + 16, depthTypeMethods, 5);
  putChunkCrc(ihdr + 4, 13);

  uint8_t* idat = ihdr + 25;
  const size_t zlibBytes = zlibCompressRows(*deflate_, filtered_.data(), filteredBytes, idat + 8);
  putBigEndian32(idat, static_cast<uint32_t>(zlibBytes));
  std::memcpy(idat + 4, "IDAT", 4);
  putChunkCrc(idat + 4, zlibBytes);

  uint8_t* iend = idat + 12 + zlibBytes;
  putBigEndian32(iend, 0);
  std::memcpy(iend + 4, "IEND", 4);
  putChunkCrc(iend + 4, 0);
  return {file_.data(), static_cast<size_t>(iend + 12 - file_.data())};
}
