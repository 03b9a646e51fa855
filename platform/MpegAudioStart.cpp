#include "platform/MpegAudioStart.h"

#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace {
const char kNoFrame[] = "no MPEG audio frame where its audio starts";
constexpr int kMaxTags = 16;                // ID3v2 tags one after another
// libmpg123 takes the first frame that starts within 64 KB after the tags
// (junk and zero bytes alike; a larger MPG123_RESYNC_LIMIT only widens it).
constexpr off_t kJunkLimit = 1 << 16;
constexpr off_t kMaxZeroPadding = kJunkLimit;  // in the data chunk of a WAV file
constexpr size_t kMaxFrameBytes = 2881;        // MPEG 2.5 layer 2 at 160 kbit/s and 8 kHz, padded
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

// Whether a frame starts at one of the `positions` bytes from `from`: its
// header valid and, unless it is free format, the next frame's header right
// after it with the same version, layer and rate, or the file ending there,
// or its ID3v1 tag. A free-format frame, whose size its header does not give,
// is taken only where no junk comes before it.
bool framesStartWithin(std::FILE* file, off_t from, off_t positions) {
  std::vector<unsigned char> window(static_cast<size_t>(positions) + 3 + kMaxFrameBytes + 1);
  const size_t got = readAt(file, from, window.data(), window.size());
  const bool endInWindow = got < window.size();
  bool junkBefore = false;
  for (size_t at = 0; at < static_cast<size_t>(positions) && at + 4 <= got; junkBefore |= window[at++] != 0) {
    if (window[at] != 0xFF) continue;
    std::optional<FrameHeader> first = parseHeader(window.data() + at);
    if (!first) continue;
    if (first->bytes == 0) {
      if (!junkBefore) return true;
      continue;
    }
    const size_t next = at + static_cast<size_t>(first->bytes);  // within the window: see its size
    if (next == got && endInWindow) return true;  // a stream of one frame
    if (next + 3 <= got && std::memcmp(window.data() + next, "TAG", 3) == 0) return true;
    if (next + 4 > got) continue;
    std::optional<FrameHeader> second = parseHeader(window.data() + next);
    if (second && second->version == first->version && second->layer == first->layer && second->rate == first->rate)
      return true;
  }
  return false;
}
}  // namespace

std::string mpegAudioStartProblem(std::FILE* file) {
  std::optional<off_t> start = skipId3v2Tags(file, 0);
  if (!start) return kNoFrame;
  unsigned char head[12];
  if (readAt(file, *start, head, sizeof head) == sizeof head && std::memcmp(head, "RIFF", 4) == 0 &&
      std::memcmp(head + 8, "WAVE", 4) == 0) {
    // A WAV file of MPEG audio has its first frame where its data start.
    std::string problem;
    std::optional<off_t> data = wavDataStart(file, *start, problem);
    if (!data) return problem;
    return framesStartWithin(file, skipZeros(file, *data), 1) ? "" : kNoFrame;
  }
  return framesStartWithin(file, *start, kJunkLimit) ? "" : kNoFrame;
}
