#include "layers/images/PcxReader.h"

#include <algorithm>
#include <cstring>

#include "layers/images/ByteReader.h"

namespace {
constexpr size_t kHeaderBytes = 128;

// The run-length data as a stream of lines; a run that reaches past the end
// of one line carries on into the next.
class PcxStream {
 public:
  explicit PcxStream(ByteReader& data) : data_(data) {}

  // Fills `size` bytes of `line`; returns how many it filled, fewer than
  // `size` when the data end first (a run byte with no value after it ends
  // them too).
  uint64_t fill(uint8_t* line, uint64_t size) {
    uint64_t at = 0;
    while (at < size) {
      if (runLeft_ > 0) {
        const uint64_t step = std::min(runLeft_, size - at);
        std::memset(line + at, runValue_, step);
        at += step;
        runLeft_ -= step;
        continue;
      }
      if (data_.atEnd()) break;
      const uint8_t b = data_.u8();
      if (b < 0xC0) {
        line[at++] = b;
        continue;
      }
      if (data_.atEnd()) break;
      runValue_ = data_.u8();
      runLeft_ = b & 0x3F;
    }
    return at;
  }

 private:
  ByteReader& data_;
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
  if (bytes.size() < kHeaderBytes) return -1;
  ByteReader header(bytes.first(kHeaderBytes));
  uint8_t manufacturer = header.u8();
  uint8_t version = header.u8();
  uint8_t encoding = header.u8();
  uint8_t bitsPerPixel = header.u8();
  if (manufacturer != 10 || version != 5 || encoding == 0 || bitsPerPixel != 8) return -1;
  int64_t xmin = header.s16le(), ymin = header.s16le();
  int64_t xmax = header.s16le(), ymax = header.s16le();
  int64_t width = xmax - xmin + 1, height = ymax - ymin + 1;
  out.width = static_cast<int32_t>(width);  // within +-65536: the refusal below may name them
  out.height = static_cast<int32_t>(height);
  if (!imageSizeAllowed(width, height, maxPixels, maxSide)) return -1;
  header.seek(65);
  const uint64_t planesField = header.u8();
  const uint64_t bytesPerLine = header.u16le();
  const uint64_t pixelWidth = static_cast<uint64_t>(width);
  const uint64_t planes = std::max<uint64_t>(planesField, 1);
  // Three planes are red, green and blue lines; each must hold the width.
  if (planes != 1 && (planes != 3 || bytesPerLine < pixelWidth)) return -1;
  std::vector<uint8_t> line(std::max(bytesPerLine * planesField, pixelWidth));

  const size_t pixelCount = static_cast<size_t>(width * height);
  out.planes = static_cast<int32_t>(planes);
  out.pixels.clear();
  out.colours.clear();
  out.palette.fill(0);

  ByteReader data(bytes);
  data.seek(kHeaderBytes);
  PcxStream stream(data);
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
