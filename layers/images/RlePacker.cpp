/*
 * Turns rows of index and alpha bytes into tokens in one greedy pass per line, choosing each token
 * from the next four alphas and from how far the index repeats. packRleSprite sizes a work buffer,
 * packBitmapRle fills it line by line behind the offset table, and packRleLine asks a
 * bounds-checked writer for the place of each token's body. Bad sizes and output that does not fit
 * end in the same thrown error.
 */
#include "layers/images/RlePacker.h"

#include <algorithm>

#include "core/Error.h"

const char* const kRleTooDetailed = "packBitmapRle: the source image is too detailled to be RLE packed";

namespace {
void putU16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void putU32(uint8_t* at, uint32_t value) {
  putU16(at, value);
  putU16(at + 2, value >> 16);
}

// Reads up to at + 3, so callers first make sure that this lies inside the line.
bool fourEqual(const uint8_t* values, int at) {
  return values[at] == values[at + 1] && values[at] == values[at + 2] && values[at] == values[at + 3];
}

// Writes tokens into `out`, refusing any that would not fit.
class TokenWriter {
 public:
  explicit TokenWriter(std::span<uint8_t> out) : out_(out) {}
  size_t written() const { return used_; }

  uint8_t* token(int count, size_t bodyBytes) {
    // Tested before the count is written; used_ never exceeds the span's size, so the subtraction
    // cannot wrap.
    if (bodyBytes + 2 > out_.size() - used_) throw error(kRleTooDetailed);
    uint8_t* at = out_.data() + used_;
    putU16(at, static_cast<uint16_t>(static_cast<int16_t>(count)));
    used_ += 2 + bodyBytes;
    return at + 2;
  }

 private:
  std::span<uint8_t> out_;
  size_t used_ = 0;
};
}  // namespace

size_t packRleLine(std::span<uint8_t> out, const uint8_t* indices, const uint8_t* alphas, int width) {
  TokenWriter tokens(out);
  int p = 0;
  while (p < width) {
    const uint8_t alpha = alphas[p];
    if (width - p >= 4 && fourEqual(alphas, p)) {
      // Inside an alpha run: a run of one index, or a literal up to the end of
      // the alpha run or to four equal indices.
      int runEnd = p + 1;
      while (runEnd < width && alphas[runEnd] == alpha && indices[runEnd] == indices[p]) ++runEnd;
      int run = runEnd - p;
      if (run >= 4) {
        run = std::min(run, kRleMaxRun);
        uint8_t* body = tokens.token(-run, 2);
        body[0] = alpha;
        body[1] = indices[p];
        p += run;
        continue;
      }
      // With equal alphas and indices 5 5 5 7 7 7 7, the run of three is too short, so q stops at
      // 3: a literal of three, then a run of four.
      int q = p + 1;
      while (q < width && alphas[q] == alpha &&
             !(q + 3 < width && fourEqual(alphas, q) && fourEqual(indices, q)))
        ++q;
      int literal = std::min(q - p, kRleMaxLiteral);
      uint8_t* body = tokens.token(literal, 1 + static_cast<size_t>(literal));
      body[0] = alpha;
      std::copy(indices + p, indices + p + literal, body + 1);
      p += literal;
    } else {
      // Alphas vary: each pixel with its own alpha, up to four equal alphas.
      int q = p + 1;
      while (q < width && !(q + 3 < width && fourEqual(alphas, q))) ++q;
      // Fewer than four pixels left at p also come here, whatever their alphas: three give count
      // 1027 and six body bytes.
      int pairs = std::min(q - p, kRleMaxPairs);
      uint8_t* body = tokens.token(pairs + 1024, 2 * static_cast<size_t>(pairs));
      for (int i = 0; i < pairs; ++i) {
        body[2 * i] = alphas[p + i];
        body[2 * i + 1] = indices[p + i];
      }
      p += pairs;
    }
  }
  return tokens.written();
}

size_t packBitmapRle(std::span<uint8_t> work, std::span<const uint8_t> indices, std::span<const uint8_t> alphas,
                     int width, int height) {
  const uint64_t lineTable = 4 * static_cast<uint64_t>(height);
  // Allows each line the cost of a single pairs token: 2 count bytes and 2 per pixel, 22 bytes for
  // width 10.
  const uint64_t tokenLimit = 2 * static_cast<uint64_t>(height) * (static_cast<uint64_t>(width) + 1);
  const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (width < 1 || height < 1 || indices.size() < pixels || alphas.size() < pixels || work.size() < lineTable)
    throw error(kRleTooDetailed);
  uint64_t tokenBytes = 0;
  for (int y = 0; y < height; ++y) {
    // Offsets include the table: with two lines, the first packed into 10 bytes, they are 8 and
    // 18.
    putU32(work.data() + 4 * static_cast<size_t>(y), static_cast<uint32_t>(lineTable + tokenBytes));
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width);
    tokenBytes += packRleLine(work.subspan(lineTable + tokenBytes), indices.data() + row, alphas.data() + row, width);
    // The sum is held against the limit for all lines together, so a costly line passes if the
    // others make up for it.
    if (tokenBytes > tokenLimit) throw error(kRleTooDetailed);
  }
  return lineTable + tokenBytes;
}

uint64_t rleWorkBufferBytes(int width, int height) {
  // The product equals the line table plus packBitmapRle's token limit, with 1024 bytes on top: 10
  // x 2 gives 8 + 44 + 1024 = 1076.
  return 2 * (static_cast<uint64_t>(width) + 3) * static_cast<uint64_t>(height) + 1024;
}

std::vector<uint8_t> packRleSprite(std::span<const uint8_t> indices, std::span<const uint8_t> alphas, int width,
                                   int height) {
  // Must precede the sizing of the buffer, where a negative side would wrap to a huge number.
  if (width < 1 || height < 1) throw error(kRleTooDetailed);
  std::vector<uint8_t> work(rleWorkBufferBytes(width, height));
  work.resize(packBitmapRle(work, indices, alphas, width, height));
  return work;
}
