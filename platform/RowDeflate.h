#pragma once
// A deflate (RFC 1951) encoder made for filtered image rows, the PNG
// writer's compressor. It looks for repeats where a frame of flat fills,
// tunnels and scenes has them: one pixel back (runs of a colour, steady
// gradients); where that repeat is short, at the last place the next four
// bytes were seen (texture, a slanting picture); where that too is short, one
// row back (a picture that repeats the row above it). Each check is a few
// 8-byte compares, so a frame costs one pass over its bytes, and a long
// stretch of literals (noise) is searched at every fourth byte only. A block
// of up to 32768 symbols then gets its own Huffman codes, and is stored plain
// where that is smaller.
//
// The output depends on the input bytes and the two distances alone: the same
// rows always give the same stream.
#include <cstddef>
#include <cstdint>
#include <vector>

class RowDeflate {
 public:
  // `pixelBytes` and `rowBytes`: the two distances; a row distance past the
  // 32768 bytes deflate reaches is not used.
  RowDeflate(size_t pixelBytes, size_t rowBytes);

  // The most bytes compress() writes for `inputBytes` bytes of input.
  static size_t bound(size_t inputBytes);
  // Compresses `input` into `out` (bound(inputBytes) bytes) as a raw deflate
  // stream ending in a final block; returns its size.
  size_t compress(const uint8_t* input, size_t inputBytes, uint8_t* out);

 private:
  size_t pixelDistance_;
  size_t rowDistance_;  // 0: not used
  std::vector<uint32_t> tokens_;
  std::vector<uint32_t> recent_;  // by a hash of four bytes: 1 + where they were last seen, 0 for never
};

// The zlib (RFC 1950) stream of `input`: the two-byte header of a deflate
// stream with a 32 KB window at the fastest level, the deflate data, and the
// Adler-32 of the input. `out` holds zlibBound(inputBytes) bytes.
size_t zlibBound(size_t inputBytes);
size_t zlibCompressRows(RowDeflate& deflate, const uint8_t* input, size_t inputBytes, uint8_t* out);
