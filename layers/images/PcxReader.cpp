#include "layers/images/PcxReader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "layers/images/ByteReader.h"
#include "layers/images/RefusalNotes.h"

namespace {
constexpr size_t kHeaderBytes = 128;

// Why the header's first fields refuse the file; empty when they are read.
std::string headerNote(uint8_t manufacturer, uint8_t version, uint8_t encoding, uint8_t bits, uint64_t planes) {
  if (manufacturer != 10)
    return "its first byte is " + std::to_string(manufacturer) + ", not 10 as a PCX file's is";
  if (version != 5) return "its version is " + std::to_string(version) + "; version 5 is read";
  if (encoding == 0) return "it is not run-length encoded (encoding 0); encoding 1, run-length, is read";
  if (bits == 8 && (planes == 1 || planes == 3)) return "";
  return std::to_string(bits) + (bits == 1 ? " bit" : " bits") + " per pixel in " +
         (planes == 1 ? std::string("one plane") : std::to_string(planes) + " planes") +
         "; 8 bits in one plane and 8 bits in three planes are read";
}

// The run-length data as a stream of lines; a run that reaches past the end
// of one line carries on into the next. The position is kept in locals
// while a line fills (the line's byte stores could otherwise alias it).
class PcxStream {
 public:
  PcxStream(std::span<const uint8_t> bytes, size_t start) : bytes_(bytes), pos_(std::min(start, bytes.size())) {}

  // Where the data not yet taken start.
  size_t position() const { return pos_; }

  // Fills `size` bytes of `line`; returns how many it filled, fewer than
  // `size` when the data end first (a run byte with no value after it ends
  // them too).
  uint64_t fill(uint8_t* line, uint64_t size) {
    const uint8_t* const data = bytes_.data();
    const size_t end = bytes_.size();
    size_t pos = pos_;
    uint64_t at = 0;
    while (at < size) {
      if (runLeft_ > 0) {
        const uint64_t step = std::min(runLeft_, size - at);
        // Most runs of a photograph are one byte long (a value of 0xC0 or
        // more must be written as a run): those go without a call.
        if (step <= 8) {
          for (uint64_t i = 0; i < step; ++i) line[at + i] = runValue_;
        } else {
          std::memset(line + at, runValue_, step);
        }
        at += step;
        runLeft_ -= step;
        continue;
      }
      if (pos >= end) break;
      const uint8_t b = data[pos++];
      if (b < 0xC0) {
        line[at++] = b;
        continue;
      }
      if (pos >= end) break;
      runValue_ = data[pos++];
      runLeft_ = b & 0x3F;
    }
    pos_ = pos;
    return at;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_;
  uint64_t runLeft_ = 0;
  uint8_t runValue_ = 0;
};

// Decodes every row into `line` (lineBytes long) and hands it to storeRow(y,
// line); a row the data do not reach in full is stored with the rest 0, and
// decoding stops there. Returns false when the data ended early.
template <class StoreRow>
bool decodeRows(PcxStream& stream, uint64_t height, std::vector<uint8_t>& line, StoreRow storeRow) {
  for (uint64_t y = 0; y < height; ++y) {
    const uint64_t filled = stream.fill(line.data(), line.size());
    std::fill(line.begin() + static_cast<std::ptrdiff_t>(filled), line.end(), 0);
    storeRow(y, line.data());
    if (filled < line.size()) return false;
  }
  return true;
}
}  // namespace

int readPcx(std::span<const uint8_t> bytes, PcxImage& out, uint64_t maxPixels, int64_t maxSide) {
  if (bytes.size() < kHeaderBytes) {
    out.refusalNote = shortFileNote(bytes.size(), kHeaderBytes, "a PCX header");
    return -1;
  }
  ByteReader header(bytes.first(kHeaderBytes));
  uint8_t manufacturer = header.u8();
  uint8_t version = header.u8();
  uint8_t encoding = header.u8();
  uint8_t bitsPerPixel = header.u8();
  int64_t xmin = header.s16le(), ymin = header.s16le();
  int64_t xmax = header.s16le(), ymax = header.s16le();
  header.seek(65);
  const uint64_t planesField = header.u8();
  const uint64_t bytesPerLine = header.u16le();
  const uint64_t planes = std::max<uint64_t>(planesField, 1);
  out.refusalNote = headerNote(manufacturer, version, encoding, bitsPerPixel, planes);
  if (!out.refusalNote.empty()) return -1;
  int64_t width = xmax - xmin + 1, height = ymax - ymin + 1;
  out.width = static_cast<int32_t>(width);  // within +-65536: the refusal below may name them
  out.height = static_cast<int32_t>(height);
  if (!imageSizeAllowed(width, height, maxPixels, maxSide)) return -1;
  const uint64_t pixelWidth = static_cast<uint64_t>(width);
  // Three planes are red, green and blue lines; each must hold the width.
  if (planes == 3 && bytesPerLine < pixelWidth) {
    out.refusalNote = "its three planes have lines of " + std::to_string(bytesPerLine) +
                      " bytes, fewer than its width of " + std::to_string(pixelWidth) + " pixels";
    return -1;
  }
  std::vector<uint8_t> line(std::max(bytesPerLine * planesField, pixelWidth));

  const size_t pixelCount = static_cast<size_t>(width * height);
  out.planes = static_cast<int32_t>(planes);
  out.pixels.clear();
  out.colours.clear();
  out.palette.fill(0);

  PcxStream stream(bytes, kHeaderBytes);
  if (planes == 3) {
    out.colours.assign(pixelCount, 0);
    out.dataEndEarly = !decodeRows(stream, static_cast<uint64_t>(height), line, [&](uint64_t y, const uint8_t* row) {
      uint32_t* dst = out.colours.data() + y * pixelWidth;
      const uint8_t *red = row, *green = row + bytesPerLine, *blue = row + 2 * bytesPerLine;
      for (uint64_t x = 0; x < pixelWidth; ++x) dst[x] = packRgb(red[x], green[x], blue[x]);
    });
    return 0;
  }

  out.pixels.assign(pixelCount, 0);
  out.dataEndEarly = !decodeRows(stream, static_cast<uint64_t>(height), line, [&](uint64_t y, const uint8_t* row) {
    std::memcpy(out.pixels.data() + y * pixelWidth, row, pixelWidth);
  });
  ByteReader data(bytes);
  data.seek(stream.position());
  data.skip(1);
  for (uint32_t& colour : out.palette) {
    if (data.remaining() < 3) {
      out.dataEndEarly = true;
      break;
    }
    uint32_t red = data.u8(), green = data.u8(), blue = data.u8();
    colour = packRgb(red, green, blue);
  }
  return 0;
}
