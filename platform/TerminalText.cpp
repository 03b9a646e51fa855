#include "platform/TerminalText.h"

#include <cstddef>
#include <cstdio>

namespace {
// The length of the valid UTF-8 sequence of two or more bytes that starts at
// `at`, or 0 when none does. The allowed second bytes rule out overlong forms
// (E0, F0), surrogates (ED) and code points past U+10FFFF (F4).
size_t validSequenceAt(std::string_view text, size_t at) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  unsigned char secondLow = 0x80, secondHigh = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) secondLow = 0xa0;
    if (lead == 0xed) secondHigh = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) secondLow = 0x90;
    if (lead == 0xf4) secondHigh = 0x8f;
  } else {
    return 0;  // ASCII, a continuation byte, C0, C1 or F5 to FF
  }
  if (text.size() - at < length) return 0;
  if (byte(1) < secondLow || byte(1) > secondHigh) return 0;
  for (size_t k = 2; k < length; ++k)
    if (byte(k) < 0x80 || byte(k) > 0xbf) return 0;
  return length;
}

bool isAsciiControl(unsigned char byte) { return (byte < 0x20 && byte != '\t') || byte == 0x7f; }

// U+0080 to U+009F: C2 80 to C2 9F.
bool isC1Control(std::string_view text, size_t at) {
  return static_cast<unsigned char>(text[at]) == 0xc2 && static_cast<unsigned char>(text[at + 1]) <= 0x9f;
}

void appendEscaped(std::string& shown, unsigned char byte) {
  static const char kHex[] = "0123456789abcdef";
  shown += "\\x";
  shown += kHex[byte >> 4];
  shown += kHex[byte & 0xf];
}
}  // namespace

std::string escapeControlBytes(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      if (isAsciiControl(byte)) appendEscaped(shown, byte);
      else shown += text[at];
      ++at;
      continue;
    }
    const size_t length = validSequenceAt(text, at);
    if (length == 0) {
      // Only this byte: what follows may start a valid sequence of its own.
      appendEscaped(shown, byte);
      ++at;
      continue;
    }
    if (isC1Control(text, at)) {
      for (size_t k = 0; k < length; ++k) appendEscaped(shown, static_cast<unsigned char>(text[at + k]));
    } else {
      shown.append(text.substr(at, length));
    }
    at += length;
  }
  return shown;
}

void printMessage(std::string_view text) {
  const std::string shown = escapeControlBytes(text);
  std::fprintf(stderr, "demoplayer: %s\n", shown.c_str());
}
