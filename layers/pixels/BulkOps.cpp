#include "layers/pixels/BulkOps.h"

#include <algorithm>
#include <cstring>

#include "layers/pixels/PixelPath.h"
#include "layers/pixels/PixelWord4.h"
#include "layers/pixels/RenderOpFormulas.h"

namespace {
void fillReference(uint32_t* dst, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) dst[i] = value;
}

void fillFast(uint32_t* dst, uint32_t value, int count) {
  int i = 0;
#if defined(__x86_64__)
  // Long runs through the string store, which on current processors writes
  // whole cache lines without reading them first, as memset does. Plain 16-
  // and 32-byte stores measured no faster, alone or in a 3D frame drawn over
  // the fill.
  if (count >= 512) {
    size_t pairs = static_cast<size_t>(count) / 2;
    uint64_t twice = (static_cast<uint64_t>(value) << 32) | value;
    uint32_t* out = dst;
    asm volatile("rep stosq" : "+D"(out), "+c"(pairs) : "a"(twice) : "memory");
    if (count & 1) dst[count - 1] = value;
    return;
  }
#endif
#if DEMOPLAYER_HAVE_WORD4
  // Short runs: align the stores, then 64 bytes per step.
  for (; i < count && (reinterpret_cast<uintptr_t>(dst + i) & 15) != 0; ++i) dst[i] = value;
  const __m128i v = _mm_set1_epi32(static_cast<int>(value));
  for (; i + 16 <= count; i += 16) {
    __m128i* out = reinterpret_cast<__m128i*>(dst + i);
    _mm_store_si128(out, v);
    _mm_store_si128(out + 1, v);
    _mm_store_si128(out + 2, v);
    _mm_store_si128(out + 3, v);
  }
#endif
  for (; i < count; ++i) dst[i] = value;
}

template <class ByteOp>
void bytesReference(void* dst, const void* src, size_t n, ByteOp op) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  for (size_t i = 0; i < n; ++i) d[i] = op(d[i], s[i]);
}

// Byte by byte; back to front when the destination starts inside the source
// (a row shifted right onto itself), so that no byte is overwritten before
// it is read.
void copyReference(void* dst, const void* src, size_t n) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  if (writesAheadOfReads(src, dst, n))
    for (size_t i = n; i-- > 0;) d[i] = s[i];
  else
    for (size_t i = 0; i < n; ++i) d[i] = s[i];
}

uint8_t addSaturated(uint8_t d, uint8_t s) { return static_cast<uint8_t>(std::min(255, d + s)); }
uint8_t subtractSaturated(uint8_t d, uint8_t s) { return static_cast<uint8_t>(std::max(0, d - s)); }

enum class Saturate { Add, Subtract };

template <Saturate kind>
uint8_t saturatedByte(uint8_t d, uint8_t s) {
  return kind == Saturate::Add ? addSaturated(d, s) : subtractSaturated(d, s);
}

#if DEMOPLAYER_HAVE_WORD4
// Whole 64-byte blocks through SSE2's per-byte saturating add or subtract;
// returns the bytes done.
template <Saturate kind>
size_t saturateBlocksSse2(uint8_t* d, const uint8_t* s, size_t n) {
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    for (size_t k = 0; k < 64; k += 16) {
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + k));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + k));
      __m128i r = kind == Saturate::Add ? _mm_adds_epu8(a, b) : _mm_subs_epu8(a, b);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + k), r);
    }
  }
  return i;
}
#endif

#if defined(__x86_64__)
#include <immintrin.h>
// The same in 128-byte blocks of AVX2, on processors that have it.
template <Saturate kind>
__attribute__((target("avx2"))) size_t saturateBlocksAvx2(uint8_t* d, const uint8_t* s, size_t n) {
  size_t i = 0;
  for (; i + 128 <= n; i += 128) {
    for (size_t k = 0; k < 128; k += 32) {
      __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i + k));
      __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + k));
      __m256i r = kind == Saturate::Add ? _mm256_adds_epu8(a, b) : _mm256_subs_epu8(a, b);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + k), r);
    }
  }
  return i;
}
#endif

template <Saturate kind>
void saturateBytes(void* dst, const void* src, size_t n) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  // In order, byte by byte, when the destination runs ahead of the source
  // within the run (a layer added onto itself, shifted).
  if (referencePixelPath() || writesAheadOfReads(src, dst, n)) return bytesReference(dst, src, n, saturatedByte<kind>);
  size_t done = 0;
#if defined(__x86_64__)
  if (avx2PixelPath()) done = saturateBlocksAvx2<kind>(d, s, n);
#endif
#if DEMOPLAYER_HAVE_WORD4
  done += saturateBlocksSse2<kind>(d + done, s + done, n - done);
#endif
  for (size_t i = done; i < n; ++i) d[i] = saturatedByte<kind>(d[i], s[i]);
}
}  // namespace

void fillSpan(uint32_t* dst, uint32_t value, int count) {
  if (count <= 0) return;
  if (referencePixelPath()) fillReference(dst, value, count);
  else fillFast(dst, value, count);
}

void copyBytes(void* dst, const void* src, size_t n) {
  if (n == 0) return;
  if (referencePixelPath()) copyReference(dst, src, n);
  else std::memmove(dst, src, n);
}

void copyBytesFpu(void* dst, const void* src, size_t n) { copyBytes(dst, src, n); }

void addBytesSaturated(void* dst, const void* src, size_t n) { saturateBytes<Saturate::Add>(dst, src, n); }

void subtractBytesSaturated(void* dst, const void* src, size_t n) { saturateBytes<Saturate::Subtract>(dst, src, n); }

namespace {
// Each output element is mean(a, b, c, d) of its 2 x 2 source block.
template <class T, class Mean>
void downsample(T* dst, const T* src, const DownsampleBlock& block, Mean mean) {
  for (int y = 0; y < block.outHeight; ++y) {
    const T* top = src + static_cast<ptrdiff_t>(2 * y) * block.srcPitch;
    const T* bottom = top + block.srcPitch;
    T* out = dst + static_cast<ptrdiff_t>(y) * block.dstPitch;
    for (int x = 0; x < block.outWidth; ++x) out[x] = mean(top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]);
  }
}

uint32_t mean32(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return ((a & 0xFCFCFCu) + (b & 0xFCFCFCu) + (c & 0xFCFCFCu) + (d & 0xFCFCFCu)) >> 2;
}

uint8_t mean8(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return static_cast<uint8_t>((a + b + c + d) >> 2); }

DownsampleBlock packedHalf(int srcWidth, int srcHeight) {
  return {srcWidth / 2, srcHeight / 2, srcWidth / 2, srcWidth};
}
}  // namespace

void downsample32(uint32_t* dst, const uint32_t* src, const DownsampleBlock& block) {
  downsample(dst, src, block, mean32);
}

void downsample8(uint8_t* dst, const uint8_t* src, const DownsampleBlock& block) { downsample(dst, src, block, mean8); }

void downsample32(uint32_t* dst, const uint32_t* src, int srcWidth, int srcHeight) {
  downsample32(dst, src, packedHalf(srcWidth, srcHeight));
}

void downsample8(uint8_t* dst, const uint8_t* src, int srcWidth, int srcHeight) {
  downsample8(dst, src, packedHalf(srcWidth, srcHeight));
}

void enlarge2x32(uint32_t* dst, const uint32_t* src, int dstPitch, int srcPitch, int n, int rows) {
  if (n < 1 || rows <= 16) return;
  // The average render operation: ((p & 0xFEFEFE) + (q & 0xFEFEFE)) >> 1.
  auto halfway = [](uint32_t p, uint32_t q) { return renderOpFormula<16>(p, q); };
  for (int j = 0; j < rows - 16; ++j) {
    const uint32_t* p = src + static_cast<ptrdiff_t>(j / 2) * srcPitch;
    const uint32_t* further = p + static_cast<ptrdiff_t>(2) * srcPitch;
    uint32_t* out = dst + static_cast<ptrdiff_t>(j) * dstPitch;
    for (int column = 0; column < n; ++column) {
      const int x = column / 2;
      if (j % 2 == 0)
        out[column] = column % 2 == 0 ? p[x] : halfway(p[x], p[x + 1]);
      else if (column % 2 == 0)
        out[column] = halfway(p[x], further[x]);
      else
        out[column] = halfway(halfway(p[x], further[x]), p[x + 1]);
    }
  }
}
