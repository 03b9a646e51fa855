/*
 * Turns box sums into output pixels or bytes: a window slides along a row or down a column, and
 * each window's sum goes through a table or a multiply and shift. The four sized entry points
 * share two templates, which return early when a pass has no outputs, then choose between running
 * sums and the plain reference loops. Running sums add what enters the window and subtract what
 * leaves it, in 16-bit lanes. The output kind is resolved once per call into an emitter type, so
 * the inner loops are compiled separately for each kind. Column sums live in the caller's array
 * and carry over from one step to the next.
 */
#include "layers/pixels/BoxSums.h"

#include "layers/pixels/PixelPath.h"
#include "layers/pixels/PixelWord4.h"

namespace {
// Windows from the passes below are 2r long, so the next size up is 258, and 258 * 255 = 65790
// would wrap.
constexpr int kMaxRunningWindow = 256;  // 256 channels of 255 still fit a 16-bit lane

// The output of one element from its sums (lanes[0] blue .. lanes[2] red,
// or the one byte's sum).
struct DivideEmit {
  static constexpr int kElementBytes = 4;
  // The vector path agrees with one() only while multiplier fits 16 bits, shift is at least 16 and
  // the quotient is at most 255: one() truncates to a byte, the pack saturates.
  uint32_t multiplier;
  int shift;
  void one(uint8_t* out, const uint16_t* lanes) const {
    for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((uint32_t{lanes[c]} * multiplier) >> shift);
    out[3] = 0;
  }
#if DEMOPLAYER_HAVE_WORD4
  // Eight lanes (two pixels) to eight bytes: the high half of the product,
  // then the rest of the shift; alpha's lane is multiplied by 0.
  __m128i lanes(__m128i sums) const {
    const __m128i factors = _mm_set_epi16(0, static_cast<short>(multiplier), static_cast<short>(multiplier),
                                          static_cast<short>(multiplier), 0, static_cast<short>(multiplier),
                                          static_cast<short>(multiplier), static_cast<short>(multiplier));
    // Shifting in two stages gives the same floor as one shift. With multiplier 32768 and shift 17
    // (a division by 4), a sum of 1020 gives 510 in the high half, then 255.
    return _mm_srl_epi16(_mm_mulhi_epu16(sums, factors), _mm_cvtsi32_si128(shift - 16));
  }
  void block(uint8_t* out, __m128i sums) const {
    const __m128i bytes = lanes(sums);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(bytes, bytes));
  }
  void block16(uint8_t* out, __m128i low, __m128i high) const {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(lanes(low), lanes(high)));
  }
#endif
};

template <int kBytes>
struct TableEmit {
  static constexpr int kElementBytes = kBytes;
  // Indexed by the raw sum, so it needs window * 255 + 1 entries. The emitter only borrows it.
  const uint8_t* table;
  void one(uint8_t* out, const uint16_t* lanes) const {
    if constexpr (kBytes == 1) {
      out[0] = table[lanes[0]];
    } else {
      for (int c = 0; c < 3; ++c) out[c] = table[lanes[c]];
      out[3] = 0;
    }
  }
#if DEMOPLAYER_HAVE_WORD4
  void block(uint8_t* out, __m128i sums) const {
    alignas(16) uint16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums);
    for (int e = 0; e < 8; e += kBytes) one(out + e, lanes + e);
  }
  void block16(uint8_t* out, __m128i low, __m128i high) const {
    block(out, low);
    block(out + 8, high);
  }
#endif
};

#if DEMOPLAYER_HAVE_WORD4
// Loads exactly eight bytes, so all eight must be readable even when fewer matter.
inline __m128i widenBytes(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
#endif

// out[k] = emit(in[k] + .. + in[k + window - 1]) for k < count, element-wise.
template <class Emit>
void rowSums(uint8_t* out, const uint8_t* in, int count, int window, const Emit& emit) {
  constexpr int B = Emit::kElementBytes;
  uint16_t sums[B] = {};
  for (int j = 0; j < window; ++j)
    for (int c = 0; c < B; ++c) sums[c] = static_cast<uint16_t>(sums[c] + in[j * B + c]);
  int k = 0;
#if DEMOPLAYER_HAVE_WORD4
  // 8 / B elements per step. d holds entering minus leaving per element;
  // its running total within the step (the prefix) moves the sums from
  // element to element, and the step's whole total carries to the next.
  constexpr int kStep = 8 / B;
  __m128i carried = B == 4 ? _mm_set_epi16(sums[3], sums[2], sums[1], sums[0], sums[3], sums[2], sums[1], sums[0])
                           : _mm_set1_epi16(static_cast<short>(sums[0]));
  // The strict comparison keeps the load inside the input. A step reads entering elements up to k
  // + window + kStep - 1, while the last input element is count + window - 2; allowing k + kStep
  // == count would read one element too many.
  for (; k + kStep < count; k += kStep) {
    // Differences may wrap below zero; addition modulo 65536 undoes it because the true sum fits.
    // Entering 10 and leaving 200 gives 65346, and 1000 + 65346 wraps to 810.
    const __m128i d = _mm_sub_epi16(widenBytes(in + (k + window) * B), widenBytes(in + k * B));
    __m128i total = d;
    if constexpr (B == 1) {
      // Shifts by one, two and then four lanes build the prefix over eight bytes. Whole pixels
      // need only the last, which adds the first pixel's differences to the second's.
      total = _mm_add_epi16(total, _mm_slli_si128(total, 2));
      total = _mm_add_epi16(total, _mm_slli_si128(total, 4));
    }
    total = _mm_add_epi16(total, _mm_slli_si128(total, 8));
    // Subtracting d leaves out each element's own difference, which belongs to the next one. For
    // bytes 1, 2, 3, ... and window 2, d is 2 everywhere, carried is 3, and the outputs' sums are
    // 3, 5, 7 up to 17; the next step starts from 3 + 16 = 19.
    emit.block(out + k * B, _mm_add_epi16(carried, _mm_sub_epi16(total, d)));
    const __m128i last = B == 4 ? _mm_shuffle_epi32(total, 0xEE)
                                : _mm_unpackhi_epi64(_mm_shufflehi_epi16(total, 0xFF), _mm_shufflehi_epi16(total, 0xFF));
    carried = _mm_add_epi16(carried, last);
  }
  alignas(16) uint16_t lanes[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), carried);
  for (int c = 0; c < B; ++c) sums[c] = lanes[c];
#endif
  for (; k < count; ++k) {
    emit.one(out + k * B, sums);
    // No move after the last output: its entering element would lie past the end of the input.
    if (k + 1 < count)
      for (int c = 0; c < B; ++c) sums[c] = static_cast<uint16_t>(sums[c] + in[(k + window) * B + c] - in[k * B + c]);
  }
}

// Emits the current sums before moving them, so sums must already hold a full window on entry. A
// null entering marks the last output: the sums stay as they are and leaving is not read. For
// 4-byte elements, bytes must be a multiple of 4, as the tail writes whole elements.
template <class Emit>
void columnStepWith(uint8_t* out, uint16_t* sums, const uint8_t* entering, const uint8_t* leaving, int bytes,
                    const Emit& emit) {
  constexpr int B = Emit::kElementBytes;
  int b = 0;
#if DEMOPLAYER_HAVE_WORD4
  for (; b + 16 <= bytes; b += 16) {
    __m128i* at = reinterpret_cast<__m128i*>(sums + b);
    const __m128i low = _mm_loadu_si128(at), high = _mm_loadu_si128(at + 1);
    emit.block16(out + b, low, high);
    if (entering == nullptr) continue;
    _mm_storeu_si128(at, _mm_add_epi16(low, _mm_sub_epi16(widenBytes(entering + b), widenBytes(leaving + b))));
    _mm_storeu_si128(at + 1,
                     _mm_add_epi16(high, _mm_sub_epi16(widenBytes(entering + b + 8), widenBytes(leaving + b + 8))));
  }
#endif
  for (; b < bytes; b += B) {
    emit.one(out + b, sums + b);
    if (entering != nullptr)
      for (int c = 0; c < B; ++c) sums[b + c] = static_cast<uint16_t>(sums[b + c] + entering[b + c] - leaving[b + c]);
  }
}

// fn is instantiated for each emitter type, so the switch runs once per call and not per element.
template <class Fn>
void withEmit(const BoxOutput& output, Fn fn) {
  switch (output.kind) {
    case BoxOutput::Divide32: return fn(DivideEmit{output.divide.multiplier, output.divide.shift});
    case BoxOutput::Table32: return fn(TableEmit<4>{output.table});
    case BoxOutput::Table8: return fn(TableEmit<1>{output.table});
  }
}

// The plain definitions: each output's window summed on its own.
template <class T>
void boxSumRowsReference(T* dst, const T* src, int width, int height, int r, const uint8_t* table) {
  // The top byte of a 32-bit pixel is not summed and comes out as 0, as in the emitters.
  constexpr int kChannels = sizeof(T) == 4 ? 3 : 1;
  for (int y = 0; y < height; ++y) {
    const size_t row = static_cast<size_t>(y) * width;
    for (int x = r; x < width - r; ++x) {
      uint32_t out = 0;
      for (int c = 0; c < kChannels; ++c) {
        uint64_t sum = 0;
        // The window holds 2r samples and reaches one further right than left: r = 2 at x = 5 sums
        // positions 4 to 7. The r positions at either end of the row are not written.
        for (int p = x - r + 1; p <= x + r; ++p) sum += (src[row + p] >> (8 * c)) & 0xFF;
        out |= uint32_t{table[sum]} << (8 * c);
      }
      dst[row + x] = static_cast<T>(out);
    }
  }
}

// The same window turned downwards: rows y - r + 1 to y + r, with the first and last r rows of dst
// left as they were.
template <class T>
void boxSumColumnsReference(T* dst, const T* src, int width, int height, int r, const uint8_t* table) {
  constexpr int kChannels = sizeof(T) == 4 ? 3 : 1;
  for (int y = r; y < height - r; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t out = 0;
      for (int c = 0; c < kChannels; ++c) {
        uint64_t sum = 0;
        for (int p = y - r + 1; p <= y + r; ++p) sum += (src[static_cast<size_t>(p) * width + x] >> (8 * c)) & 0xFF;
        out |= uint32_t{table[sum]} << (8 * c);
      }
      dst[static_cast<size_t>(y) * width + x] = static_cast<T>(out);
    }
}

// Checks once per call: a pass of `length` positions writes length - 2r
// outputs; across it, `breadth` rows or columns.
bool boxPassWrites(int length, int breadth, int r) {
  // Widened to 64 bits so that a large r cannot overflow when doubled.
  return r >= 1 && breadth >= 1 && int64_t{length} >= 2 * int64_t{r} + 1;
}

// Overlapping buffers must take the reference path, since an output could overwrite a value that
// is still to be subtracted as it leaves. Call it after boxPassWrites, which guarantees positive
// sizes and a 2 * r that fits an int.
template <class T>
bool runningSumsServe(T* dst, const T* src, int width, int height, int r) {
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(T);
  return !referencePixelPath() && 2 * r <= kMaxRunningWindow && !rangesMeet(dst, bytes, src, bytes);
}

template <class T>
void boxSumRows(T* dst, const T* src, int width, int height, int r, const uint8_t* table) {
  if (!boxPassWrites(width, height, r)) return;
  if (!runningSumsServe(dst, src, width, height, r)) return boxSumRowsReference(dst, src, width, height, r, table);
  const BoxOutput output{sizeof(T) == 4 ? BoxOutput::Table32 : BoxOutput::Table8, {}, table};
  for (int y = 0; y < height; ++y) {
    const size_t row = static_cast<size_t>(y) * width;
    // The first output is x = r and its window starts at x - r + 1 = 1, hence the two offsets.
    // With width 10 and r = 2, six outputs (2 to 7) read positions 1 to 9.
    boxRowSums(reinterpret_cast<uint8_t*>(dst + row + r), reinterpret_cast<const uint8_t*>(src + row + 1),
               width - 2 * r, 2 * r, output);
  }
}

template <class T>
void boxSumColumns(T* dst, const T* src, int width, int height, int r, const uint8_t* table) {
  if (!boxPassWrites(height, width, r)) return;
  if (!runningSumsServe(dst, src, width, height, r)) return boxSumColumnsReference(dst, src, width, height, r, table);
  const BoxOutput output{sizeof(T) == 4 ? BoxOutput::Table32 : BoxOutput::Table8, {}, table};
  const size_t pitch = static_cast<size_t>(width) * sizeof(T);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(src);
  boxColumnSums(reinterpret_cast<uint8_t*>(dst) + r * pitch, pitch, static_cast<int>(pitch), 1, height - 2 * r, 2 * r,
                [&](int position) { return bytes + position * pitch; }, output);
}
}  // namespace

void boxRowSums(uint8_t* out, const uint8_t* in, int count, int window, const BoxOutput& output) {
  withEmit(output, [&](const auto& emit) { rowSums(out, in, count, window, emit); });
}

namespace boxsums {
// Adds to what sums already holds, so the array must be zeroed before a window's first row. More
// than 257 rows of 255 would wrap a sum.
void accumulate(uint16_t* sums, const uint8_t* row, int bytes) {
  int b = 0;
#if DEMOPLAYER_HAVE_WORD4
  for (; b + 8 <= bytes; b += 8) {
    __m128i* at = reinterpret_cast<__m128i*>(sums + b);
    _mm_storeu_si128(at, _mm_add_epi16(_mm_loadu_si128(at), widenBytes(row + b)));
  }
#endif
  for (; b < bytes; ++b) sums[b] = static_cast<uint16_t>(sums[b] + row[b]);
}

void columnStep(uint8_t* out, uint16_t* sums, const uint8_t* entering, const uint8_t* leaving, int bytes,
                const BoxOutput& output) {
  withEmit(output, [&](const auto& emit) { columnStepWith(out, sums, entering, leaving, bytes, emit); });
}
}  // namespace boxsums

void boxSumRows32(uint32_t* dst, const uint32_t* src, int width, int height, int r, const uint8_t* table) {
  boxSumRows(dst, src, width, height, r, table);
}

void boxSumColumns32(uint32_t* dst, const uint32_t* src, int width, int height, int r, const uint8_t* table) {
  boxSumColumns(dst, src, width, height, r, table);
}

void boxSumRows8(uint8_t* dst, const uint8_t* src, int width, int height, int r, const uint8_t* table) {
  boxSumRows(dst, src, width, height, r, table);
}

void boxSumColumns8(uint8_t* dst, const uint8_t* src, int width, int height, int r, const uint8_t* table) {
  boxSumColumns(dst, src, width, height, r, table);
}
