#include "core/Tokenizer.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/Error.h"

namespace {
bool isBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

bool isDelimiter(char c) {
  switch (c) {
    case '{': case '}': case ',': case '=': case '"': case '[': case ']':
    case '(': case ')': case ':': case ';':
      return true;
    default:
      return false;
  }
}
}  // namespace

LeadingNumber parseLeadingInt(const std::string& text, int& value) {
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  long long parsed = std::strtoll(start, &end, 10);
  if (end == start) return LeadingNumber::kNone;
  if (errno == ERANGE || parsed > INT_MAX || parsed < INT_MIN) return LeadingNumber::kOutOfRange;
  value = static_cast<int>(parsed);
  return LeadingNumber::kValue;
}

LeadingNumber parseLeadingFloat(const std::string& text, float& value) {
  const char* start = text.c_str();
  char* end = nullptr;
  float parsed = std::strtof(start, &end);
  if (end == start) return LeadingNumber::kNone;
  // "nan", "inf" and overflowing values (1e39) would spread through every
  // later computation; a value too small for a float is read as it comes.
  if (!std::isfinite(parsed)) return LeadingNumber::kOutOfRange;
  value = parsed;
  return LeadingNumber::kValue;
}

Tokenizer::Tokenizer() = default;

Tokenizer::Tokenizer(const std::string& fileName) { open(fileName); }

Tokenizer::~Tokenizer() { file_.close(); }

void Tokenizer::open(const std::string& fileName) {
  good_ = true;
  anyChar_ = false;
  line_ = 1;
  fileName_ = fileName;
  file_.open(fileName);
  unsigned char mark[2] = {0, 0};
  if (file_.read(mark, 1, 2) && ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF)))
    refuseWideText();
  file_.seek(0, 0);
  readChar();
}

void Tokenizer::refuseWideText() const {
  throw error(where() + ": Tokenizer: UTF-16 or NUL bytes, the text must be 8-bit : " + fileName_);
}

std::string Tokenizer::where() const { return "line " + std::to_string(line_) + " of " + fileName_; }

bool Tokenizer::readByte(char& c) {
  if (!file_.read(&c, 1, 1)) return false;
  if (c == 0) refuseWideText();
  return true;
}

bool Tokenizer::readChar() {
  char c;
  good_ = readByte(c);
  if (!good_) return false;
  anyChar_ = true;
  ch_ = c;
  if (ch_ == '#') {
    // Drop the rest of the line; its line feed becomes the character.
    do {
      if (!readByte(c)) {
        good_ = false;
        return false;
      }
    } while (c != '\n');
    ch_ = c;
  }
  if (ch_ == '\n') {
    ++line_;
    return good_;
  }
  if (ch_ == '<') {
    int depth = 1;
    while (depth > 0) {
      if (!readByte(c)) {
        good_ = false;
        return false;
      }
      if (c == '<') ++depth;
      else if (c == '>') --depth;
      else if (c == '\n') ++line_;
    }
    // The byte after a nested comment is taken as it is, even "#" or "<".
    good_ = readByte(c);
    if (!good_) return false;
    ch_ = c;
    if (ch_ == '\n') ++line_;
  }
  return good_;
}

bool Tokenizer::skipLine() {
  while (ch_ != '\n') {
    if (!readChar()) return good_;
  }
  return readChar();
}

void Tokenizer::nextToken() {
  atEnd_ = !good_;
  if (!anyChar_) {
    token_.clear();  // an empty text has no character to repeat
    return;
  }
  while (isBlank(ch_)) {
    if (!readChar()) break;
  }
  if (isBlank(ch_) || isDelimiter(ch_)) {
    if (isBlank(ch_)) atEnd_ = true;  // only at the end: the blanks ran to it
    token_.assign(1, ch_);
    readChar();
    return;
  }
  token_.clear();
  do {
    token_ += ch_;
    if (!readChar()) break;
  } while (!isBlank(ch_) && !isDelimiter(ch_));
}

std::string Tokenizer::tokenText() const { return atEnd_ ? std::string("end of file") : token_; }

std::string Tokenizer::readToken() {
  nextToken();
  return token_;
}

void Tokenizer::expect(const std::string& text) {
  nextToken();
  if (token_ != text || (refuseEnd_ && atEnd_))
    throw error(where() + ": expected token is '" + text + "' the token was '" + (refuseEnd_ ? tokenText() : token_) +
                "'");
}

namespace {
// The token as a number, or the reader's messages: "<where>: expecting <kind>"
// when no number leads it, "<where>: <refusal>" for a number refused.
template <class T>
T tokenNumber(const Tokenizer& tokens, LeadingNumber (*parse)(const std::string&, T&), const char* kind,
              const char* refusal) {
  T value{};
  if (tokens.refusesEndToken() && tokens.atEnd())
    throw error(tokens.where() + ": expecting " + kind + ", the token was 'end of file'");
  const LeadingNumber read = parse(tokens.token(), value);
  if (read == LeadingNumber::kValue) return value;
  const std::string what = read == LeadingNumber::kOutOfRange ? refusal : std::string("expecting ") + kind;
  throw error(tokens.where() + ": " + what + ", the token was '" + tokens.token() + "'");
}
}  // namespace

int Tokenizer::toInt() { return tokenNumber(*this, parseLeadingInt, "int", "int out of range"); }

float Tokenizer::toFloat() { return tokenNumber(*this, parseLeadingFloat, "float", "expecting a finite float"); }

int Tokenizer::readInt() {
  nextToken();
  return toInt();
}

float Tokenizer::readFloat() {
  nextToken();
  return toFloat();
}

bool Tokenizer::readBool() {
  nextToken();
  if (token_ == "true") return true;
  if (token_ == "false") return false;
  throw error(where() + ": expecting bool, the token was '" + token_ + "'");
}

std::string Tokenizer::readString() {
  expect("\"");
  std::string text;
  while (ch_ != '"' && good_) {
    text += ch_;
    readChar();
  }
  expect("\"");
  return text;
}

std::string Tokenizer::readQuotedName() {
  // The opening quote is found without nextToken: it would read the first
  // character of the name with the comment rules.
  while (good_ && anyChar_ && isBlank(ch_)) readChar();
  if (!good_ || ch_ != '"') {
    nextToken();
    throw error(where() + ": expected token is '\"' the token was '" + tokenText() + "'");
  }
  std::string text;
  char c;
  for (;;) {
    if (!readByte(c)) {
      good_ = false;
      atEnd_ = true;
      throw error(where() + ": expected token is '\"' the token was 'end of file'");
    }
    if (c == '"') break;
    if (c == '\n') ++line_;
    text += c;
  }
  ch_ = '"';
  expect("\"");
  return text;
}

Vector2 Tokenizer::readVector2() {
  Vector2 v;
  expect("(");
  v.x = readFloat();
  expect(",");
  v.y = readFloat();
  expect(")");
  return v;
}

Vector3 Tokenizer::readVector3() {
  Vector3 v;
  expect("(");
  v.x = readFloat();
  expect(",");
  v.y = readFloat();
  expect(",");
  v.z = readFloat();
  expect(")");
  return v;
}
