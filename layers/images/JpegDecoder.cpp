#include "layers/images/JpegDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <string>
#include <utility>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <jerror.h>
#include <jpeglib.h>

#include "layers/images/RefusalNotes.h"
#include "layers/pixels/PixelPath.h"

const char* const kJpegReleaseFailedLine = "Cannot free libjpeg-turbo library";

namespace {
struct JumpingErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  bool dataEndEarly;  // the library ran out of data and made up the rest
  bool tooManyScans;  // the error was limitScans' refusal
  char message[JMSG_LENGTH_MAX];  // the library's text of the error
};

[[noreturn]] void jumpBack(j_common_ptr info) {
  auto* errors = reinterpret_cast<JumpingErrorManager*>(info->err);
  errors->base.format_message(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Why the library refused the file, from its error: a file that is empty or
// no JPEG in this reader's words, the others in the library's.
std::string libraryErrorNote(const JumpingErrorManager& errors) {
  if (errors.tooManyScans)
    return "it has more than " + std::to_string(JpegDecoder::kMaxScans) + " scans; at most " +
           std::to_string(JpegDecoder::kMaxScans) + " are read";
  if (errors.base.msg_code == JERR_INPUT_EMPTY) return "the file is empty";
  if (errors.base.msg_code == JERR_NO_SOI) {
    const uint8_t start[] = {static_cast<uint8_t>(errors.base.msg_parm.i[0]),
                             static_cast<uint8_t>(errors.base.msg_parm.i[1])};
    return "it starts with the bytes " + hexBytes(start) + ", not the JPEG start marker 0xFF 0xD8";
  }
  return std::string("libjpeg-turbo says: ") + errors.message;
}

void dropMessage(j_common_ptr) {}

// Warnings are not shown; the two that mean the data stop before the picture
// is whole (the file ends, or the entropy data end at a marker) are noted.
void noteWarning(j_common_ptr info, int level) {
  if (level >= 0) return;
  auto* errors = reinterpret_cast<JumpingErrorManager*>(info->err);
  if (errors->base.msg_code == JWRN_JPEG_EOF || errors->base.msg_code == JWRN_HIT_MARKER) errors->dataEndEarly = true;
  ++errors->base.num_warnings;
}

void limitScans(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > JpegDecoder::kMaxScans) {
    reinterpret_cast<JumpingErrorManager*>(info->err)->tooManyScans = true;
    info->err->msg_code = JERR_NOT_COMPILED;
    info->err->error_exit(info);
  }
}

// Each 4-byte C, M, Y, K sample of `row` becomes the pixel 0x00RRGGBB of `out`,
// red = C x K / 255 rounded and so on, as libjpeg-turbo's own tools show
// CMYK: the samples are taken as stored inverted (as Photoshop and
// ImageMagick write them), whether or not the file has an Adobe marker.
void cmykRowToRgb(uint32_t* out, const uint32_t* row, size_t width) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(row);
  for (size_t x = 0; x < width; ++x, bytes += 4) {
    const uint32_t c = bytes[0], m = bytes[1], y = bytes[2], k = bytes[3];
    out[x] = packRgb((c * k + 127) / 255, (m * k + 127) / 255, (y * k + 127) / 255);
  }
}

// The library fills the fourth byte of BGRX pixels with 0xFF; pictures keep
// alpha 0. The library writes each row into the picture, or where it would
// stream it past the cache into a small buffer that stays in cache, and
// right after, while the row is in cache, the row is stored into the picture
// with its alpha bytes cleared. The plain loop is the reference; the SIMD ones store
// whole aligned vectors into the picture (a vector across two cache lines
// costs a second store), the few pixels before the first boundary and after
// the last one going as in the plain loop. From the buffer, those vectors
// are streaming stores, as the library's own converters make into aligned
// rows: the picture's lines are written whole and never read first.
void storeRowPlain(uint32_t* out, const uint32_t* row, size_t width) {
  for (size_t x = 0; x < width; ++x) out[x] = row[x] & 0x00FFFFFF;
}

// The pixels of `out` before its first `bytes`-byte boundary (all of them when the row ends first).
inline size_t pixelsBeforeBoundary(const uint32_t* out, size_t width, size_t bytes) {
  const size_t misplaced = (bytes - reinterpret_cast<uintptr_t>(out) % bytes) % bytes;
  return std::min(width, misplaced / 4);
}

// Stream: whether the aligned vectors are streaming stores (a row from the
// buffer) or ordinary ones (a row cleared in place, whose lines are in cache).
#if defined(__SSE2__)
template <bool Stream>
void storeRowSse2(uint32_t* out, const uint32_t* row, size_t width) {
  size_t x = pixelsBeforeBoundary(out, width, 16);
  storeRowPlain(out, row, x);
  const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF);
  for (; x + 4 <= width; x += 4) {
    const __m128i pixels = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), colourBytes);
    auto* at = reinterpret_cast<__m128i*>(out + x);
    Stream ? _mm_stream_si128(at, pixels) : _mm_store_si128(at, pixels);
  }
  storeRowPlain(out + x, row + x, width - x);
}
#endif

#if defined(__x86_64__)
template <bool Stream>
__attribute__((target("avx2"))) void storeRowAvx2(uint32_t* out, const uint32_t* row, size_t width) {
  size_t x = pixelsBeforeBoundary(out, width, 32);
  storeRowPlain(out, row, x);
  const __m256i colourBytes = _mm256_set1_epi32(0x00FFFFFF);
  for (; x + 8 <= width; x += 8) {
    const __m256i pixels =
        _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x)), colourBytes);
    auto* at = reinterpret_cast<__m256i*>(out + x);
    Stream ? _mm256_stream_si256(at, pixels) : _mm256_store_si256(at, pixels);
  }
  storeRowPlain(out + x, row + x, width - x);
}

template <bool Stream>
__attribute__((target(DEMOPLAYER_AVX512_TARGET))) void storeRowAvx512(uint32_t* out, const uint32_t* row,
                                                                      size_t width) {
  size_t x = pixelsBeforeBoundary(out, width, 64);
  storeRowPlain(out, row, x);
  const __m512i colourBytes = _mm512_set1_epi32(0x00FFFFFF);
  for (; x + 16 <= width; x += 16) {
    const __m512i pixels = _mm512_and_si512(_mm512_loadu_si512(row + x), colourBytes);
    auto* at = reinterpret_cast<__m512i*>(out + x);
    Stream ? _mm512_stream_si512(at, pixels) : _mm512_store_si512(at, pixels);
  }
  storeRowPlain(out + x, row + x, width - x);
}
#endif

using StoreRow = void (*)(uint32_t* out, const uint32_t* row, size_t width);

// The row store of the pixel path, asked once per picture.
template <bool Stream>
StoreRow pickStoreRow() {
#if defined(__x86_64__)
  if (avx512PixelPath()) return storeRowAvx512<Stream>;
  if (avx2PixelPath()) return storeRowAvx2<Stream>;
#endif
#if defined(__SSE2__)
  if (!referencePixelPath()) return storeRowSse2<Stream>;
#endif
  return storeRowPlain;
}

// The library's converters store rows that start on a 32-byte boundary with
// streaming stores, which bypass the cache: the row store would then read
// them back from memory. So the rows handed to the library start 16 bytes
// past a boundary, each one `pitch` words after the one before, a whole
// number of 32-byte steps.
constexpr size_t kRowPlacementBytes = 16;
inline size_t rowPitch(size_t width) { return (width + 7) / 8 * 8; }
inline uint32_t* firstPlacedRow(std::vector<uint32_t>& rows) {
  const size_t skip = (kRowPlacementBytes + 32 - reinterpret_cast<uintptr_t>(rows.data()) % 32) % 32;
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(rows.data()) + skip);
}
}  // namespace

struct JpegDecoder::State {
  // At most this many rows are asked of the library at once.
  static constexpr JDIMENSION kRowGroup = 4;
  jpeg_decompress_struct info{};
  std::vector<uint32_t> rows;  // the library's rows, before they go to the picture
  JumpingErrorManager errors{};
  jpeg_progress_mgr progress{};
  uint64_t maxPixels = 0;
  bool created = false;
  bool headerRead = false;
  std::string failureNote;  // why the last readHeader or readPixels failed

  // Notes `note` as the failure; returns false.
  bool fail(std::string note) {
    failureNote = std::move(note);
    return false;
  }
};

JpegDecoder::JpegDecoder(uint64_t maxPixels) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.maxPixels = maxPixels;
  s.info.err = jpeg_std_error(&s.errors.base);
  s.errors.base.error_exit = jumpBack;
  s.errors.base.output_message = dropMessage;
  s.errors.base.emit_message = noteWarning;
  if (setjmp(s.errors.jump)) return;
  jpeg_create_decompress(&s.info);
  s.created = true;
  // Bounds the coefficient buffers of progressive files; eight bytes per
  // pixel cover every sampling of a picture within the pixel cap.
  s.info.mem->max_memory_to_use = static_cast<long>(maxPixels * 8 + (16 << 20));
  s.progress.progress_monitor = limitScans;
}

JpegDecoder::~JpegDecoder() { release(); }

bool JpegDecoder::initialized() const { return state_->created; }

bool JpegDecoder::readHeader(std::span<const uint8_t> bytes) {
  State& s = *state_;
  if (!s.created) return s.fail("libjpeg-turbo could not be set up");
  s.headerRead = false;
  s.errors.dataEndEarly = false;
  s.errors.tooManyScans = false;
  s.failureNote.clear();
  if (setjmp(s.errors.jump)) {
    jpeg_abort_decompress(&s.info);
    return s.fail((s.errors.dataEndEarly ? "the file ends before its header does; " : "") +
                  libraryErrorNote(s.errors));
  }
  jpeg_mem_src(&s.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&s.info, TRUE) != JPEG_HEADER_OK) {
    jpeg_abort_decompress(&s.info);
    return s.fail("it holds tables only, no picture");
  }
  // Only files of several scans can be made to loop over the picture.
  s.info.progress = jpeg_has_multiple_scans(&s.info) ? &s.progress : nullptr;
  s.headerRead = true;
  return true;
}

int JpegDecoder::width() const { return state_->headerRead ? static_cast<int>(state_->info.image_width) : 0; }
int JpegDecoder::height() const { return state_->headerRead ? static_cast<int>(state_->info.image_height) : 0; }
bool JpegDecoder::dataEndedEarly() const { return state_->errors.dataEndEarly; }
const std::string& JpegDecoder::failureNote() const { return state_->failureNote; }
int JpegDecoder::channels() const { return state_->headerRead ? state_->info.num_components : 0; }

bool JpegDecoder::readPixels(std::span<uint32_t> pixels) {
  State& s = *state_;
  if (!s.headerRead) return s.fail("its header was not read");
  s.headerRead = false;  // one decode per header
  const int channels = s.info.num_components;
  const size_t width = s.info.image_width;
  const uint64_t height = s.info.image_height;
  if (channels != 1 && channels != 3 && channels != 4) {
    jpeg_abort_decompress(&s.info);
    return s.fail("it has " + std::to_string(channels) + (channels == 1 ? " channel" : " channels") +
                  "; grey files of 1 channel, colour ones of 3 and CMYK ones of 4 are read");
  }
  if (!imageSizeAllowed(width, height, s.maxPixels) || pixels.size() < width * height) {
    jpeg_abort_decompress(&s.info);
    return s.fail("the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels; a picture may have at most " + std::to_string(s.maxPixels) + " pixels");
  }
  const bool cmyk = channels == 4;
  const StoreRow storeFromBuffer = pickStoreRow<true>(), storeInPlace = pickStoreRow<false>();
  if (setjmp(s.errors.jump)) {
    jpeg_abort_decompress(&s.info);
    return s.fail(libraryErrorNote(s.errors));
  }
  s.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  jpeg_start_decompress(&s.info);
  // The rows the library produces at once (a row group of its upsampling
  // when that is more than it recommends), written into the buffer.
  const JDIMENSION group = std::clamp<JDIMENSION>(
      static_cast<JDIMENSION>(std::max(s.info.rec_outbuf_height, s.info.max_v_samp_factor)), 1, State::kRowGroup);
  const size_t pitch = rowPitch(width);
  s.rows.resize(static_cast<size_t>(group) * pitch + 8);
  uint32_t* const placed = firstPlacedRow(s.rows);
  while (s.info.output_scanline < s.info.output_height) {
    JSAMPROW rows[State::kRowGroup];
    const JDIMENSION first = s.info.output_scanline;
    const JDIMENSION count = std::min<JDIMENSION>(group, s.info.output_height - first);
    // A colour row of the picture off a 32-byte boundary takes the library's
    // stores itself (ordinary ones, so the row stays in cache) and has its
    // alpha bytes cleared in place just after; the others go through the buffer.
    bool inPlace[State::kRowGroup];
    for (JDIMENSION i = 0; i < count; ++i) {
      uint32_t* out = pixels.data() + (first + i) * width;
      inPlace[i] = !cmyk && reinterpret_cast<uintptr_t>(out) % 32 != 0;
      rows[i] = reinterpret_cast<JSAMPROW>(inPlace[i] ? out : placed + i * pitch);
    }
    const JDIMENSION got = jpeg_read_scanlines(&s.info, rows, count);
    if (got == 0) {
      jpeg_abort_decompress(&s.info);
      return s.fail("libjpeg-turbo stopped before row " + std::to_string(first));
    }
    for (JDIMENSION i = 0; i < got; ++i) {
      uint32_t* out = pixels.data() + (first + i) * width;
      const uint32_t* row = inPlace[i] ? out : placed + i * pitch;
      if (cmyk)
        cmykRowToRgb(out, row, width);
      else
        (inPlace[i] ? storeInPlace : storeFromBuffer)(out, row, width);
    }
  }
#if defined(__SSE2__)
  _mm_sfence();  // the row stores' streaming stores are done before the picture is read
#endif
  jpeg_finish_decompress(&s.info);
  return true;
}

bool JpegDecoder::release() {
  State& s = *state_;
  if (!s.created) return true;
  s.created = false;
  s.headerRead = false;
  if (setjmp(s.errors.jump)) return false;
  jpeg_destroy_decompress(&s.info);
  return true;
}

JpegResult readJpeg(std::span<const uint8_t> bytes, JpegImage& out, uint64_t maxPixels) {
  JpegDecoder decoder(maxPixels);
  if (!decoder.initialized()) return JpegResult::InitFailed;
  if (!decoder.readHeader(bytes)) {
    out.refusalNote = decoder.failureNote();
    return JpegResult::HeaderFailed;
  }
  const uint64_t width = static_cast<uint64_t>(decoder.width()), height = static_cast<uint64_t>(decoder.height());
  if (!imageSizeAllowed(width, height, maxPixels)) return JpegResult::DataFailed;
  std::vector<uint32_t> pixels(width * height);
  if (!decoder.readPixels(pixels)) {
    out.refusalNote = decoder.failureNote();
    return JpegResult::DataFailed;
  }
  out.width = static_cast<int32_t>(width);
  out.height = static_cast<int32_t>(height);
  out.pixels = std::move(pixels);
  out.dataEndEarly = decoder.dataEndedEarly();
  return JpegResult::Ok;
}

std::string jpegErrorMessage(JpegResult result, const std::string& fileName) {
  switch (result) {
    case JpegResult::Ok: return "";
    case JpegResult::InitFailed: return "Cannot initialize libjpeg-turbo library";
    case JpegResult::HeaderFailed: return "loadJpg error, Cannot read JPEG file header from " + fileName;
    case JpegResult::DataFailed: return "loadJpg error, Cannot read image data from " + fileName;
  }
  return "";
}
