#include "platform/MpegAudioStart.h"

#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <optional>

namespace {
const char kNoFrame[] = "no MPEG audio frame where its audio starts";
constexpr int kMaxTags = 16;                // ID3v2 tags one after another
constexpr off_t kMaxZeroPadding = 1 << 16;  // as far as libmpg123 looks past junk
constexpr int kMaxWavChunks = 64;

struct FrameHeader {
  int version;  // 0: MPEG 1, 1: MPEG 2, 2: MPEG 2.5
  int layer;    // 1 to 3
  int rate;
  int bytes;    // 0 for a free-format frame, whose size the header does not give
};

// kbps, by [MPEG 1 or not][layer - 1][bitrate index 1 to 14]
constexpr int kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
constexpr int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

std::optional<FrameHeader> parseHeader(const unsigned char* b) {
  uint32_t h = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
  if ((h & 0xFFE00000u) != 0xFFE00000u) return std::nullopt;
  const uint32_t versionBits = h >> 19 & 3, layerBits = h >> 17 & 3, bitrateIndex = h >> 12 & 15,
                 rateIndex = h >> 10 & 3, padding = h >> 9 & 1;
  if (versionBits == 1 || layerBits == 0 || bitrateIndex == 15 || rateIndex == 3) return std::nullopt;
  FrameHeader header;
  header.version = versionBits == 3 ? 0 : versionBits == 2 ? 1 : 2;
  header.layer = static_cast<int>(4 - layerBits);
  header.rate = kRates[header.version][rateIndex];
  const int bitsPerSecond = 1000 * kBitrates[header.version == 0 ? 0 : 1][header.layer - 1][bitrateIndex];
  if (header.layer == 1) header.bytes = (12 * bitsPerSecond / header.rate + static_cast<int>(padding)) * 4;
  else if (header.layer == 3 && header.version != 0) header.bytes = 72 * bitsPerSecond / header.rate + static_cast<int>(padding);
  else header.bytes = 144 * bitsPerSecond / header.rate + static_cast<int>(padding);
  return header;
}

size_t readAt(std::FILE* file, off_t offset, unsigned char* out, size_t count) {
  if (offset < 0 || fseeko(file, offset, SEEK_SET) != 0) return 0;
  return std::fread(out, 1, count, file);
}

uint32_t littleEndian32(const unsigned char* b) {
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

// Past the ID3v2 tags at `at`; nothing when a tag's size is malformed.
std::optional<off_t> skipId3v2Tags(std::FILE* file, off_t at) {
  unsigned char tag[10];
  for (int tags = 0; tags < kMaxTags; ++tags) {
    if (readAt(file, at, tag, sizeof tag) < sizeof tag || std::memcmp(tag, "ID3", 3) != 0) return at;
    off_t size = 0;
    for (int i = 6; i < 10; ++i) {
      if (tag[i] & 0x80) return std::nullopt;  // sizes are syncsafe: seven bits a byte
      size = size << 7 | tag[i];
    }
    at += 10 + size + ((tag[5] & 0x10) ? 10 : 0);  // a footer repeats the header
  }
  return at;
}

// The start of the data chunk of a WAV file of MPEG audio at `at`; nothing,
// with the reason, for a WAV file of other audio or without data.
std::optional<off_t> wavDataStart(std::FILE* file, off_t at, std::string& problem) {
  off_t chunk = at + 12;
  int format = -1;
  for (int i = 0; i < kMaxWavChunks; ++i) {
    unsigned char header[10];
    size_t got = readAt(file, chunk, header, sizeof header);
    if (got < 8) break;
    uint32_t size = littleEndian32(header + 4);
    if (std::memcmp(header, "fmt ", 4) == 0 && got >= 10) format = header[8] | header[9] << 8;
    if (std::memcmp(header, "data", 4) == 0) {
      if (format == 0x50 || format == 0x55) return chunk + 8;  // MPEG, MPEG layer 3
      break;
    }
    chunk += 8 + static_cast<off_t>(size) + (size & 1);
  }
  problem = format == 0x50 || format == 0x55 ? kNoFrame : "a WAV file of other audio, not MPEG";
  return std::nullopt;
}

// Past the zero bytes at `at`, looking no further than kMaxZeroPadding.
off_t skipZeros(std::FILE* file, off_t at) {
  unsigned char block[4096];
  for (off_t looked = 0; looked < kMaxZeroPadding;) {
    size_t got = readAt(file, at, block, sizeof block);
    size_t zeros = 0;
    while (zeros < got && block[zeros] == 0) ++zeros;
    at += static_cast<off_t>(zeros);
    looked += static_cast<off_t>(zeros);
    if (zeros < sizeof block) break;
  }
  return at;
}
}  // namespace

std::string mpegAudioStartProblem(std::FILE* file) {
  std::optional<off_t> start = skipId3v2Tags(file, 0);
  if (!start) return kNoFrame;
  unsigned char head[12];
  std::string problem;
  if (readAt(file, *start, head, sizeof head) == sizeof head && std::memcmp(head, "RIFF", 4) == 0 &&
      std::memcmp(head + 8, "WAVE", 4) == 0) {
    start = wavDataStart(file, *start, problem);
    if (!start) return problem;
  }
  off_t at = skipZeros(file, *start);
  std::optional<FrameHeader> first;
  if (readAt(file, at, head, 4) == 4) first = parseHeader(head);
  if (!first) return kNoFrame;
  if (first->bytes == 0) return "";  // free format: the next frame's place is not known
  size_t got = readAt(file, at + first->bytes, head, 4);
  if (got == 0 || (got >= 3 && std::memcmp(head, "TAG", 3) == 0)) return "";  // a stream of one frame
  std::optional<FrameHeader> next;
  if (got == 4) next = parseHeader(head);
  if (next && next->version == first->version && next->layer == first->layer && next->rate == first->rate) return "";
  return kNoFrame;
}
