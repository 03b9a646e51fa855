#pragma once
// The one way the image decoders read a file's bytes: a cursor over a span
// that never reads outside it. A read past the end yields 0 (or fails, for the
// bool forms) and sets failed(), so a decoder checks once where it matters
// instead of on every byte.
#include <cstdint>
#include <cstring>
#include <span>

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t position() const { return pos_; }
  size_t size() const { return bytes_.size(); }
  size_t remaining() const { return bytes_.size() - pos_; }
  bool atEnd() const { return pos_ >= bytes_.size(); }
  // True once a read asked for bytes beyond the end.
  bool failed() const { return failed_; }

  uint8_t u8() {
    if (pos_ < bytes_.size()) return bytes_[pos_++];
    failed_ = true;
    return 0;
  }
  uint16_t u16le() {
    uint16_t low = u8();
    return static_cast<uint16_t>(low | u8() << 8);
  }
  int16_t s16le() { return static_cast<int16_t>(u16le()); }
  uint32_t u32le() {
    uint32_t low = u16le();
    return low | static_cast<uint32_t>(u16le()) << 16;
  }

  // Copies out.size() bytes; false (and nothing consumed) when fewer remain.
  bool read(std::span<uint8_t> out) {
    if (out.size() > remaining()) {
      failed_ = true;
      return false;
    }
    if (!out.empty()) std::memcpy(out.data(), bytes_.data() + pos_, out.size());
    pos_ += out.size();
    return true;
  }
  // The next count bytes in place; an empty span (and nothing consumed) when fewer remain.
  std::span<const uint8_t> take(size_t count) {
    if (count > remaining()) {
      failed_ = true;
      return {};
    }
    std::span<const uint8_t> part = bytes_.subspan(pos_, count);
    pos_ += count;
    return part;
  }
  // Moves forward by count bytes, stopping at the end.
  void skip(uint64_t count) {
    if (count > remaining()) {
      failed_ = true;
      pos_ = bytes_.size();
    } else {
      pos_ += static_cast<size_t>(count);
    }
  }
  // Moves to an absolute position, at most the end.
  void seek(uint64_t position) {
    if (position > bytes_.size()) {
      failed_ = true;
      pos_ = bytes_.size();
    } else {
      pos_ = static_cast<size_t>(position);
    }
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  bool failed_ = false;
};
