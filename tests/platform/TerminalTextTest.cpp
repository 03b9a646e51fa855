// Control bytes in a message are written escaped; every other byte, tab and
// the bytes from 0x80 up included, as it is.
#include "platform/TerminalText.h"

#include <gtest/gtest.h>

#include <string>

TEST(TerminalText, ControlBytesAreEscaped) {
  using namespace std::string_literals;
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"", ""},
      {"unknow keyword : Play", "unknow keyword : Play"},
      {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {"a\tb", "a\tb"},
      {"line\nbreak\r", "line\\x0abreak\\x0d"},
      {"nul\0byte"s, "nul\\x00byte"},
      {"\x1f \x7f ~", "\\x1f \\x7f ~"},
      {"\x80\x9b\xff caf\xc3\xa9", "\x80\x9b\xff caf\xc3\xa9"},
      {"\\x1b stays", "\\x1b stays"},
  };
  for (const auto& c : cases) EXPECT_EQ(escapeControlBytes(c.text), c.shown) << c.shown;
}
