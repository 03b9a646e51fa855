#include "core/Tokenizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "core/Error.h"
#include "core/LogStream.h"
#include "support/TestSupport.h"

namespace {
std::vector<std::string> tokensOf(const std::string& text, int count) {
  writeFile("t.txt", text);
  Tokenizer tokens("t.txt");
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(tokens.readToken());
  return out;
}

std::string errorOf(const std::function<void(Tokenizer&)>& action, const std::string& text) {
  writeFile("t.txt", text);
  Tokenizer tokens("t.txt");
  try {
    action(tokens);
  } catch (const error& e) {
    return e.message;
  }
  return "";
}
}  // namespace

TEST(Tokenizer, SplitsTokensAndSkipsComments) {
  ScopedDemoDir dir;
  struct Case {
    const char* text;
    int count;
    std::vector<std::string> expected;
  } cases[] = {
      {"a=b", 3, {"a", "=", "b"}},
      {"a = b", 3, {"a", "=", "b"}},
      {"x# comment\ny", 2, {"x", "y"}},
      {"<one <two\n> three\n>z", 1, {"z"}},
      {"<c>#d", 1, {"#d"}},
      {"0.1<c>5 x", 2, {"0.15", "x"}},  // a "<" comment inside a word joins its halves
      // The end token is empty, never the text's last character again.
      {"end\n", 4, {"end", "", "", ""}},
      {"end", 3, {"end", "", ""}},
      {"{a}", 4, {"{", "a", "}", ""}},
      {"", 2, {"", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(tokensOf(c.text, c.count), c.expected) << c.text;
}

TEST(Tokenizer, TheEndTokenIsNamedInMessages) {
  ScopedDemoDir dir;
  struct Case {
    const char* text;
    std::vector<std::string> expected;  // tokenText() of each token in turn
  } cases[] = {
      {"end\n", {"end", "end of file", "end of file"}},
      {"end  \n\t", {"end", "end of file"}},
      {"end", {"end", "end of file"}},
      {"{a}", {"{", "a", "}", "end of file"}},
      {"", {"end of file", "end of file"}},
      // A comment that runs to the end ends the text as blanks do.
      {"end # last", {"end", "end of file", "end of file"}},
      {"end\n# last\n", {"end", "end of file"}},
      {"end <last\n>", {"end", "end of file"}},
      {"end#", {"end", "end of file"}},
  };
  for (const Case& c : cases) {
    writeFile("t.txt", c.text);
    Tokenizer tokens("t.txt");
    std::vector<std::string> texts;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      tokens.nextToken();
      texts.push_back(tokens.tokenText());
      EXPECT_EQ(tokens.atEnd(), texts.back() == "end of file") << c.text;
    }
    EXPECT_EQ(texts, c.expected) << c.text;
  }
}

TEST(Tokenizer, CountsLines) {
  ScopedDemoDir dir;
  writeFile("t.txt", "x# comment\ny <a\nb>\nz");
  Tokenizer tokens("t.txt");
  tokens.readToken();
  EXPECT_EQ(tokens.readToken(), "y");
  EXPECT_EQ(tokens.line(), 2);
  EXPECT_EQ(tokens.readToken(), "z");
  EXPECT_EQ(tokens.line(), 4);
}

// line() names the line of the character after a token; tokenLine() that of
// the token's own last character.
TEST(Tokenizer, TokenLineIsTheLineOfTheTokensEnd) {
  ScopedDemoDir dir;
  struct Case {
    const char* text;
    int tokens;  // read this many
    int line, tokenLine;
  } cases[] = {
      {"a b", 1, 1, 1},       {"a\nb", 1, 2, 1},          {"a# c\nb", 1, 2, 1},   {"a<c\n\n>\nb", 1, 4, 1},
      {"\n\na=b", 2, 3, 3},   {"\n\n{\n}", 1, 4, 3},      {"x\n  y\n", 2, 3, 2}, {"12\n", 1, 2, 1},
  };
  for (const Case& c : cases) {
    for (TextReadPath path : {TextReadPath::Fast, TextReadPath::Reference}) {
      writeFile("t.txt", c.text);
      setTextReadPath(path);
      Tokenizer tokens("t.txt");
      for (int k = 0; k < c.tokens; ++k) tokens.nextToken();
      EXPECT_EQ(tokens.line(), c.line) << c.text;
      EXPECT_EQ(tokens.tokenLine(), c.tokenLine) << c.text;
      resetTextReadPathForTests();
    }
  }
}

// LF, CRLF and a lone CR (old Mac files) end lines alike, mixed too, a "#"
// comment included; a CR at the edge of the read buffer (16384 bytes) is
// read with the byte after it. The tokens, their lines and where() are the
// same on every path.
TEST(Tokenizer, EveryKindOfLineEndEndsALine) {
  ScopedDemoDir dir;
  const std::string kEdge(16383, ' ');
  struct Case {
    std::string text;
    std::vector<std::string> tokens;
    std::vector<int> lines;
  } cases[] = {
      {"a\nb\n\nc", {"a", "b", "c"}, {1, 2, 4}},
      {"a\r\nb\r\n\r\nc", {"a", "b", "c"}, {1, 2, 4}},
      {"a\rb\r\rc", {"a", "b", "c"}, {1, 2, 4}},
      {"a\r\n\rb\n\r\nc\r", {"a", "b", "c"}, {1, 3, 5}},
      {"a # note\rb<x\ry>c\r\r", {"a", "bc", ""}, {1, 3, 3}},
      {"a\r\r\n\n", {"a", ""}, {1, 1}},
      {kEdge + "\r\nb", {"b"}, {2}},
      {kEdge + "\rb", {"b"}, {2}},
      {kEdge + "a\r", {"a", ""}, {1, 1}},
      {kEdge + "\r", {""}, {1}},
  };
  for (const Case& c : cases) {
    for (TextReadPath path : {TextReadPath::Fast, TextReadPath::Reference}) {
      writeFile("t.txt", c.text);
      setTextReadPath(path);
      Tokenizer tokens("t.txt");
      std::vector<std::string> read;
      std::vector<int> lines;
      for (size_t k = 0; k < c.tokens.size(); ++k) {
        tokens.nextToken();
        read.push_back(tokens.token());
        lines.push_back(tokens.tokenLine());
        EXPECT_EQ(tokens.where(), "line " + std::to_string(lines.back()) + " of t.txt");
      }
      EXPECT_EQ(read, c.tokens) << testing::PrintToString(c.text.substr(c.text.size() > 40 ? c.text.size() - 40 : 0));
      EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.text.substr(c.text.size() > 40 ? c.text.size() - 40 : 0));
      resetTextReadPathForTests();
    }
  }
  // A lone CR and a CR LF inside a quoted text are each one line feed.
  writeFile("q.txt", "\"a\rb\r\nc\"");
  Tokenizer quoted("q.txt");
  EXPECT_EQ(quoted.readString(), "a\nb\nc");
  EXPECT_EQ(quoted.tokenLine(), 3);
}

// A quoted text holds each line break as one line feed, whatever the file's
// line ends; a comment inside the quotes takes only its own bytes with it.
// A quoted text whose closing quote stands on a later line is kept with its
// two lines.
TEST(Tokenizer, QuotedTextsHoldLineBreaksAsLineFeeds) {
  ScopedDemoDir dir;
  using Read = std::string (Tokenizer::*)();
  const struct {
    std::string text;  // "\n" stands for the line end
    Read read;
    std::string expected;
    int opened, closed;  // the span kept, 0 for none
  } cases[] = {
      {"\"AB\nCD\"", &Tokenizer::readString, "AB\nCD", 1, 2},
      {"\"A#dropped\nB\"", &Tokenizer::readString, "A\nB", 1, 2},
      {"x\n\"A<a\nnote>B\n\nC\"", &Tokenizer::readString, "AB\n\nC", 2, 5},
      {"\"\n\"", &Tokenizer::readString, "\n", 1, 2},
      {"\"A<a\nb>\"", &Tokenizer::readString, "A", 1, 2},
      {"\"one line\" \"\"", &Tokenizer::readString, "one line", 0, 0},
      {"\"two\nlines #1\"", &Tokenizer::readQuotedName, "two\nlines #1", 1, 2},
      {"\n\"<a\nb>\"", &Tokenizer::readQuotedName, "<a\nb>", 2, 3},
      {"\"Material #5\"", &Tokenizer::readQuotedName, "Material #5", 0, 0},
      // The CR of a CR LF last in a buffered chunk of the text.
      {"\"" + std::string(16382, 'x') + "\nb\"", &Tokenizer::readString, std::string(16382, 'x') + "\nb", 1, 2},
      {"\"" + std::string(16382, 'x') + "\nb\"", &Tokenizer::readQuotedName, std::string(16382, 'x') + "\nb", 1, 2},
  };
  for (const auto& c : cases)
    for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
      std::string text;
      for (char ch : c.text) text += ch == '\n' ? std::string(lineEnd) : std::string(1, ch);
      SCOPED_TRACE(testing::PrintToString(text.substr(0, 40)));
      writeFile("t.txt", text);
      Tokenizer tokens("t.txt");
      if (c.text[0] == 'x') tokens.readToken();
      EXPECT_EQ((tokens.*c.read)(), c.expected);
      const Tokenizer::QuotedSpan* span = tokens.quotedTextAcrossLines();
      EXPECT_EQ(span ? std::make_pair(span->opened, span->closed) : std::make_pair(0, 0), std::make_pair(c.opened, c.closed));
    }
}

// The quoted text kept is the last one of the command; a new command, or
// the command's end, forgets it.
TEST(Tokenizer, AQuotedTextAcrossLinesIsKeptForItsCommand) {
  ScopedDemoDir dir;
  writeFile("t.txt", "c1 \"a\nb\" \"c\" c2 \"d\"\n\"e\nf\ng\" c3");
  Tokenizer tokens("t.txt");
  tokens.nextToken();
  tokens.beginCommand("c1");
  tokens.readString();
  tokens.readString();  // on one line: the one before stays kept
  ASSERT_NE(tokens.quotedTextAcrossLines(), nullptr);
  EXPECT_EQ(tokens.quotedTextAcrossLines()->opened, 1);
  EXPECT_EQ(tokens.quotedTextAcrossLines()->closed, 2);
  tokens.endCommand();
  EXPECT_EQ(tokens.quotedTextAcrossLines(), nullptr);
  tokens.nextToken();
  tokens.beginCommand("c2");
  tokens.readString();
  EXPECT_EQ(tokens.quotedTextAcrossLines(), nullptr);
  tokens.readString();
  ASSERT_NE(tokens.quotedTextAcrossLines(), nullptr);
  EXPECT_EQ(tokens.quotedTextAcrossLines()->opened, 3);
  EXPECT_EQ(tokens.quotedTextAcrossLines()->closed, 5);
  tokens.nextToken();
  tokens.beginCommand("c3");
  EXPECT_EQ(tokens.quotedTextAcrossLines(), nullptr);
}

// A UTF-8 byte-order mark is no text at the start; elsewhere its bytes are
// taken as they are.
TEST(Tokenizer, AByteOrderMarkAtTheStartIsPassedOver) {
  ScopedDemoDir dir;
  EXPECT_EQ(tokensOf("\xEF\xBB\xBF" "create x", 2), (std::vector<std::string>{"create", "x"}));
  EXPECT_EQ(tokensOf("\xEF\xBB\xBF" "# c\nsizex", 1), (std::vector<std::string>{"sizex"}));
  EXPECT_EQ(tokensOf("\xEF\xBB\xBF" "\xEF\xBB\xBF" "x", 1), (std::vector<std::string>{"\xEF\xBB\xBFx"}));
  EXPECT_EQ(tokensOf("\xEF\xBB" "x", 1), (std::vector<std::string>{"\xEF\xBBx"}));
  writeFile("t.txt", "\xEF\xBB\xBF");
  Tokenizer onlyTheMark("t.txt");
  EXPECT_FALSE(onlyTheMark.good());
}

// A "<" comment or a quoted text left open at the end of the text is
// refused on the line where it opened.
TEST(Tokenizer, AnOpenCommentOrQuotedTextAtTheEndIsRefused) {
  ScopedDemoDir dir;
  const std::string kComment = ": the comment opened by '<' is not closed before the end of the text";
  const std::string kQuote = ": the quoted text opened by '\"' is not closed before the end of the text";
  struct Case {
    std::string text;
    std::function<void(Tokenizer&)> read;
    std::string message;
  } cases[] = {
      {"a\n <b\n<c>\n", [](Tokenizer& t) { t.readToken(); t.readToken(); }, "line 2 of t.txt" + kComment},
      {"\n\n<x", [](Tokenizer& t) { t.readToken(); }, "line 3 of t.txt" + kComment},
      {"<x", [](Tokenizer&) {}, "(opening) line 1 of t.txt" + kComment},
      {"x<", [](Tokenizer& t) { t.readToken(); }, "line 1 of t.txt" + kComment},
      {"\"ab\ncd", [](Tokenizer& t) { t.readString(); }, "line 1 of t.txt" + kQuote},
      {"x\n \"", [](Tokenizer& t) { t.readToken(); t.readString(); }, "line 2 of t.txt" + kQuote},
      {"\"a<b>#c\nd", [](Tokenizer& t) { t.readString(); }, "line 1 of t.txt" + kQuote},
      {"\"ab\"", [](Tokenizer& t) { t.readString(); }, ""},
      {"<a>", [](Tokenizer& t) { t.readToken(); }, ""},
  };
  for (const Case& c : cases) {
    std::string message;
    try {
      message = errorOf(c.read, c.text);
    } catch (const error& e) {
      message = "(opening) " + e.message;
    }
    EXPECT_EQ(message, c.message) << c.text;
  }
}

TEST(Tokenizer, NestedCommentFollowedByLineFeedCountsIt) {
  ScopedDemoDir dir;
  writeFile("t.txt", "<c>\nz");
  Tokenizer tokens("t.txt");
  EXPECT_EQ(tokens.readToken(), "z");
  EXPECT_EQ(tokens.line(), 2);
}

TEST(Tokenizer, EmptyFileIsNotGood) {
  ScopedDemoDir dir;
  writeFile("t.txt", "");
  Tokenizer tokens("t.txt");
  EXPECT_FALSE(tokens.good());
}

TEST(Tokenizer, NumbersTakeTheLeadingNumber) {
  using enum LeadingNumber;
  struct Case {
    const char* token;
    LeadingNumber intRead;
    int intValue;
    LeadingNumber floatRead;
    float floatValue;
  } cases[] = {
      {"12abc", kValue, 12, kValue, 12.0f},
      {"1.5", kValue, 1, kValue, 1.5f},
      {"-.5", kNone, 0, kValue, -0.5f},
      {"1e3", kValue, 1, kValue, 1000.0f},
      {"abc", kNone, 0, kNone, 0.0f},
      {"", kNone, 0, kNone, 0.0f},
      {" ", kNone, 0, kNone, 0.0f},
      {"2147483647", kValue, 2147483647, kValue, 2147483647.0f},
      {"-2147483648", kValue, -2147483647 - 1, kValue, -2147483648.0f},
      {"2147483648", kOutOfRange, 0, kValue, 2147483648.0f},
      {"-99999999999", kOutOfRange, 0, kValue, -99999999999.0f},
      {"99999999999999999999999", kOutOfRange, 0, kValue, 1e23f},
      {"3e38", kValue, 3, kValue, 3e38f},
      {"1e39", kValue, 1, kOutOfRange, 0.0f},
      {"-1e39x", kValue, -1, kOutOfRange, 0.0f},
      {"1e-50", kValue, 1, kValue, 0.0f},  // too small: read as it comes
      {"nan", kNone, 0, kOutOfRange, 0.0f},
      {"-NaN(1)", kNone, 0, kOutOfRange, 0.0f},
      {"inf", kNone, 0, kOutOfRange, 0.0f},
      {"-infinity", kNone, 0, kOutOfRange, 0.0f},
  };
  for (const Case& c : cases) {
    int i = 0;
    float f = 0.0f;
    EXPECT_EQ(parseLeadingInt(c.token, i), c.intRead) << c.token;
    if (c.intRead == kValue) {
      EXPECT_EQ(i, c.intValue) << c.token;
    }
    EXPECT_EQ(parseLeadingFloat(c.token, f), c.floatRead) << c.token;
    if (c.floatRead == kValue) {
      EXPECT_FLOAT_EQ(f, c.floatValue) << c.token;
    }
  }
}

// An int is read as the digits before a fraction or an exponent, as "%d"
// reads it; the log says so, with the token and its line, whenever one is
// dropped.
TEST(Tokenizer, AnIntThatDropsAFractionOrExponentIsLogged) {
  ScopedDemoDir dir;
  logstream::instance().resetForTests();
  logstream::instance().open();
  writeFile("t.txt", "1e9 12abc\n1.5 0x10 1e 7\n-2.5e1 1.\n");
  const int expected[] = {1, 12, 1, 0, 1, 7, -2, 1};
  for (const TextReadPath path : {TextReadPath::Fast, TextReadPath::Reference}) {
    setTextReadPath(path);
    Tokenizer tokens("t.txt");
    for (int value : expected) EXPECT_EQ(tokens.readInt(), value);
  }
  resetTextReadPathForTests();
  logstream::instance().resetForTests();
  std::vector<std::string> dropped;
  for (const std::string& line : readLines("logfile.txt"))
    if (line.find("dropping") != std::string::npos) dropped.push_back(line);
  const std::vector<std::string> once = {
      "line 1 of t.txt: the int token '1e9' is read as 1, dropping its fraction or exponent",
      "line 2 of t.txt: the int token '1.5' is read as 1, dropping its fraction or exponent",
      "line 3 of t.txt: the int token '-2.5e1' is read as -2, dropping its fraction or exponent",
      "line 3 of t.txt: the int token '1.' is read as 1, dropping its fraction or exponent",
  };
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(dropped, twice);
}

TEST(Tokenizer, ReadersAndTheirMessages) {
  ScopedDemoDir dir;
  EXPECT_EQ(errorOf([](Tokenizer& t) { t.readBool(); }, "TRUE"),
            "line 1 of t.txt: expecting bool, the token was 'TRUE'");
  EXPECT_EQ(errorOf([](Tokenizer& t) { t.readVector2(); }, "(1;2)"),
            "line 1 of t.txt: expected token is ',' the token was ';'");
  EXPECT_EQ(errorOf([](Tokenizer& t) { t.readToken(); t.readInt(); }, "end\n"),
            "line 1 of t.txt: expecting int, the token was 'end of file'");
  EXPECT_EQ(errorOf([](Tokenizer& t) { t.readFloat(); }, "x\n"),
            "line 1 of t.txt: expecting float, the token was 'x'");
  EXPECT_EQ(errorOf([](Tokenizer& t) { t.readFloat(); }, "nan "),
            "line 1 of t.txt: expecting a finite float, the token was 'nan'");
  EXPECT_EQ(errorOf([](Tokenizer& t) { t.readVector3(); }, "(1,\n1e39,0)"),
            "line 2 of t.txt: expecting a finite float, the token was '1e39'");
  EXPECT_EQ(errorOf([](Tokenizer& t) { t.readInt(); }, "4294967296"),
            "line 1 of t.txt: int out of range, the token was '4294967296'");
  EXPECT_EQ(errorOf([](Tokenizer& t) { t.expect("sizex"); }, "sizey = 1"),
            "line 1 of t.txt: expected token is 'sizex' the token was 'sizey'");

  writeFile("v.txt", "( 1 , -2.5 )(1,-2.5) (1,2,3) \"ab# c\nc\"");
  Tokenizer tokens("v.txt");
  EXPECT_EQ(tokens.readVector2(), Vector2(1.0f, -2.5f));
  EXPECT_EQ(tokens.readVector2(), Vector2(1.0f, -2.5f));
  EXPECT_EQ(tokens.readVector3(), Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(tokens.readString(), "ab\nc");
}

TEST(Tokenizer, QuotedNamesKeepHashesAndAngleBrackets) {
  ScopedDemoDir dir;
  writeFile("q.txt", "  \"Material #5\" next \"<Map 1>\"\n\"#\" \"two\nlines\" after \"\" last");
  Tokenizer tokens("q.txt");
  EXPECT_EQ(tokens.readQuotedName(), "Material #5");
  EXPECT_EQ(tokens.readToken(), "next");
  EXPECT_EQ(tokens.readQuotedName(), "<Map 1>");
  EXPECT_EQ(tokens.readQuotedName(), "#");
  EXPECT_EQ(tokens.readQuotedName(), "two\nlines");
  EXPECT_EQ(tokens.line(), 3);
  EXPECT_EQ(tokens.readToken(), "after");
  EXPECT_EQ(tokens.readQuotedName(), "");
  EXPECT_EQ(tokens.readToken(), "last");

  // Scripts keep the comment rules inside their quoted texts.
  writeFile("s.txt", "\"a #b\nc\"");
  Tokenizer script("s.txt");
  EXPECT_EQ(script.readString(), "a \nc");
}

TEST(Tokenizer, QuotedNameErrors) {
  ScopedDemoDir dir;
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"name", "line 1 of t.txt: expected token is '\"' the token was 'name'"},
      {"", "line 1 of t.txt: expected token is '\"' the token was 'end of file'"},
      {"\"cut #", "line 1 of t.txt: expected token is '\"' the token was 'end of file'"},
      {"\"cut\n", "line 1 of t.txt: expected token is '\"' the token was 'end of file'"},
      {"\"", "line 1 of t.txt: expected token is '\"' the token was 'end of file'"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(errorOf([](Tokenizer& t) { t.readQuotedName(); }, c.text), c.message) << c.text;
  // A quote that was the last character of the text is not read again as a name.
  EXPECT_EQ(errorOf([](Tokenizer& t) { t.readToken(); t.readQuotedName(); }, "\""),
            "line 1 of t.txt: expected token is '\"' the token was 'end of file'");
}

TEST(Tokenizer, RefusesUtf16AndNulBytes) {
  ScopedDemoDir dir;
  const std::string message = "line 1 of t.txt: Tokenizer: UTF-16 or NUL bytes, the text must be 8-bit : t.txt";
  const auto openError = [](const std::string& text) {
    writeFile("t.txt", text);
    try {
      Tokenizer tokens("t.txt");
    } catch (const error& e) {
      return e.message;
    }
    return std::string("(no error)");
  };
  EXPECT_EQ(openError(std::string("\xFF\xFEo\0k\0", 6)), message);
  EXPECT_EQ(openError(std::string("\xFE\xFF\0o\0k", 6)), message);
  EXPECT_EQ(openError(std::string("\0", 1)), message);
  EXPECT_EQ(errorOf([](Tokenizer& t) { t.readToken(); t.readToken(); }, std::string("ok\nn\0t", 6)),
            "line 2 of t.txt: Tokenizer: UTF-16 or NUL bytes, the text must be 8-bit : t.txt");
  // Other bytes are taken as they are, a lone FF or FE and UTF-8 included.
  EXPECT_EQ(tokensOf("\xFF\xFF \xEF\xBB\xBFname \xFE", 3),
            (std::vector<std::string>{"\xFF\xFF", "\xEF\xBB\xBFname", "\xFE"}));
}

TEST(Tokenizer, TheEndTokenIsNoValue) {
  ScopedDemoDir dir;
  struct Case {
    const char* text;
    std::function<void(Tokenizer&)> read;
    const char* message;
  } cases[] = {
      {"1 2", [](Tokenizer& t) { t.readInt(); t.readInt(); t.readInt(); },
       "line 1 of t.txt: expecting int, the token was 'end of file'"},
      {"1.5", [](Tokenizer& t) { t.readFloat(); t.readFloat(); },
       "line 1 of t.txt: expecting float, the token was 'end of file'"},
      {"a :", [](Tokenizer& t) { t.expect("a"); t.expect(":"); t.expect(":"); },
       "line 1 of t.txt: expected token is ':' the token was 'end of file'"},
      {"(1,2", [](Tokenizer& t) { t.readVector2(); }, "line 1 of t.txt: expected token is ')' the token was 'end of file'"},
      {"(1,2,3)", [](Tokenizer& t) { t.readVector3(); }, ""},
      {"true\n\n", [](Tokenizer& t) { t.readBool(); t.readBool(); },
       "line 1 of t.txt: expecting bool, the token was 'end of file'"},
      {"x\n", [](Tokenizer& t) { t.readToken(); t.readString(); },
       "line 1 of t.txt: expected token is '\"' the token was 'end of file'"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.read, c.text), c.message) << c.text;
}

namespace {
// What one read left: the token, the state and the message of a refusal.
struct ReadOutcome {
  std::string token, message;
  bool atEnd, good;
  int line;
  char ch;
  int tokenLine;
  bool operator==(const ReadOutcome&) const = default;
};

// A text of words, numbers, blanks, delimiters and both comment kinds, now
// and then a NUL byte, sized up to several file buffers.
std::string randomText(std::mt19937& random, size_t size) {
  static const std::string kPieces[] = {" ",     "\t",  "\n",   "\r\n", "  \t", "{",    "}",     ",",  "=", "\r",
                                        "\"",    "[",   "]",    "(",    ")",    ":",    ";",     "#",  "<",
                                        ">",     "a",   "*MESH_VERTEX",     "0.5000", "-12", "1e3",  "_/+", "\x01",
                                        "\xff",  "x#y", "<c>#d", "<<n\n>>", "# line\n", "99999999999", ".",
                                        "a*b",   "*",   "**x"};
  std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> nul(0, 4000);
  std::string text;
  while (text.size() < size) {
    text += kPieces[piece(random)];
    if (nul(random) == 0) text += '\0';
  }
  return text;
}

// The reads of one text on one path: mostly tokens, with the other readers
// between them, the same choices on every path.
std::vector<ReadOutcome> readAll(const std::string& text, uint32_t seed, TextReadPath path) {
  writeFile("t.txt", text);
  setTextReadPath(path);
  std::vector<ReadOutcome> out;
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> op(0, 19);
  try {
    Tokenizer tokens("t.txt");
    // Until three reads after the end, at most twice as many reads as bytes.
    int afterEnd = 0;
    for (size_t reads = 0; reads < 2 * text.size() + 10 && afterEnd < 3; ++reads) {
      ReadOutcome outcome{};
      try {
        switch (op(random)) {
          case 0: tokens.readInt(); break;
          case 1: tokens.readFloat(); break;
          case 2: tokens.skipLine(); break;
          case 3: tokens.readChar(); break;
          case 4: tokens.readQuotedName(); break;
          case 5: tokens.readString(); break;
          case 6: tokens.expect("="); break;
          default: tokens.nextToken(); break;
        }
      } catch (const error& e) {
        outcome.message = e.message;
      }
      outcome.token = tokens.token();
      outcome.atEnd = tokens.atEnd();
      outcome.good = tokens.good();
      outcome.line = tokens.line();
      outcome.ch = tokens.currentChar();
      outcome.tokenLine = tokens.tokenLine();
      out.push_back(outcome);
      if (!tokens.good()) ++afterEnd;
    }
  } catch (const error& e) {
    out.push_back({"", e.message, false, false, 0, 0, 0});
  }
  resetTextReadPathForTests();
  return out;
}
}  // namespace

TEST(Tokenizer, FastPathsReadEveryTextAsTheReference) {
  ScopedDemoDir dir;
  for (uint32_t caseNo = 1; caseNo <= 120; ++caseNo) {
    std::mt19937 random(caseNo);
    // Most texts short; some cross the file buffer's edges (16384 bytes).
    const size_t size = caseNo % 10 == 0 ? 40000 + caseNo : caseNo * 13 % 700;
    const std::string text = randomText(random, size);
    const std::vector<ReadOutcome> fast = readAll(text, caseNo, TextReadPath::Fast);
    const std::vector<ReadOutcome> reference = readAll(text, caseNo, TextReadPath::Reference);
    ASSERT_EQ(fast.size(), reference.size()) << "case " << caseNo;
    for (size_t k = 0; k < fast.size(); ++k) {
      ASSERT_EQ(fast[k], reference[k]) << "case " << caseNo << " read " << k << ": '" << fast[k].token << "' / '"
                                       << reference[k].token << "' " << fast[k].message << " / "
                                       << reference[k].message;
    }
  }
}

// A token read in place and asked for only after reads that refill the file
// buffer is still its own text, on every path; the reads around the
// buffer's edge (16384 bytes) are those of the reference.
TEST(Tokenizer, TokensReadInPlaceOutliveTheBuffer) {
  ScopedDemoDir dir;
  using Read = void (*)(Tokenizer&);
  static const Read kFirstReads[] = {[](Tokenizer& t) { t.readInt(); }, [](Tokenizer& t) { t.readFloat(); },
                                     [](Tokenizer& t) { t.expect("12"); }, [](Tokenizer& t) { t.expect(","); }};
  static const Read kThenReads[] = {[](Tokenizer& t) { t.readChar(); }, [](Tokenizer& t) { t.skipLine(); },
                                    [](Tokenizer& t) { t.readQuotedName(); }, [](Tokenizer& t) { t.readString(); }};
  auto outcome = [](size_t lead, Read first, Read then, TextReadPath path) {
    writeFile("t.txt", std::string(lead, ' ') + "12 ,\"nameAAAAAAAA\"\n" + std::string(20000, 'y'));
    setTextReadPath(path);
    ReadOutcome out{};
    try {
      Tokenizer tokens("t.txt");
      first(tokens);
      for (int k = 0; k < 4; ++k) then(tokens);
      out = {tokens.token(), "", tokens.atEnd(), tokens.good(), tokens.line(), tokens.currentChar(), tokens.tokenLine()};
    } catch (const error& e) {
      out.message = e.message;
    }
    resetTextReadPathForTests();
    return out;
  };
  for (size_t lead = 16360; lead <= 16386; ++lead)
    for (Read first : kFirstReads)
      for (Read then : kThenReads)
        ASSERT_EQ(outcome(lead, first, then, TextReadPath::Fast), outcome(lead, first, then, TextReadPath::Reference))
            << "lead " << lead;
}

TEST(Tokenizer, PlainNumberConversionsMatchTheCLibrary) {
  std::mt19937 random(1104);
  std::uniform_int_distribution<int> digits(0, 12), digit(0, 9), pick(0, 7);
  static const char* const kSigns[] = {"", "", "-", "+"};
  static const char* const kTails[] = {"", "", "", "", "e3", "x", "e-2", ".", "5"};
  for (int caseNo = 0; caseNo < 300000; ++caseNo) {
    std::string text = kSigns[pick(random) % 4];
    for (int k = digits(random) % (caseNo % 3 == 0 ? 13 : 8); k > 0; --k) text += static_cast<char>('0' + digit(random));
    if (pick(random) < 6) {
      text += '.';
      for (int k = digits(random); k > 0; --k) text += static_cast<char>('0' + digit(random));
    }
    text += kTails[static_cast<size_t>(pick(random) + (caseNo % 2)) % std::size(kTails)];
    int fastInt = 7, plainInt = 7;
    float fastFloat = 7.0f, plainFloat = 7.0f;
    const LeadingNumber fastIntRead = parseLeadingInt(text, fastInt);
    const LeadingNumber fastFloatRead = parseLeadingFloat(text, fastFloat);
    setTextReadPath(TextReadPath::Reference);
    const LeadingNumber plainIntRead = parseLeadingInt(text, plainInt);
    const LeadingNumber plainFloatRead = parseLeadingFloat(text, plainFloat);
    resetTextReadPathForTests();
    ASSERT_EQ(fastIntRead, plainIntRead) << text;
    ASSERT_EQ(fastInt, plainInt) << text;
    ASSERT_EQ(fastFloatRead, plainFloatRead) << text;
    ASSERT_EQ(std::memcmp(&fastFloat, &plainFloat, sizeof(float)), 0) << text << " " << fastFloat << " " << plainFloat;
  }
}

// A reader that drops every token not beginning with "*" reads the same
// tokens, lines and errors when it passes over them with
// skipTokensNotStartingWith as when it reads them one by one; so does one
// that keeps only a few words, passing over the others with
// skipTokensOtherThan.
TEST(Tokenizer, SkippingTheTokensOfNoInterestKeepsTheOthers) {
  ScopedDemoDir dir;
  enum class Skip { kNotStarred, kOtherWords };
  auto keptTokens = [](const std::string& text, Skip skip) {
    writeFile("t.txt", text);
    std::vector<ReadOutcome> out;
    auto kept = [skip](const std::string& token) {
      return skip == Skip::kOtherWords ? token == "*MESH_VERTEX" || token == "*" || token == "**x" : token[0] == '*';
    };
    try {
      Tokenizer tokens("t.txt");
      for (size_t reads = 0; reads <= text.size() + 3; ++reads) {
        // On the reference path both skips leave every token to nextToken.
        if (skip == Skip::kNotStarred) tokens.skipTokensNotStartingWith('*');
        if (skip == Skip::kOtherWords) tokens.skipTokensOtherThan({"*MESH_VERTEX", "*", "**x"});
        tokens.nextToken();
        if (tokens.atEnd() || kept(tokens.token()))
          out.push_back({tokens.token(), "", tokens.atEnd(), tokens.good(), tokens.line(), tokens.currentChar(), tokens.tokenLine()});
        if (tokens.atEnd()) break;
      }
    } catch (const error& e) {
      out.push_back({"", e.message, false, false, 0, 0, 0});
    }
    return out;
  };
  for (Skip skip : {Skip::kNotStarred, Skip::kOtherWords}) {
    for (uint32_t caseNo = 1; caseNo <= 60; ++caseNo) {
      std::mt19937 random(caseNo + 500);
      const std::string text = randomText(random, caseNo % 10 == 0 ? 40000 + caseNo : caseNo * 17 % 900);
      const std::vector<ReadOutcome> skipped = keptTokens(text, skip);
      setTextReadPath(TextReadPath::Reference);
      const std::vector<ReadOutcome> reference = keptTokens(text, skip);
      resetTextReadPathForTests();
      ASSERT_EQ(skipped.size(), reference.size()) << "case " << caseNo;
      for (size_t k = 0; k < skipped.size(); ++k)
        ASSERT_EQ(skipped[k], reference[k]) << "case " << caseNo << " token " << k;
    }
  }
}
