#include "layers/images/GifReader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "layers/images/ByteReader.h"
#include "layers/images/RefusalNotes.h"

namespace {
constexpr int kMaxCodes = 4096;

// Sets *note (when given) to `text`; returns `code`.
int refuse(std::string* note, int code, std::string text) {
  if (note) *note = std::move(text);
  return code;
}

// Reads the signature and the logical screen descriptor. Returns 0, or the
// step that failed: 1 the first 6 bytes are missing, 2 they do not start with
// "GIF", 3 the descriptor is missing; *note (when given) then says why.
int readScreen(ByteReader& in, std::span<const uint8_t>& screen, std::string* note) {
  constexpr const char* kHeader = "a GIF file's signature and screen descriptor";
  std::span<const uint8_t> start = in.take(6);
  if (start.empty()) return refuse(note, 1, shortFileNote(in.size(), 13, kHeader));
  if (start[0] != 'G' || start[1] != 'I' || start[2] != 'F')
    return refuse(note, 2, "it starts with the bytes " + hexBytes(start.first(3)) + ", not \"GIF\" as a GIF file does");
  screen = in.take(7);
  return screen.empty() ? refuse(note, 3, shortFileNote(in.size(), 13, kHeader)) : 0;
}

// Reads a colour table of `entries` red, green, blue triples; the other
// entries become 0. A table cut short keeps what could be read (and leaves
// too few bytes for an image, which then fails or ends its data early).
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

  // True once the image data are over: every index from then on is 0.
  bool dataEnded() const { return endOfData_; }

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
      // A sub-block cut short by the end of the file still gives the bytes it
      // has; the next refill then finds the end.
      const size_t declared = in_.u8();
      const size_t size = std::min(declared, in_.remaining());
      if (size == 0) {
        endOfData_ = true;
        return endCode_;
      }
      in_.read(std::span<uint8_t>(block_ + 2, size));
      bitCursor_ = bitCursor_ - validBits_ + 16;
      validBytes_ = static_cast<int>(size) + 2;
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
// Where the image's rows land in the caller's buffer: each picture row y at
// (left, top + y) of the logical screen, cut at the screen's right and bottom
// edges and at the buffer's end.
class ScreenPlacement {
 public:
  ScreenPlacement(std::span<uint8_t> indices, uint64_t screenWidth, uint64_t screenHeight, uint64_t left,
                  uint64_t top, uint64_t imageWidth, uint64_t imageHeight)
      : indices_(indices.data()),
        screenBytes_(std::min<uint64_t>(screenWidth * screenHeight, indices.size())),
        screenWidth_(screenWidth),
        left_(left),
        top_(top),
        imageWidth_(imageWidth) {
    // The picture rows from visibleRows() on fall outside the screen or the buffer.
    const uint64_t bufferRows =
        left < screenWidth && screenBytes_ > left ? (screenBytes_ - left + screenWidth - 1) / screenWidth : 0;
    const uint64_t screenRows = std::min<uint64_t>(screenHeight, bufferRows);
    visibleRows_ = screenRows > top ? std::min(screenRows - top, imageHeight) : 0;
  }

  // The uncovered part of the screen is index 0.
  void clearScreen() const {
    if (screenBytes_ > 0) std::memset(indices_, 0, screenBytes_);
  }
  uint64_t visibleRows() const { return visibleRows_; }

  // Decodes picture row y: its visible pixels into place, the rest read and dropped.
  void decodeRow(uint64_t y, GifDecoder& decoder) const {
    uint64_t visible = 0;
    uint8_t* out = nullptr;
    if (y < visibleRows_) {
      const uint64_t rowStart = (top_ + y) * screenWidth_ + left_;
      out = indices_ + rowStart;
      visible = std::min({imageWidth_, screenWidth_ - left_, screenBytes_ - rowStart});
    }
    for (uint64_t x = 0; x < visible; ++x) out[x] = decoder.readGifByte();
    for (uint64_t x = visible; x < imageWidth_; ++x) decoder.readGifByte();
  }

 private:
  uint8_t* indices_;
  uint64_t screenBytes_;
  uint64_t screenWidth_;
  uint64_t left_;
  uint64_t top_;
  uint64_t imageWidth_;
  uint64_t visibleRows_ = 0;
};

// The rows of a pass: first, first + step, ... below the image height.
struct RowPass {
  uint64_t first;
  uint64_t step;
};
constexpr RowPass kStoredOrder[] = {{0, 1}};
constexpr RowPass kInterlacedOrder[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

// Decodes the image's rows in the order the file stores them, each into its
// picture row. Stops once the data are over (the rest is index 0 already) or
// no later row can be seen. Returns false when the data ended early.
bool decodeImage(std::span<const RowPass> passes, uint64_t imageHeight, const ScreenPlacement& placement,
                 GifDecoder& decoder) {
  const uint64_t visibleRows = placement.visibleRows();
  // The last pass holding a visible row; rows after it are not needed.
  size_t lastPass = passes.size();
  for (size_t p = 0; p < passes.size(); ++p)
    if (passes[p].first < visibleRows) lastPass = p;
  if (lastPass == passes.size()) return true;
  for (size_t p = 0; p <= lastPass; ++p) {
    for (uint64_t y = passes[p].first; y < imageHeight; y += passes[p].step) {
      if (p == lastPass && y >= visibleRows) return true;
      placement.decodeRow(y, decoder);
      if (decoder.dataEnded()) return false;
    }
  }
  return true;
}
}  // namespace

int get_size(std::span<const uint8_t> bytes, int& width, int& height, uint64_t maxPixels, std::string* refusalNote) {
  ByteReader in(bytes);
  std::span<const uint8_t> screen;
  if (int failedStep = readScreen(in, screen, refusalNote)) return -10 - failedStep;
  int screenWidth = screen[0] | screen[1] << 8;
  int screenHeight = screen[2] | screen[3] << 8;
  width = screenWidth;
  height = screenHeight;
  if (static_cast<uint64_t>(screenWidth) * static_cast<uint64_t>(screenHeight) > maxPixels) return -13;
  return 0;
}

int read_gif(std::span<const uint8_t> bytes, std::span<uint8_t> indices, ColorTable& colors, bool* dataEndEarly,
             std::string* refusalNote) {
  if (dataEndEarly) *dataEndEarly = false;
  ByteReader in(bytes);
  std::span<const uint8_t> screen;
  if (int failedStep = readScreen(in, screen, refusalNote)) return -3 - failedStep;
  colors.fill(0);
  if (screen[4] & 0x80) readColorTable(in, 2 << (screen[4] & 7), colors);

  for (;;) {
    uint8_t marker = in.u8();
    if (in.failed()) return refuse(refusalNote, -7, "the file ends before any image: it holds no picture");
    if (marker == ';') return refuse(refusalNote, -7, "its trailer comes before any image: it holds no picture");
    if (marker == ',') break;
    if (marker == '!') {
      in.u8();  // the extension's label
      skipSubBlocks(in);
    }
  }

  std::span<const uint8_t> descriptor = in.take(9);
  if (descriptor.empty()) return refuse(refusalNote, -8, "its image descriptor is cut short by the end of the file");
  const uint64_t left = descriptor[0] | descriptor[1] << 8;
  const uint64_t top = descriptor[2] | descriptor[3] << 8;
  const uint64_t imageWidth = descriptor[4] | descriptor[5] << 8;
  const uint64_t imageHeight = descriptor[6] | descriptor[7] << 8;
  const bool interlaced = descriptor[8] & 0x40;
  if (descriptor[8] & 0x80) readColorTable(in, 2 << (descriptor[8] & 7), colors);

  int minCodeSize = in.u8();
  // Size 1 (two colours: clear code 2, end code 3, codes of 2 bits at first)
  // is written by some encoders and read by the common decoders.
  if (in.failed())
    return refuse(refusalNote, -9, "the file ends before its image's LZW minimum code size; sizes 1 to 11 are read");
  if (minCodeSize < 1 || minCodeSize > 11)
    return refuse(refusalNote, -9,
                  "its image's LZW minimum code size is " + std::to_string(minCodeSize) + "; sizes 1 to 11 are read");
  std::unique_ptr<GifDecoder> decoder(new (std::nothrow) GifDecoder(in, minCodeSize));
  if (!decoder) return refuse(refusalNote, -10, "the LZW decoder's tables cannot be allocated");

  const uint64_t screenWidth = screen[0] | screen[1] << 8;
  const uint64_t screenHeight = screen[2] | screen[3] << 8;
  const ScreenPlacement placement(indices, screenWidth, screenHeight, left, top, imageWidth, imageHeight);
  placement.clearScreen();
  const bool complete = interlaced ? decodeImage(kInterlacedOrder, imageHeight, placement, *decoder)
                                   : decodeImage(kStoredOrder, imageHeight, placement, *decoder);
  if (dataEndEarly) *dataEndEarly = !complete;
  return 0;
}
