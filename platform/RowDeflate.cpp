#include "platform/RowDeflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>

namespace {
constexpr size_t kBlockTokens = 32768;
constexpr size_t kMinMatch = 4;  // a 3-byte repeat saves nothing over its literals here
constexpr size_t kMaxMatch = 258;
constexpr size_t kMaxDistance = 32768;
// A token holds the symbols it sends and their extra bits' values: its
// literal/length symbol (bits 0-8), the length's extra value (9-13), the
// distance symbol (14-18; kNoDistance for a literal) and the distance's extra
// value (19-31), so writing it takes the same table look-ups, with no branch,
// whichever it is.
constexpr uint32_t kNoDistance = 31;
constexpr uint32_t kLiteralToken = kNoDistance << 14;
constexpr int kHashBits = 15;
// After this many literals in a row (noise), only every fourth byte is searched.
constexpr size_t kSearchEveryByteFor = 16;
constexpr size_t kShortRepeat = 8;  // a repeat shorter than this asks the next place to look
constexpr int kLitLenSymbols = 286;
constexpr int kDistanceSymbols = 30;
constexpr int kCodeLengthSymbols = 19;
constexpr int kEndOfBlock = 256;

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kCodeLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

struct LengthCodes {
  uint8_t symbol[kMaxMatch + 1] = {};  // length - 257's code index, for 3..258
  constexpr LengthCodes() {
    for (int code = 0; code < 29; ++code) {
      const int last = code == 28 ? 258 : kLengthBase[code] + (1 << kLengthExtra[code]) - 1;
      for (int length = kLengthBase[code]; length <= last && length <= 258; ++length)
        symbol[length] = static_cast<uint8_t>(code);
    }
    symbol[258] = 28;  // 258 has a code of its own; 227 + 31 belongs to code 27
  }
};
constexpr LengthCodes kLengthCodes;

// Distance codes by table: of distance - 1 below 256, else of (distance - 1) >> 7.
struct DistanceCodes {
  uint8_t low[256] = {};
  uint8_t high[256] = {};
  constexpr DistanceCodes() {
    for (int code = 0; code < 30; ++code) {
      const int first = kDistanceBase[code], last = first + (1 << kDistanceExtra[code]) - 1;
      for (int d = first; d <= last; ++d) {
        if (d <= 256) low[d - 1] = static_cast<uint8_t>(code);
        else high[(d - 1) >> 7] = static_cast<uint8_t>(code);
      }
    }
  }
};
constexpr DistanceCodes kDistanceCodes;

int distanceCode(size_t distance) {
  return distance <= 256 ? kDistanceCodes.low[distance - 1] : kDistanceCodes.high[(distance - 1) >> 7];
}

// Bits go out least significant first, as deflate packs them. Each put
// stores the eight bytes held and moves on by the whole bytes among them, so
// it takes no branch; a put adds at most 56 bits, and the stores reach at
// most 8 bytes past what is written (RowDeflate::bound leaves room for them).
class BitWriter {
 public:
  explicit BitWriter(uint8_t* out) : out_(out), start_(out) {}
  void put(uint64_t value, int count) {
    bits_ |= value << used_;
    used_ += count;
    std::memcpy(out_, &bits_, 8);
    out_ += used_ >> 3;
    bits_ >>= used_ & ~7;
    used_ &= 7;
  }
  // Pads to a byte boundary and writes what is held.
  void flushToByte() {
    while (used_ > 0) {
      *out_++ = static_cast<uint8_t>(bits_);
      bits_ >>= 8;
      used_ = used_ > 8 ? used_ - 8 : 0;
    }
    bits_ = 0;
  }
  void putBytes(const uint8_t* bytes, size_t count) {
    if (count == 0) return;  // an empty input may come with no buffer at all
    std::memcpy(out_, bytes, count);
    out_ += count;
  }
  size_t written() const { return static_cast<size_t>(out_ - start_); }

 private:
  uint8_t* out_;
  uint8_t* start_;
  uint64_t bits_ = 0;
  int used_ = 0;
};

// Code lengths of at most `maxBits` for the symbols of `counts`, 0 for those
// never used: a minimum-redundancy code (Moffat and Katajainen's in-place
// method over the counts in ascending order), its longest codes folded to
// `maxBits`. Ties are broken by the symbol's number, so the lengths depend on
// the counts alone. At least two symbols get a code, so the code is complete.
void huffmanLengths(const uint32_t* counts, int symbols, int maxBits, uint8_t* lengths) {
  struct Entry {
    uint32_t key;
    uint16_t symbol;
  };
  Entry entries[kLitLenSymbols];
  int used = 0;
  for (int s = 0; s < symbols; ++s) {
    lengths[s] = 0;
    if (counts[s]) entries[used++] = {counts[s], static_cast<uint16_t>(s)};
  }
  for (int s = 0; used < 2 && s < symbols; ++s)
    if (!counts[s]) entries[used++] = {1, static_cast<uint16_t>(s)};
  std::sort(entries, entries + used, [](const Entry& a, const Entry& b) {
    return a.key != b.key ? a.key < b.key : a.symbol < b.symbol;
  });
  uint16_t sortedSymbols[kLitLenSymbols];
  for (int i = 0; i < used; ++i) sortedSymbols[i] = entries[i].symbol;

  // In place: the counts become parent links, then depths, then leaf lengths.
  Entry* a = entries;
  const int n = used;
  a[0].key += a[1].key;
  int root = 0, leaf = 2;
  for (int next = 1; next < n - 1; ++next) {
    if (leaf >= n || a[root].key < a[leaf].key) {
      a[next].key = a[root].key;
      a[root++].key = static_cast<uint32_t>(next);
    } else {
      a[next].key = a[leaf++].key;
    }
    if (leaf >= n || (root < next && a[root].key < a[leaf].key)) {
      a[next].key += a[root].key;
      a[root++].key = static_cast<uint32_t>(next);
    } else {
      a[next].key += a[leaf++].key;
    }
  }
  a[n - 2].key = 0;
  for (int next = n - 3; next >= 0; --next) a[next].key = a[a[next].key].key + 1;
  int available = 1, usedAtDepth = 0, depth = 0;
  root = n - 2;
  int next = n - 1;
  while (available > 0) {
    while (root >= 0 && static_cast<int>(a[root].key) == depth) {
      ++usedAtDepth;
      --root;
    }
    while (available > usedAtDepth) {
      a[next--].key = static_cast<uint32_t>(depth);
      --available;
    }
    available = 2 * usedAtDepth;
    ++depth;
    usedAtDepth = 0;
  }

  // Codes per length, the longest folded into maxBits, then the Kraft sum
  // brought back to exactly one by lengthening a shorter code.
  int perLength[64] = {};
  for (int i = 0; i < n; ++i) ++perLength[std::min<uint32_t>(a[i].key, 63)];
  for (int bits = maxBits + 1; bits < 64; ++bits) {
    perLength[maxBits] += perLength[bits];
    perLength[bits] = 0;
  }
  uint32_t kraft = 0;
  for (int bits = maxBits; bits > 0; --bits) kraft += static_cast<uint32_t>(perLength[bits]) << (maxBits - bits);
  while (kraft != (1u << maxBits)) {
    --perLength[maxBits];
    for (int bits = maxBits - 1; bits > 0; --bits) {
      if (perLength[bits]) {
        --perLength[bits];
        perLength[bits + 1] += 2;
        break;
      }
    }
    --kraft;
  }
  // The rarest symbols get the longest codes.
  int k = 0;
  for (int bits = maxBits; bits > 0; --bits)
    for (int j = perLength[bits]; j > 0; --j) lengths[sortedSymbols[k++]] = static_cast<uint8_t>(bits);
}

// Canonical codes of the lengths, bit-reversed for least-significant-first output.
void canonicalCodes(const uint8_t* lengths, int symbols, uint16_t* codes) {
  int perLength[16] = {};
  for (int s = 0; s < symbols; ++s) ++perLength[lengths[s]];
  perLength[0] = 0;
  uint32_t nextCode[16] = {};
  uint32_t code = 0;
  for (int bits = 1; bits < 16; ++bits) {
    code = (code + perLength[bits - 1]) << 1;
    nextCode[bits] = code;
  }
  for (int s = 0; s < symbols; ++s) {
    const int bits = lengths[s];
    if (!bits) continue;
    uint32_t value = nextCode[bits]++, reversed = 0;
    for (int b = 0; b < bits; ++b) reversed |= ((value >> b) & 1u) << (bits - 1 - b);
    codes[s] = static_cast<uint16_t>(reversed);
  }
}

// The bytes from `a` that equal those from `b`, at most `limit`.
size_t matchLength(const uint8_t* a, const uint8_t* b, size_t limit) {
  size_t length = 0;
  while (length + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + length, 8);
    std::memcpy(&y, b + length, 8);
    if (x != y) return length + static_cast<size_t>(__builtin_ctzll(x ^ y) >> 3);
    length += 8;
  }
  while (length < limit && a[length] == b[length]) ++length;
  return length;
}

struct BlockCodes {
  uint8_t litLenLengths[kLitLenSymbols];
  uint16_t litLenCodes[kLitLenSymbols];
  uint8_t distanceLengths[kDistanceSymbols];
  uint16_t distanceCodes[kDistanceSymbols];
  int litLenCount;
  int distanceCount;
  // The code lengths as deflate sends them: run-length symbols 0 to 18, each
  // with its extra bits' value.
  uint8_t runSymbols[kLitLenSymbols + kDistanceSymbols];
  uint8_t runExtra[kLitLenSymbols + kDistanceSymbols];
  int runCount;
  uint8_t codeLengthLengths[kCodeLengthSymbols];
  uint16_t codeLengthCodes[kCodeLengthSymbols];
  int codeLengthCount;
};

void runLengthCode(BlockCodes& block, uint32_t* codeLengthCounts) {
  uint8_t all[kLitLenSymbols + kDistanceSymbols];
  std::memcpy(all, block.litLenLengths, block.litLenCount);
  std::memcpy(all + block.litLenCount, block.distanceLengths, block.distanceCount);
  const int total = block.litLenCount + block.distanceCount;
  block.runCount = 0;
  auto emit = [&](uint8_t symbol, uint8_t extra) {
    block.runSymbols[block.runCount] = symbol;
    block.runExtra[block.runCount++] = extra;
    ++codeLengthCounts[symbol];
  };
  for (int i = 0; i < total;) {
    const uint8_t value = all[i];
    int run = 1;
    while (i + run < total && all[i + run] == value) ++run;
    i += run;
    if (value == 0) {
      while (run >= 11) {
        const int take = std::min(run, 138);
        emit(18, static_cast<uint8_t>(take - 11));
        run -= take;
      }
      if (run >= 3) {
        emit(17, static_cast<uint8_t>(run - 3));
        run = 0;
      }
    } else {
      emit(value, 0);
      --run;
      while (run >= 3) {
        const int take = std::min(run, 6);
        emit(16, static_cast<uint8_t>(take - 3));
        run -= take;
      }
    }
    while (run-- > 0) emit(value, 0);
  }
}

constexpr uint8_t kRunExtraBits[kCodeLengthSymbols] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
}  // namespace

RowDeflate::RowDeflate(size_t pixelBytes, size_t rowBytes)
    : pixelDistance_(pixelBytes), rowDistance_(rowBytes <= kMaxDistance && rowBytes > pixelBytes ? rowBytes : 0) {
  tokens_.resize(kBlockTokens);
  recent_.resize(size_t{1} << kHashBits);
}

size_t RowDeflate::bound(size_t inputBytes) {
  // A block is never larger than stored, and holds at least kBlockTokens
  // bytes but for the last: each adds at most its stored headers.
  const size_t blocks = inputBytes / kBlockTokens + 1;
  return inputBytes + (blocks + inputBytes / 65535 + 1) * 5 + 64;
}

size_t RowDeflate::compress(const uint8_t* input, size_t inputBytes, uint8_t* out) {
  BitWriter writer(out);
  std::fill(recent_.begin(), recent_.end(), 0u);
  size_t at = 0;
  do {
    // Parse a block: at each place the longer repeat of the two distances, else a literal.
    const size_t blockStart = at;
    uint32_t litLenCounts[kLitLenSymbols] = {};
    uint32_t distanceCounts[kNoDistance + 1] = {};  // the last counts literals, and is not sent
    size_t tokenCount = 0;
    size_t literalRun = 0;
    while (at < inputBytes && tokenCount < kBlockTokens) {
      if (literalRun >= kSearchEveryByteFor && (literalRun & 3) != 0) {
        tokens_[tokenCount++] = kLiteralToken | input[at];
        ++litLenCounts[input[at]];
        ++at;
        ++literalRun;
        continue;
      }
      const size_t limit = std::min(kMaxMatch, inputBytes - at);
      size_t best = 0, distance = 1;
      // One pixel back first (runs and gradients: its bytes are at hand),
      // then the last place the next four bytes were seen, then one row back,
      // each only while what the earlier ones found is short.
      if (at >= pixelDistance_) {
        best = matchLength(input + at, input + at - pixelDistance_, limit);
        distance = pixelDistance_;
      }
      if (best < kShortRepeat && limit >= kMinMatch) {
        uint32_t four;
        std::memcpy(&four, input + at, 4);
        const uint32_t slot = (four * 0x9E3779B1u) >> (32 - kHashBits);
        const uint32_t seen = recent_[slot];
        recent_[slot] = static_cast<uint32_t>(at + 1);
        if (seen && at + 1 - seen <= kMaxDistance) {
          const size_t back = at + 1 - seen;
          const size_t found = matchLength(input + at, input + at - back, limit);
          if (found > best) {
            best = found;
            distance = back;
          }
        }
      }
      if (best < kShortRepeat && rowDistance_ && at >= rowDistance_) {
        const size_t up = matchLength(input + at, input + at - rowDistance_, limit);
        if (up > best) {
          best = up;
          distance = rowDistance_;
        }
      }
      // A literal or the repeat, chosen without a branch: which it is changes too often to guess.
      const bool repeat = best >= kMinMatch;
      const uint32_t lengthCode = kLengthCodes.symbol[best];
      const uint32_t distanceSymbol = static_cast<uint32_t>(distanceCode(distance));
      const uint32_t repeatToken = (257 + lengthCode) | static_cast<uint32_t>(best - kLengthBase[lengthCode]) << 9 |
                                   distanceSymbol << 14 | static_cast<uint32_t>(distance - kDistanceBase[distanceSymbol]) << 19;
      tokens_[tokenCount++] = repeat ? repeatToken : kLiteralToken | input[at];
      ++litLenCounts[repeat ? 257 + lengthCode : input[at]];
      ++distanceCounts[repeat ? distanceSymbol : kNoDistance];
      at += repeat ? best : 1;
      literalRun = repeat ? 0 : literalRun + 1;
    }
    const bool last = at >= inputBytes;
    litLenCounts[kEndOfBlock] = 1;

    BlockCodes block{};
    huffmanLengths(litLenCounts, kLitLenSymbols, 15, block.litLenLengths);
    huffmanLengths(distanceCounts, kDistanceSymbols, 15, block.distanceLengths);
    canonicalCodes(block.litLenLengths, kLitLenSymbols, block.litLenCodes);
    canonicalCodes(block.distanceLengths, kDistanceSymbols, block.distanceCodes);
    block.litLenCount = kLitLenSymbols;
    while (block.litLenCount > 257 && block.litLenLengths[block.litLenCount - 1] == 0) --block.litLenCount;
    block.distanceCount = kDistanceSymbols;
    while (block.distanceCount > 1 && block.distanceLengths[block.distanceCount - 1] == 0) --block.distanceCount;
    uint32_t codeLengthCounts[kCodeLengthSymbols] = {};
    runLengthCode(block, codeLengthCounts);
    huffmanLengths(codeLengthCounts, kCodeLengthSymbols, 7, block.codeLengthLengths);
    canonicalCodes(block.codeLengthLengths, kCodeLengthSymbols, block.codeLengthCodes);
    block.codeLengthCount = kCodeLengthSymbols;
    while (block.codeLengthCount > 4 && block.codeLengthLengths[kCodeLengthOrder[block.codeLengthCount - 1]] == 0)
      --block.codeLengthCount;

    // The block's size in bits with these codes, against the same bytes stored.
    uint64_t dynamicBits = 3 + 5 + 5 + 4 + 3 * static_cast<uint64_t>(block.codeLengthCount);
    for (int i = 0; i < block.runCount; ++i)
      dynamicBits += block.codeLengthLengths[block.runSymbols[i]] + kRunExtraBits[block.runSymbols[i]];
    for (int s = 0; s < kLitLenSymbols; ++s) {
      const uint64_t extra = s > 256 ? kLengthExtra[s - 257] : 0;
      dynamicBits += static_cast<uint64_t>(litLenCounts[s]) * (block.litLenLengths[s] + extra);
    }
    for (int s = 0; s < kDistanceSymbols; ++s)
      dynamicBits += static_cast<uint64_t>(distanceCounts[s]) * (block.distanceLengths[s] + kDistanceExtra[s]);
    const size_t blockBytes = at - blockStart;
    const uint64_t storedBits = (blockBytes / 65535 + 1) * 40 + 8 * static_cast<uint64_t>(blockBytes) + 7;
    if (storedBits < dynamicBits) {
      for (size_t done = 0; done < blockBytes || done == 0;) {
        const size_t piece = std::min<size_t>(65535, blockBytes - done);
        const bool final = last && done + piece == blockBytes;
        writer.put(final ? 1u : 0u, 3);  // stored block: type 0
        writer.flushToByte();
        const uint8_t lengths[4] = {static_cast<uint8_t>(piece), static_cast<uint8_t>(piece >> 8),
                                    static_cast<uint8_t>(~piece), static_cast<uint8_t>(~piece >> 8)};
        writer.putBytes(lengths, 4);
        writer.putBytes(input + blockStart + done, piece);
        done += piece;
        if (piece == 0) break;
      }
      continue;
    }

    writer.put(last ? 1u : 0u, 1);
    writer.put(2, 2);  // dynamic Huffman codes
    writer.put(static_cast<uint32_t>(block.litLenCount - 257), 5);
    writer.put(static_cast<uint32_t>(block.distanceCount - 1), 5);
    writer.put(static_cast<uint32_t>(block.codeLengthCount - 4), 4);
    for (int i = 0; i < block.codeLengthCount; ++i) writer.put(block.codeLengthLengths[kCodeLengthOrder[i]], 3);
    for (int i = 0; i < block.runCount; ++i) {
      const uint8_t symbol = block.runSymbols[i];
      writer.put(block.codeLengthCodes[symbol], block.codeLengthLengths[symbol]);
      if (kRunExtraBits[symbol]) writer.put(block.runExtra[i], kRunExtraBits[symbol]);
    }
    // Each symbol's code with its extra bits' count; kNoDistance sends nothing.
    uint8_t litLenBits[kLitLenSymbols];
    for (int s = 0; s < kLitLenSymbols; ++s)
      litLenBits[s] = static_cast<uint8_t>(block.litLenLengths[s] + (s > 256 ? kLengthExtra[s - 257] : 0));
    uint16_t distanceCodes[kNoDistance + 1] = {};
    uint8_t distanceLengths[kNoDistance + 1] = {}, distanceBits[kNoDistance + 1] = {};
    for (int s = 0; s < kDistanceSymbols; ++s) {
      distanceCodes[s] = block.distanceCodes[s];
      distanceLengths[s] = block.distanceLengths[s];
      distanceBits[s] = static_cast<uint8_t>(block.distanceLengths[s] + kDistanceExtra[s]);
    }
    for (size_t t = 0; t < tokenCount; ++t) {
      const uint32_t token = tokens_[t];
      const uint32_t symbol = token & 0x1FFu, distanceSymbol = (token >> 14) & 31u;
      const uint64_t length = block.litLenCodes[symbol] | static_cast<uint64_t>((token >> 9) & 31u) << block.litLenLengths[symbol];
      const uint64_t distance = distanceCodes[distanceSymbol] | static_cast<uint64_t>(token >> 19) << distanceLengths[distanceSymbol];
      // At most 20 + 28 bits: the length and the distance go out in one put.
      writer.put(length | distance << litLenBits[symbol], litLenBits[symbol] + distanceBits[distanceSymbol]);
    }
    writer.put(block.litLenCodes[kEndOfBlock], block.litLenLengths[kEndOfBlock]);
  } while (at < inputBytes);
  writer.flushToByte();
  return writer.written();
}

size_t zlibBound(size_t inputBytes) { return 2 + RowDeflate::bound(inputBytes) + 4; }

size_t zlibCompressRows(RowDeflate& deflate, const uint8_t* input, size_t inputBytes, uint8_t* out) {
  out[0] = 0x78;  // deflate, 32 KB window
  out[1] = 0x01;  // the fastest level; 0x7801 is a multiple of 31
  const size_t deflated = deflate.compress(input, inputBytes, out + 2);
  const uint32_t adler = libdeflate_adler32(1, input, inputBytes);
  uint8_t* tail = out + 2 + deflated;
  tail[0] = static_cast<uint8_t>(adler >> 24);
  tail[1] = static_cast<uint8_t>(adler >> 16);
  tail[2] = static_cast<uint8_t>(adler >> 8);
  tail[3] = static_cast<uint8_t>(adler);
  return 2 + deflated + 4;
}
