// What could steer a terminal is written escaped, byte by byte: the ASCII
// control bytes but tab, the C1 controls and every byte outside a valid
// UTF-8 sequence. Valid UTF-8 else passes as it is.
#include "platform/TerminalText.h"

#include <gtest/gtest.h>

#include <string>

// A tab passes as it is, while a newline and a carriage return are escaped like the other control
// bytes. A backslash already in the text is left alone, so a typed "\x1b" and an escaped ESC byte
// look the same in the output.
TEST(TerminalText, ControlBytesAreEscaped) {
  using namespace std::string_literals;
  // The text is a std::string, and its NUL case needs the s suffix: built from a plain literal,
  // the string would end at "nul".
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
      {"\\x1b stays", "\\x1b stays"},
  };
  for (const auto& c : cases) EXPECT_EQ(escapeControlBytes(c.text), c.shown) << c.shown;
}

// Cases sit on both sides of each limit: U+009F is escaped and U+00A0 passes, U+D7FF passes and
// U+D800 is escaped. A bad lead costs only its own byte: in C3 C3 A9 the first C3 is escaped and
// C3 A9 still passes as a character.
TEST(TerminalText, C1ControlsAndBytesOutsideValidUtf8AreEscaped) {
  // Literals such as "\x9b" "31m" are split because a hex escape takes in every hex digit that
  // follows it.
  const struct {
    const char* what;
    std::string text;
    std::string shown;
  } cases[] = {
      {"e acute", "caf\xc3\xa9", "caf\xc3\xa9"},
      {"emoji", "\xf0\x9f\x98\x80!", "\xf0\x9f\x98\x80!"},
      {"U+00A0, the first after C1", "\xc2\xa0", "\xc2\xa0"},
      {"U+07FF, U+0800, U+FFFD", "\xdf\xbf\xe0\xa0\x80\xef\xbf\xbd", "\xdf\xbf\xe0\xa0\x80\xef\xbf\xbd"},
      {"U+D7FF, U+E000", "\xed\x9f\xbf\xee\x80\x80", "\xed\x9f\xbf\xee\x80\x80"},
      {"U+10000, U+10FFFF", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
      {"U+0080", "\xc2\x80", "\\xc2\\x80"},
      {"U+0085", "a\xc2\x85z", "a\\xc2\\x85z"},
      {"U+009B, the 8-bit CSI, as C2 9B", "\xc2\x9b" "31m", "\\xc2\\x9b" "31m"},
      {"U+009F", "\xc2\x9f", "\\xc2\\x9f"},
      {"a lone 0x9B", "\x9b" "31m", "\\x9b" "31m"},
      {"other lone bytes", "\x80 \xbf \xfe \xff", "\\x80 \\xbf \\xfe \\xff"},
      {"overlong slash, two bytes", "\xc0\xaf", "\\xc0\\xaf"},
      {"overlong NUL, two bytes", "\xc1\x80", "\\xc1\\x80"},
      {"overlong, three bytes", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
      {"overlong U+009B, three bytes", "\xe0\x82\x9b", "\\xe0\\x82\\x9b"},
      {"overlong, four bytes", "\xf0\x82\x82\xac", "\\xf0\\x82\\x82\\xac"},
      {"surrogates U+D800, U+DFFF", "\xed\xa0\x80\xed\xbf\xbf", "\\xed\\xa0\\x80\\xed\\xbf\\xbf"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"F5 lead", "\xf5\x80\x80\x80", "\\xf5\\x80\\x80\\x80"},
      {"cut short before ASCII", "\xe2\x82x", "\\xe2\\x82x"},
      {"cut short at the end", "caf\xc3", "caf\\xc3"},
      {"four bytes cut short", "\xf0\x9f\x98", "\\xf0\\x9f\\x98"},
      {"cut short before a valid sequence", "\xe2\xc3\xa9", "\\xe2\xc3\xa9"},
      {"a valid sequence after a bad lead", "\xc3\xc3\xa9", "\\xc3\xc3\xa9"},
  };
  for (const auto& c : cases) EXPECT_EQ(escapeControlBytes(c.text), c.shown) << c.what;
}

// The prefix and the closing newline are added outside the escaping, so that newline is written
// raw.
TEST(TerminalText, PrintMessageWritesTheEscapedLine) {
  testing::internal::CaptureStderr();
  printMessage("bad \xc2\x9b" "2J \xff");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "demoplayer: bad \\xc2\\x9b2J \\xff\n");
}
