#include "layers/images/GifReader.h"

#include <cstring>
#include <memory>
#include <new>

#include "layers/images/ByteReader.h"

namespace {
constexpr int kMaxCodes = 4096;

// Reads the signature and the logical screen descriptor. Returns 0, or the
// step that failed: 1 the first 6 bytes are missing, 2 they do not start with
// "GIF", 3 the descriptor is missing.
int readScreen(ByteReader& in, std::span<const uint8_t>& screen) {
  std::span<const uint8_t> start = in.take(6);
  if (start.empty()) return 1;
  if (start[0] != 'G' || start[1] != 'I' || start[2] != 'F') return 2;
  screen = in.take(7);
  return screen.empty() ? 3 : 0;
}

// Reads a colour table of `entries` red, green, blue triples; the other
// entries become 0. A table cut short keeps what could be read.
void readColorTable(ByteReader& in, int entries, ColorTable& colors) {
  colors.fill(0);
  for (int i = 0; i < entries && in.remaining() >= 3; ++i) {
    uint32_t red = in.u8(), green = in.u8(), blue = in.u8();
    colors[i] = packRgb(red, green, blue);
  }
}

void skipSubBlocks(ByteReader& in) {
  while (!in.atEnd()) {
    uint8_t size = in.u8();
    if (size == 0) return;
    in.skip(size);
  }
}

// The LZW decoder over the image's data sub-blocks.
class GifDecoder {
 public:
  GifDecoder(ByteReader& in, int minCodeSize)
      : in_(in),
        minCodeSize_(minCodeSize),
        clearCode_(1 << minCodeSize),
        endCode_(clearCode_ + 1),
        codeSize_(minCodeSize + 1),
        sizeLimit_(2 * clearCode_),
        nextCode_(clearCode_ + 2) {}

  // The next colour index of the picture.
  uint8_t readGifByte() {
    if (fresh_) {
      fresh_ = false;
      return restart();
    }
    if (stackTop_ > 0) return stack_[--stackTop_];
    int code = readGifCode();
    if (code == clearCode_) return restart();
    if (code == endCode_) {
      if (!endOfData_) {
        skipSubBlocks(in_);
        endOfData_ = true;
      }
      return 0;
    }
    int incoming = code;
    if (code >= nextCode_) {
      // KwKwK: the string of the previous code plus its own first index. A code
      // beyond the next free one names nothing; it is kept as 0 so that no
      // later entry points at it.
      if (code > nextCode_) incoming = 0;
      push(firstIndex_);
      code = previousCode_;
    }
    while (code >= clearCode_) {
      push(suffix_[code]);
      code = prefix_[code];
    }
    firstIndex_ = static_cast<uint8_t>(code);
    if (nextCode_ < kMaxCodes) {
      prefix_[nextCode_] = static_cast<uint16_t>(previousCode_);
      suffix_[nextCode_] = firstIndex_;
      ++nextCode_;
      if (nextCode_ >= sizeLimit_ && codeSize_ < 12) {
        ++codeSize_;
        sizeLimit_ *= 2;
      }
    }
    previousCode_ = incoming;
    return firstIndex_;
  }

 private:
  // The next code of the image data; the end code once the data are over.
  int readGifCode() {
    while (bitCursor_ + codeSize_ > validBits_) {
      if (endOfData_) return endCode_;
      block_[0] = block_[validBytes_ - 2];
      block_[1] = block_[validBytes_ - 1];
      uint8_t size = in_.u8();
      if (size == 0 || !in_.read(std::span<uint8_t>(block_ + 2, size))) {
        endOfData_ = true;
        return endCode_;
      }
      bitCursor_ = bitCursor_ - validBits_ + 16;
      validBytes_ = size + 2;
      validBits_ = 8 * validBytes_;
    }
    // The block keeps two zero bytes past its largest fill, so this 3-byte
    // fetch stays inside it even for a code ending on the last valid byte.
    const uint8_t* at = block_ + bitCursor_ / 8;
    uint32_t bits = at[0] | at[1] << 8 | at[2] << 16;
    int code = static_cast<int>(bits >> (bitCursor_ % 8)) & ((1 << codeSize_) - 1);
    bitCursor_ += codeSize_;
    return code;
  }

  // After a clear code (and at the start): fresh table, then the first code.
  uint8_t restart() {
    codeSize_ = minCodeSize_ + 1;
    sizeLimit_ = 2 * clearCode_;
    nextCode_ = clearCode_ + 2;
    stackTop_ = 0;
    int code;
    do code = readGifCode();
    while (code == clearCode_);
    if (code > clearCode_) code = 0;
    previousCode_ = code;
    firstIndex_ = static_cast<uint8_t>(code);
    return firstIndex_;
  }

  void push(uint8_t index) {
    if (stackTop_ < kMaxCodes) stack_[stackTop_++] = index;
  }

  ByteReader& in_;
  const int minCodeSize_;
  const int clearCode_;
  const int endCode_;
  int codeSize_;
  int sizeLimit_;
  int nextCode_;
  bool fresh_ = true;
  bool endOfData_ = false;
  int previousCode_ = 0;
  uint8_t firstIndex_ = 0;

  uint8_t block_[2 + 255 + 2] = {};  // carried bytes, one sub-block, fetch padding
  int validBytes_ = 2;
  int validBits_ = 0;
  int bitCursor_ = 0;

  uint16_t prefix_[kMaxCodes] = {};
  uint8_t suffix_[kMaxCodes] = {};
  uint8_t stack_[kMaxCodes] = {};
  int stackTop_ = 0;
};
}  // namespace

int get_size(std::span<const uint8_t> bytes, int& width, int& height, uint64_t maxPixels) {
  ByteReader in(bytes);
  std::span<const uint8_t> screen;
  if (int failedStep = readScreen(in, screen)) return -10 - failedStep;
  int screenWidth = screen[0] | screen[1] << 8;
  int screenHeight = screen[2] | screen[3] << 8;
  if (static_cast<uint64_t>(screenWidth) * static_cast<uint64_t>(screenHeight) > maxPixels) return -13;
  width = screenWidth;
  height = screenHeight;
  return 0;
}

int read_gif(std::span<const uint8_t> bytes, std::span<uint8_t> indices, ColorTable& colors) {
  ByteReader in(bytes);
  std::span<const uint8_t> screen;
  if (int failedStep = readScreen(in, screen)) return -3 - failedStep;
  colors.fill(0);
  if (screen[4] & 0x80) readColorTable(in, 2 << (screen[4] & 7), colors);

  for (;;) {
    uint8_t marker = in.u8();
    if (in.failed() || marker == ';') return -7;
    if (marker == ',') break;
    if (marker == '!') {
      in.u8();  // the extension's label
      skipSubBlocks(in);
    }
  }

  std::span<const uint8_t> descriptor = in.take(9);
  if (descriptor.empty()) return -8;
  uint64_t imageWidth = descriptor[4] | descriptor[5] << 8;
  uint64_t imageHeight = descriptor[6] | descriptor[7] << 8;
  if (descriptor[8] & 0x80) readColorTable(in, 2 << (descriptor[8] & 7), colors);

  int minCodeSize = in.u8();
  if (in.failed() || minCodeSize < 2 || minCodeSize > 11) return -9;
  std::unique_ptr<GifDecoder> decoder(new (std::nothrow) GifDecoder(in, minCodeSize));
  if (!decoder) return -10;

  uint64_t count = std::min<uint64_t>(imageWidth * imageHeight, indices.size());
  for (uint64_t i = 0; i < count; ++i) indices[i] = decoder->readGifByte();
  return 0;
}
