#include "core/Tokenizer.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/Error.h"
#include "core/LogStream.h"

namespace {
constexpr bool isBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

constexpr bool isDelimiter(char c) {
  switch (c) {
    case '{': case '}': case ',': case '=': case '"': case '[': case ']':
    case '(': case ')': case ':': case ';':
      return true;
    default:
      return false;
  }
}

// How readChar takes a byte: a comment start or NUL goes through its rules;
// every other byte becomes the character as it is (a line feed also counts
// a line).
enum ByteKind : uint8_t { kPlainWord, kBlank, kLineFeed, kDelimiter, kCommentOrNul };

constexpr std::array<uint8_t, 256> kByteKinds = [] {
  std::array<uint8_t, 256> kinds{};
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    kinds[c] = ch == '#' || ch == '<' || ch == 0 ? kCommentOrNul
               : ch == '\n'                      ? kLineFeed
               : isBlank(ch)                    ? kBlank
               : isDelimiter(ch)                ? kDelimiter
                                                : kPlainWord;
  }
  return kinds;
}();

uint8_t byteKind(char c) { return kByteKinds[static_cast<unsigned char>(c)]; }

// A walk over the buffered bytes: p the next byte, ch the current
// character, lines the line feeds taken.
struct BufferWalk {
  const char* begin;
  const char* end;
  const char* p;
  char ch;
  int lines = 0;

  // The next byte as the character, when it opens no comment.
  bool nextInPlace() {
    if (p == end || byteKind(*p) == kCommentOrNul) return false;
    ch = *p++;
    if (ch == '\n') ++lines;
    return true;
  }
};

TextReadPath gTextReadPath = TextReadPath::Fast;

// Powers of ten a float holds exactly (5^10 < 2^24).
constexpr float kExactPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr uint32_t kExactFloatIntegers = uint32_t{1} << 24;

constexpr bool isDigit(char c) { return static_cast<unsigned>(c - '0') < 10; }

// The plain decimal that begins at p: [sign] digits [. digits], at most 12
// bytes after the sign, whose digits, read as an integer, stay below 2^24,
// with at most 10 after the point. Its value is that integer divided by a
// power of ten, both exact in a float, so one correctly rounded division
// gives the nearest float, as strtof does. Gives the byte after it, or
// nullptr when the bytes there form no such decimal.
const char* leadingPlainDecimal(const char* p, const char* const end, float& value) {
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '-' || *p == '+')) ++p;
  const char* const first = p;
  const char* const limit = end - p > 13 ? p + 13 : end;  // one byte past the longest
  uint64_t digits = 0;
  for (; p != limit && isDigit(*p); ++p) digits = digits * 10 + static_cast<uint64_t>(*p - '0');
  ptrdiff_t count = p - first, fraction = 0;
  if (p != limit && *p == '.') {
    const char* const afterPoint = ++p;
    for (; p != limit && isDigit(*p); ++p) digits = digits * 10 + static_cast<uint64_t>(*p - '0');
    fraction = p - afterPoint;
    count += fraction;
  }
  if (p - first > 12 || count == 0 || fraction > 10 || digits >= kExactFloatIntegers) return nullptr;
  const float magnitude = static_cast<float>(static_cast<uint32_t>(digits)) / kExactPowersOfTen[fraction];
  value = negative ? -magnitude : magnitude;
  return p;
}

// A whole text that is a plain decimal: strtof's value for it, without the
// C library. False for every other text (the caller then asks strtof).
bool plainDecimal(const char* p, const char* const end, float& value) {
  float read;
  if (leadingPlainDecimal(p, end, read) != end) return false;
  value = read;
  return true;
}

// [sign] and 1 to 9 digits at p followed by no further digit: the byte after
// the digits, value strtoll's value for them; nullptr for other bytes.
const char* leadingPlainInteger(const char* p, const char* const end, int& value) {
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '-' || *p == '+')) ++p;
  const char* const first = p;
  uint32_t digits = 0;
  for (; p != end && p - first < 9 && isDigit(*p); ++p) digits = digits * 10 + static_cast<uint32_t>(*p - '0');
  if (p == first || (p != end && isDigit(*p))) return nullptr;
  value = negative ? -static_cast<int>(digits) : static_cast<int>(digits);
  return p;
}

// A text that begins with a plain integer: strtoll's value for it.
bool plainInteger(const char* p, const char* const end, int& value) { return leadingPlainInteger(p, end, value); }
}  // namespace

void setTextReadPath(TextReadPath path) { gTextReadPath = path; }
TextReadPath textReadPath() { return gTextReadPath; }
void resetTextReadPathForTests() { gTextReadPath = TextReadPath::Fast; }

LeadingNumber parseLeadingInt(const std::string& text, int& value) {
  if (gTextReadPath == TextReadPath::Fast && plainInteger(text.data(), text.data() + text.size(), value)) return LeadingNumber::kValue;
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
  if (gTextReadPath == TextReadPath::Fast && plainDecimal(text.data(), text.data() + text.size(), value)) return LeadingNumber::kValue;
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
  if (pending_) settleToken();
  good_ = true;
  anyChar_ = false;
  atEnd_ = false;
  line_ = 1;
  tokenLine_ = 1;
  fileName_ = fileName;
  endCommand();
  textPos_ = textEnd_ = 0;
  heldCR_ = false;
  file_.open(fileName);
  refill();
  const auto* mark = reinterpret_cast<const unsigned char*>(text_.data());
  if (textEnd_ >= 2 && ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF)))
    refuseWideText();
  // Editors write a UTF-8 byte-order mark at the start: it is no text.
  if (textEnd_ >= 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) textPos_ = 3;
  readChar();
}

bool Tokenizer::refill() {
  if (text_.empty()) text_.resize(kTextChunk);
  size_t bytes = 0;
  if (heldCR_) {
    text_[bytes++] = '\r';
    heldCR_ = false;
  }
  while (bytes < kTextChunk) {
    size_t count;
    const char* from = file_.buffered(count);
    if (count == 0) {
      char c;
      if (!file_.readByte(c)) break;  // reads the file's next buffer, or finds its end
      text_[bytes++] = c;
      continue;
    }
    const size_t take = std::min(count, kTextChunk - bytes);
    std::memcpy(text_.data() + bytes, from, take);
    file_.takeBuffered(take);
    bytes += take;
  }
  // A CR not followed by a line feed ends its line: it becomes one. A CR
  // last in a full chunk waits for the next byte.
  const bool moreMayFollow = bytes == kTextChunk;
  char* const end = text_.data() + bytes;
  for (char* cr = text_.data(); (cr = static_cast<char*>(std::memchr(cr, '\r', static_cast<size_t>(end - cr)))) != nullptr; ++cr) {
    if (cr + 1 != end) {
      if (cr[1] != '\n') *cr = '\n';
    } else if (moreMayFollow) {
      heldCR_ = true;
      --bytes;
      break;
    } else {
      *cr = '\n';
    }
  }
  textPos_ = 0;
  textEnd_ = bytes;
  return bytes != 0;
}

void Tokenizer::refuseWideText() const {
  throw error(positionText(line_, fileName_) + ": Tokenizer: UTF-16 or NUL bytes, the text must be 8-bit : " + fileName_);
}

std::string Tokenizer::openingText(char opener) {
  return std::string("the ") + openingName(opener) + " opened by '" + opener + "'";
}

void Tokenizer::refuseUnclosed(char opener, int line) const {
  throw error(positionText(line, fileName_) + ": " + openingText(opener) + " is not closed before the end of the text");
}

std::string Tokenizer::openedAt(char opener, int line) const {
  return openingText(opener) + " at " + positionText(line, fileName_);
}

const char* Tokenizer::openingName(char opener) {
  switch (opener) {
    case '{': return "block";
    case '[': return "list";
    case '(': return "parenthesis";
    case '"': return "quoted text";
    default: return "comment";
  }
}

void Tokenizer::beginCommand(std::string_view word) {
  command_ = word;
  commandLine_ = tokenLine_;
  openings_.clear();
  quotedAcross_ = {};
}

void Tokenizer::endCommand() {
  command_.clear();
  openings_.clear();
  quotedAcross_ = {};
}

void Tokenizer::refuseEndInCommand() const {
  if (const Opening* open = innermostOpening()) refuseUnclosed(open->opener, open->line);
  throw error(positionText(commandLine_, fileName_) + ": the text ends inside the command " + command_);
}

void Tokenizer::noteOpening() {
  if ((pending_ ? pendingBytes_ : token_.size()) != 1) return;
  const char c = pending_ ? *pending_ : token_[0];
  char opener;
  switch (c) {
    case '{': case '[': case '(':
      openings_.push_back({c, tokenLine_});
      return;
    case '}': opener = '{'; break;
    case ']': opener = '['; break;
    case ')': opener = '('; break;
    default: return;
  }
  // A closer closes its innermost opener, and every one opened inside it.
  for (size_t k = openings_.size(); k-- > 0;)
    if (openings_[k].opener == opener) {
      openings_.resize(k);
      return;
    }
}

std::string positionText(int line, std::string_view fileName) {
  return "line " + std::to_string(line) + " of " + std::string(fileName);
}

std::string Tokenizer::where() const { return positionText(tokenLine_, fileName_); }


bool Tokenizer::readChar() {
  char c;
  good_ = readByte(c);
  if (!good_) return false;
  anyChar_ = true;
  tokenLine_ = line_;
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
    const int opened = line_;
    int depth = 1;
    while (depth > 0) {
      if (!readByte(c)) {
        good_ = false;
        refuseUnclosed('<', opened);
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

// nextTokenPlain's steps over the buffered bytes, for the bytes that
// readChar takes as they are (every byte but a comment start and NUL):
// where a step needs another byte (the buffer ran out, or a comment or NUL
// comes), the state so far is stored as readChar would have left it and the
// step goes on one readChar at a time.
void Tokenizer::nextToken() {
  const int lineBefore = tokenLine_;
  pending_ = nullptr;
  atEnd_ = !good_ || !anyChar_;
  if (atEnd_) token_.clear();
  else if (gTextReadPath == TextReadPath::Reference) nextTokenPlain();
  else nextTokenFast();
  if (atEnd_) {
    tokenLine_ = lineBefore;  // the end token is read where the text's last token is
    if (inCommand()) refuseEndInCommand();
  } else if (inCommand()) {
    noteOpening();
  }
}

void Tokenizer::nextTokenFast() {
  size_t count;
  const char* const begin = buffered(count);
  BufferWalk walk{begin, begin + count, begin, ch_};
  // Step 1: blanks.
  while (isBlank(walk.ch)) {
    if (!walk.nextInPlace()) {
      keepWalked(walk.p - begin, walk.ch, walk.lines);
      nextTokenPlain();  // its step 1 goes on with these blanks
      return;
    }
  }
  // Step 2: a delimiter, then the next character.
  if (isDelimiter(walk.ch)) {
    token_.assign(1, walk.ch);
    const bool inPlace = walk.nextInPlace();
    keepWalked(walk.p - begin, walk.ch, walk.lines);
    if (!inPlace) readChar();
    return;
  }
  // Step 3: a word, ch its first byte; the run of plain word bytes after it.
  const bool firstBuffered = walk.p != begin;
  const char* const run = walk.p;
  while (walk.p != walk.end && byteKind(*walk.p) == kPlainWord) ++walk.p;
  const size_t runBytes = static_cast<size_t>(walk.p - run);
  if (firstBuffered) {
    token_.assign(run - 1, runBytes + 1);
  } else {
    token_.assign(1, walk.ch);
    token_.append(run, runBytes);
  }
  if (runBytes != 0) walk.ch = walk.p[-1];
  // A blank or a delimiter in place ends the word and is the next character.
  const bool inPlace = walk.nextInPlace();
  keepWalked(walk.p - begin, walk.ch, walk.lines);
  if (inPlace) return;
  // Every byte of the word so far appended, ch the last: go on as step 3 does.
  while (readChar() && !isBlank(ch_) && !isDelimiter(ch_)) token_ += ch_;
}

void Tokenizer::keepWalked(ptrdiff_t bytes, char ch, int lines) {
  if (bytes == 0) return;
  takeBuffered(static_cast<size_t>(bytes));
  tokenLine_ = line_ + lines - (ch == '\n' ? 1 : 0);
  ch_ = ch;
  line_ += lines;
  good_ = true;
}

namespace {
constexpr bool endsToken(char c) { return isBlank(c) || isDelimiter(c); }

// The first of the bytes from p to end that is `first`, a comment start or
// NUL; end when there is none.
const char* nextStop(const char* p, const char* end, char first) {
  const __m128i firsts = _mm_set1_epi8(first), hashes = _mm_set1_epi8('#'), angles = _mm_set1_epi8('<');
  const __m128i nuls = _mm_setzero_si128();
  for (; p + 16 <= end; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, firsts), _mm_cmpeq_epi8(bytes, hashes)),
                                      _mm_or_si128(_mm_cmpeq_epi8(bytes, angles), _mm_cmpeq_epi8(bytes, nuls)));
    const int bits = _mm_movemask_epi8(hits);
    if (bits != 0) return p + __builtin_ctz(static_cast<unsigned>(bits));
  }
  while (p != end && *p != first && byteKind(*p) != kCommentOrNul) ++p;
  return p;
}

// The line feeds from p to end.
int lineFeeds(const char* p, const char* end) {
  const __m128i feeds = _mm_set1_epi8('\n'), ones = _mm_set1_epi8(1), zero = _mm_setzero_si128();
  __m128i sums = zero;  // two 64-bit sums of 0/1 bytes
  for (; p + 16 <= end; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_and_si128(_mm_cmpeq_epi8(bytes, feeds), ones), zero));
  }
  int lines = _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
  for (; p != end; ++p) lines += *p == '\n';
  return lines;
}
}  // namespace

// Only `first` at the start of a token, a comment start and NUL matter to
// the tokens ahead: the walk looks for those bytes alone, then stops at the
// word beginning with `first` that `wanted` keeps, or else after the last
// byte before the comment, the NUL or the end of the buffered bytes that
// ends a token (the word around that place is left to nextToken).
template <class Wanted>
void Tokenizer::skipTokensUntil(char first, Wanted wanted) {
  if (gTextReadPath == TextReadPath::Reference || !anyChar_ || ch_ == first || byteKind(first) != kPlainWord) return;
  size_t count;
  const char* const begin = buffered(count);
  const char* const end = begin + count;
  // The byte before (ch_ before the first buffered one) ends a token.
  auto beginsToken = [&](const char* p) { return endsToken(p == begin ? ch_ : p[-1]); };
  const char* found = nextStop(begin, end, first);
  while (found != end && *found == first && !(beginsToken(found) && wanted(found, end)))
    found = nextStop(found + 1, end, first);
  if (found != end && *found == first) {
    keepWalked(found + 1 - begin, first, lineFeeds(begin, found));
    return;
  }
  const char* taken = found;
  while (taken != begin && !endsToken(taken[-1])) --taken;
  if (taken == begin) return;  // the word began before the buffered bytes
  keepWalked(taken - begin, taken[-1], lineFeeds(begin, taken));
}

void Tokenizer::skipTokensNotStartingWith(char first) {
  skipTokensUntil(first, [](const char*, const char*) { return true; });
}

void Tokenizer::skipTokensOtherThan(std::initializer_list<std::string_view> words) {
  const char first = words.size() == 0 || words.begin()->empty() ? '\0' : words.begin()->front();
  for (std::string_view word : words)
    if (word.empty() || word.front() != first) return;
  // A token at p is one of the words when its bytes are followed by a blank
  // or a delimiter; one whose end is not buffered, or that a comment or NUL
  // may cut short, is kept for nextToken to read.
  skipTokensUntil(first, [words](const char* p, const char* end) {
    for (std::string_view word : words) {
      if (static_cast<size_t>(end - p) <= word.size()) return true;
      if (sameText({p, word.size()}, word) && byteKind(p[word.size()]) != kPlainWord) return true;
    }
    return false;
  });
}

void Tokenizer::nextTokenPlain() {
  while (isBlank(ch_)) {
    if (!readChar()) {
      // The blanks, or a comment after them, ran to the end: what follows
      // is the end token, no text of the file.
      atEnd_ = true;
      token_.clear();
      return;
    }
  }
  if (isDelimiter(ch_)) {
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

std::string Tokenizer::tokenText() const { return atEnd_ ? std::string("end of file") : token(); }

std::string Tokenizer::readToken() {
  nextToken();
  return token_;
}

void Tokenizer::expect(std::string_view text) {
  TokenInPlace token;
  if (tokenInPlace(token) && sameText({token.begin, static_cast<size_t>(token.end - token.begin)}, text)) {
    takeTokenInPlace(token);
    if (inCommand()) noteOpening();
    return;
  }
  nextToken();
  if (!sameText(token_, text) || atEnd_)
    throw error(where() + ": expected token is '" + std::string(text) + "' the token was '" + tokenText() + "'");
}

namespace {
// The token as a number, or the reader's messages: "<where>: expecting <kind>"
// when no number leads it, "<where>: <refusal>" for a number refused.
template <class T>
T tokenNumber(const Tokenizer& tokens, LeadingNumber (*parse)(const std::string&, T&), const char* kind,
              const char* refusal) {
  T value{};
  // The end token is empty: no number leads it.
  const LeadingNumber read = parse(tokens.token(), value);
  if (read == LeadingNumber::kValue) return value;
  const std::string what = read == LeadingNumber::kOutOfRange ? refusal : std::string("expecting ") + kind;
  throw error(tokens.where() + ": " + what + ", the token was '" + tokens.tokenText() + "'");
}
}  // namespace

namespace {
// True when "%f" would read further into `text` than "%d" reads: the digits
// that make the int are followed by a fraction or an exponent.
bool dropsFractionOrExponent(const std::string& text) {
  size_t k = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  while (k < text.size() && isDigit(text[k])) ++k;
  if (k == text.size() || (text[k] != '.' && text[k] != 'e' && text[k] != 'E')) return false;
  char* floatEnd = nullptr;
  std::strtod(text.c_str(), &floatEnd);
  return floatEnd > text.c_str() + k;
}
}  // namespace

int Tokenizer::toInt() {
  const int value = tokenNumber(*this, parseLeadingInt, "int", "int out of range");
  if (dropsFractionOrExponent(token())) {
    logStream() << where() << ": the int token '" << token() << "' is read as " << value
                << ", dropping its fraction or exponent";
    if (valueOf_) logStream() << ", for parameter " << *valueOf_;
    logStream() << std::endl;
  }
  return value;
}

bool Tokenizer::atDelimiter() const {
  const std::string& text = token();
  return text.size() == 1 && isDelimiter(text[0]);
}

float Tokenizer::toFloat() { return tokenNumber(*this, parseLeadingFloat, "float", "expecting a finite float"); }

namespace {
// The first byte from p on that is no blank (end when there is none), lines
// counting the line feeds before it.
const char* blanksFrom(const char* p, const char* end, int& lines) {
  for (; p != end; ++p) {
    const uint8_t kind = byteKind(*p);
    if (kind == kLineFeed) ++lines;
    else if (kind != kBlank) break;
  }
  return p;
}
}  // namespace

// A number whose word tokenInPlace would find: the blanks and `leading`'s
// number straight from the buffered bytes, taken as that token when a blank
// or a delimiter in place ends it.
template <class T>
bool Tokenizer::numberInPlace(const char* (*leading)(const char*, const char*, T&), T& value) {
  if (gTextReadPath == TextReadPath::Reference || !good_ || !isBlank(ch_)) return false;
  size_t count;
  const char* const begin = buffered(count);
  const char* const end = begin + count;
  int lines = 0;
  const char* const word = blanksFrom(begin, end, lines);
  T read;
  const char* const after = leading(word, end, read);
  if (after == nullptr || after == end) return false;
  const uint8_t kind = byteKind(*after);
  if (kind != kBlank && kind != kLineFeed && kind != kDelimiter) return false;
  takeTokenInPlace({word, after, after, lines + (*after == '\n')});
  value = read;
  return true;
}

// Every byte value, for a token that is the current character alone.
constexpr std::array<char, 256> kEveryByte = [] {
  std::array<char, 256> bytes{};
  for (int c = 0; c < 256; ++c) bytes[c] = static_cast<char>(c);
  return bytes;
}();

bool Tokenizer::tokenInPlace(TokenInPlace& token) const {
  if (gTextReadPath == TextReadPath::Reference || !good_) return false;
  size_t count;
  const char* p = buffered(count);
  const char* const end = p + count;
  int lines = 0;
  if (isDelimiter(ch_)) {
    token.begin = &kEveryByte[static_cast<unsigned char>(ch_)];
    token.end = token.begin + 1;
  } else if (isBlank(ch_)) {
    p = blanksFrom(p, end, lines);
    if (p == end) return false;
    token.begin = p;
    const uint8_t kind = byteKind(*p);
    if (kind == kDelimiter) ++p;
    else if (kind == kPlainWord) while (p != end && byteKind(*p) == kPlainWord) ++p;
    else return false;
    token.end = p;
  } else {
    return false;
  }
  // The byte after the token becomes the character as it is.
  if (p == end || byteKind(*p) == kCommentOrNul) return false;
  token.next = p;
  token.lines = lines + (*p == '\n');
  return true;
}

void Tokenizer::takeTokenInPlace(const TokenInPlace& token) {
  size_t count;
  const char* const begin = buffered(count);
  pending_ = token.begin;
  pendingBytes_ = static_cast<size_t>(token.end - token.begin);
  atEnd_ = false;
  keepWalked(token.next + 1 - begin, *token.next, token.lines);
}

void Tokenizer::settleToken() const {
  token_.assign(pending_, pendingBytes_);
  pending_ = nullptr;
}

// A plain number in place is read from the buffer and taken with its word;
// every other token goes through nextToken and toInt / toFloat.
int Tokenizer::readInt() {
  int value;
  if (numberInPlace(leadingPlainInteger, value)) return value;
  nextToken();
  return toInt();
}

float Tokenizer::readFloat() {
  float value;
  if (numberInPlace(leadingPlainDecimal, value)) return value;
  nextToken();
  return toFloat();
}

bool Tokenizer::readBool() {
  nextToken();
  if (token_ == "true") return true;
  if (token_ == "false") return false;
  throw error(where() + ": expecting bool, the token was '" + tokenText() + "'");
}

std::string Tokenizer::readString() {
  expect("\"");
  const int opened = tokenLine_;
  std::string text;
  while (good_ && ch_ != '"') {
    // The CR of a CR LF: the line feed after it is the line break.
    if (ch_ != '\r') text += ch_;
    readChar();
  }
  if (!good_) refuseUnclosed('"', opened);
  noteQuotedText(opened, line_);  // ch is the closing quote, on this line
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
  const int opened = line_;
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
    if (c != '\r') text += c;  // as in readString
  }
  ch_ = '"';
  tokenLine_ = line_;  // as readChar leaves it for the quote
  const int closed = line_;
  expect("\"");
  noteQuotedText(opened, closed);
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
