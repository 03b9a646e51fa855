#pragma once
// The pieces of the readers' refusal notes, the texts the loader puts in
// parentheses after its message so that the user sees why a file is refused.
#include <cstdint>
#include <span>
#include <string>

// "0x6E 0x6F": bytes of a file, shown whatever they are.
inline std::string hexBytes(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t byte : bytes) {
    if (!text.empty()) text += ' ';
    text += "0x";
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// "the file has 3 bytes, fewer than the 54 bytes of a BMP file's headers".
inline std::string shortFileNote(size_t size, size_t needed, const char* what) {
  return "the file has " + std::to_string(size) + (size == 1 ? " byte" : " bytes") + ", fewer than the " +
         std::to_string(needed) + " bytes of " + what;
}
