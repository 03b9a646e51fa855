#include "layers/images/PcxReader.h"

#include <algorithm>
#include <cstring>

#include "layers/images/ByteReader.h"

namespace {
constexpr size_t kHeaderBytes = 128;

// Writes the decoded stream into the picture: rows of lineBytes stream bytes of
// which the first `width` are kept.
class PcxRows {
 public:
  PcxRows(uint8_t* pixels, uint64_t width, uint64_t height, uint64_t lineBytes)
      : pixels_(pixels), width_(width), lineBytes_(lineBytes), rowsLeft_(height) {}

  bool full() const { return rowsLeft_ == 0; }

  void put(uint8_t value, uint64_t count) {
    while (count > 0 && rowsLeft_ > 0) {
      uint64_t step = std::min(count, lineBytes_ - column_);
      if (column_ < width_) std::memset(pixels_ + column_, value, std::min(step, width_ - column_));
      column_ += step;
      count -= step;
      if (column_ == lineBytes_) {
        column_ = 0;
        pixels_ += width_;
        --rowsLeft_;
      }
    }
  }

 private:
  uint8_t* pixels_;
  uint64_t width_;
  uint64_t lineBytes_;
  uint64_t rowsLeft_;
  uint64_t column_ = 0;
};
}  // namespace

int readPcx(std::span<const uint8_t> bytes, PcxImage& out, uint64_t maxPixels) {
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
  if (!imageSizeAllowed(width, height, maxPixels)) return -1;
  header.seek(65);
  uint64_t planes = header.u8();
  uint64_t bytesPerLine = header.u16le();
  uint64_t lineBytes = std::max<uint64_t>(bytesPerLine * planes, static_cast<uint64_t>(width));

  out.width = static_cast<int32_t>(width);
  out.height = static_cast<int32_t>(height);
  out.pixels.assign(static_cast<size_t>(width * height), 0);
  out.palette.fill(0);

  ByteReader data(bytes);
  data.seek(kHeaderBytes);
  PcxRows rows(out.pixels.data(), static_cast<uint64_t>(width), static_cast<uint64_t>(height), lineBytes);
  while (!rows.full() && !data.atEnd()) {
    uint8_t b = data.u8();
    if (b >= 0xC0) {
      if (data.atEnd()) break;  // a run byte with no value: the data end here
      rows.put(data.u8(), b & 0x3F);
    } else {
      rows.put(b, 1);
    }
  }

  data.skip(1);
  for (uint32_t& colour : out.palette) {
    if (data.remaining() < 3) break;
    uint32_t red = data.u8(), green = data.u8(), blue = data.u8();
    colour = packRgb(red, green, blue);
  }
  return 0;
}
