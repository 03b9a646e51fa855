#pragma once
// Encodes 0x00RRGGBB frames as 8-bit RGB PNG files in memory, fast: each row
// takes the filter of the three cheap ones (sub: each byte less the same
// channel of the pixel to its left; up: less the pixel above; none) whose
// bytes lie nearest 0, and the rows go through RowDeflate as one zlib stream
// in one IDAT chunk. The bytes depend on the pixels alone (never on the thread,
// the time or earlier frames), so a frame always gives the same file.
//
// One encoder serves one thread. Its buffers are sized by the first frame of
// a size and reused: a frame of the same size allocates nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/RowDeflate.h"

class PngEncoder {
 public:
  PngEncoder() = default;
  PngEncoder(const PngEncoder&) = delete;
  PngEncoder& operator=(const PngEncoder&) = delete;

  // Sizes the buffers for frames of this size (encode does it when needed).
  void reserve(int width, int height);
  // The whole PNG file of the frame (width * height words, rows one after
  // another), valid until the next call; empty for a size of 0 or one past
  // 16384 pixels a side.
  std::span<const uint8_t> encode(const uint32_t* pixels, int width, int height);

 private:
  int width_ = 0;
  std::optional<RowDeflate> deflate_;
  std::vector<uint8_t> filtered_;  // each row's filter byte, then its sub-filtered RGB bytes
  std::vector<uint8_t> file_;
};

// The filtered PNG row of `width` 0x00RRGGBB pixels (`above`: the row above,
// null for the first): its filter byte, then 3 * width bytes.
void filterRow(const uint32_t* pixels, const uint32_t* above, int width, uint8_t* out);
