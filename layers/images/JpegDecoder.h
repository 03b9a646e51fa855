#pragma once
// Decodes a JPEG file held in memory through libjpeg-turbo into 32-bit pixels
// 0x00RRGGBB (alpha byte 0), rows top to bottom: the library decodes a few
// rows at a time into the caller's buffer (or into a buffer that stays in
// cache), and each finished row gets its alpha cleared while still in cache.
//
// Use: construct (check initialized()), readHeader(bytes), size a buffer of
// width() x height() words, readPixels(buffer). Grey (1 channel) and colour
// (3 channels, YCbCr or RGB) files give their colours; 4-channel files (CMYK,
// or YCCK converted to CMYK by the library) are turned into RGB as djpeg
// shows them, the samples taken as stored inverted with or without an Adobe
// marker; any other channel count makes readPixels fail.
//
// Input is untrusted: the library's errors come back here (its error handler
// jumps back instead of ending the process) and its warnings are dropped, so a
// damaged file gives a false result or, for damaged entropy data, the picture
// as the library recovers it. width x height is checked against `maxPixels`,
// the library's large buffers are capped, and files with more than kMaxScans
// scans are refused, so no file makes it allocate or work without bound.
// The bytes given to readHeader must outlive the decoder's use of them.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "layers/images/DecodedImage.h"

class JpegDecoder {
 public:
  static constexpr int kMaxScans = 1000;

  explicit JpegDecoder(uint64_t maxPixels = kMaxImagePixels);
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  // False when the library could not set up its decompression record.
  bool initialized() const;
  // Reads the header parameters from memory; false when they cannot be read.
  bool readHeader(std::span<const uint8_t> bytes);
  int width() const;
  int height() const;
  int channels() const;
  // Decodes the whole picture into `pixels` (at least width() x height()
  // words); false when the channel count or the size is refused or the data
  // cannot be decoded.
  bool readPixels(std::span<uint32_t> pixels);
  // After readPixels: true when the data stopped before the picture was whole
  // (the file ends early, or its entropy data do), so the library made up the
  // rest.
  bool dataEndedEarly() const;
  // After readHeader or readPixels returned false: why, for the loader to
  // show ("it has 2 channels; ...", "libjpeg-turbo says: Bogus marker
  // length"); empty after a success.
  const std::string& failureNote() const;
  // Frees the library's record (the destructor does it otherwise); false when
  // freeing failed, which the loader logs and then goes on.
  bool release();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

struct JpegImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // width * height, 0x00RRGGBB
  bool dataEndEarly = false;     // see JpegDecoder::dataEndedEarly
  std::string refusalNote;       // see JpegDecoder::failureNote; empty for a size over the cap
};

enum class JpegResult { Ok, InitFailed, HeaderFailed, DataFailed };

// The whole sequence into a new pixel vector.
JpegResult readJpeg(std::span<const uint8_t> bytes, JpegImage& out, uint64_t maxPixels = kMaxImagePixels);

// The loader's message for a failed result.
std::string jpegErrorMessage(JpegResult result, const std::string& fileName);
// The log line written when the library's record cannot be freed.
extern const char* const kJpegReleaseFailedLine;
