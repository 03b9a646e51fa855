#include "platform/TerminalText.h"

#include <cstdio>

std::string escapeControlBytes(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7f) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xf];
    } else {
      shown += c;
    }
  }
  return shown;
}

void printMessage(std::string_view text) {
  const std::string shown = escapeControlBytes(text);
  std::fprintf(stderr, "demoplayer: %s\n", shown.c_str());
}
