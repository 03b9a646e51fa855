#pragma once
// Reads one script text through an InputFile: skips blanks and the two kinds
// of comments ("#" to the end of the line, "<" ... ">" nested), counts lines,
// splits tokens (the eleven delimiters {}=,"[]():; are tokens by themselves)
// and reads numbers, booleans, quoted texts and vectors. Every error message
// about script text begins with where().
//
// A text in UTF-16 (a byte-order mark FF FE or FE FF at its start, or any NUL
// byte) is refused with "<where>: Tokenizer: UTF-16 or NUL bytes, the text
// must be 8-bit : <file name>". A UTF-8 byte-order mark (EF BB BF) at the
// start is passed over. Line ends may be LF, CRLF or a lone CR (old Mac
// files): a lone CR is read as a line feed, and a quoted text holds each
// line break as one line feed. Every other byte is taken as it is.
//
// Positions name the line of the token at fault: where() is the line of the
// current token, whatever blanks, line breaks or comments follow it.
//
// Once the end of the text is reached, good() stays false and every further
// token is the end token: empty, atEnd() true, named "end of file" in
// messages, and refused by every reader of a value (expect, the numbers,
// readBool, readString, the vectors). A "<" comment or a quoted text that
// the end cuts open is refused too: "<line where it opened>: the comment
// opened by '<' is not closed before the end of the text" (or "the quoted
// text opened by '"'").
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/Vector2.h"
#include "core/InputFile.h"
#include "core/Vector3.h"

// token == word for a word known when compiling: the length is compared
// first, then the bytes, inline.
template <size_t N>
bool sameToken(const std::string& token, const char (&word)[N]) {
  return token.size() == N - 1 && std::memcmp(token.data(), word, N - 1) == 0;
}

// bytes == text, compared inline (the texts are short).
inline bool sameText(std::string_view bytes, std::string_view text) {
  if (bytes.size() != text.size()) return false;
  for (size_t k = 0; k < text.size(); ++k)
    if (bytes[k] != text[k]) return false;
  return true;
}

class Tokenizer {
 public:
  Tokenizer();
  // Opens the file (InputFile::open's errors) and reads the first character.
  explicit Tokenizer(const std::string& fileName);
  ~Tokenizer();
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  void open(const std::string& fileName);

  // "line <n> of <file name>", n = tokenLine().
  std::string where() const;
  // The line of the character before the current one: right after a token
  // is read, the line of its last character, where line() may name a later
  // line (a line feed, or a comment holding some, right after the token).
  // For the end token, the line of the token before it.
  int tokenLine() const { return tokenLine_; }

  // A script's command: between beginCommand and endCommand the "{", "[" and
  // "(" read and not yet closed are kept, and a token read at the end of the
  // text is refused at once: "<line where it opened>: the block opened by
  // '{' is not closed before the end of the text" ("the list opened by
  // '['", "the parenthesis opened by '('") for the innermost one open,
  // otherwise "<line of the command>: the text ends inside the command
  // <word>". The command begins at the current token.
  void beginCommand(std::string_view word);
  void endCommand();
  bool inCommand() const { return !command_.empty(); }
  // The word of the command being read (empty between commands).
  const std::string& command() const { return command_; }
  struct Opening {
    char opener;  // '{', '[' or '('
    int line;
  };
  // The innermost "{", "[" or "(" of the command not yet closed, or null.
  const Opening* innermostOpening() const { return openings_.empty() ? nullptr : &openings_.back(); }
  // "block", "list", "parenthesis", "quoted text" or "comment" for '{',
  // '[', '(', '"' or '<'.
  static const char* openingName(char opener);
  // "the <openingName> opened by '<opener>'".
  static std::string openingText(char opener);
  // "the <openingName> opened by '<opener>' at line <line> of F", the name
  // messages and notes give an opening.
  std::string openedAt(char opener, int line) const;
  // The last quoted text read since the command began (in a text read
  // without commands, since the text was opened) whose closing quote stands
  // on a later line than its opening one: a quoted text left open runs on
  // to the next quote, and what is read after it is then what fails.
  struct QuotedSpan {
    int opened = 0;  // 0: none
    int closed = 0;
  };
  const QuotedSpan* quotedTextAcrossLines() const { return quotedAcross_.opened != 0 ? &quotedAcross_ : nullptr; }
  // Throws "<line of F>: the <openingName> opened by '<opener>' is not closed
  // before the end of the text".
  [[noreturn]] void refuseUnclosed(char opener, int line) const;

  bool readChar();
  bool skipLine();
  void nextToken();
  // Passes over the tokens ahead that do not begin with `first`, as long as
  // their bytes are buffered and hold no comment or NUL, leaving the line,
  // the current character and the file as nextToken would for them; the
  // token read last stays the token. A reader that drops every token not
  // beginning with `first` gets the same result with fewer nextToken calls.
  void skipTokensNotStartingWith(char first);
  // The same for a reader that drops every token but `words`, which all
  // begin with the same byte: it passes over the tokens beginning with that
  // byte too when they are none of the words.
  void skipTokensOtherThan(std::initializer_list<std::string_view> words);
  std::string readToken();
  bool isToken(std::string_view text) const { return sameText(token(), text); }
  // Throws "<where>: expected token is '<text>' the token was '<token>'".
  void expect(std::string_view text);

  // Throw "<where>: expecting int|float, the token was '<token>'" when no
  // number leads the token, "<where>: int out of range, ..." or
  // "<where>: expecting a finite float, ..." for a refused number. An int
  // is the digits before a fraction or an exponent ("1e9" is 1, as "%d"
  // reads it); when it drops one, the log says so: "<where>: the int token
  // '1e9' is read as 1, dropping its fraction or exponent" and, inside a
  // ValueScope, ", for parameter <name>".
  int toInt();
  float toFloat();
  int readInt();
  void readInt(int& value) { value = readInt(); }
  float readFloat();
  void readFloat(float& value) { value = readFloat(); }
  bool readBool();
  // A line break inside is one line feed whatever the file's line ends.
  std::string readString();
  // A quoted name as mesh and scene exporters write them ("Material #5",
  // "Map <1>"): like readString, but the characters between the quotes are
  // taken raw, "#" and "<" included, and only line breaks are counted (each
  // one line feed, as in readString). The error for a text cut before its
  // closing quote is expect's.
  std::string readQuotedName();
  Vector2 readVector2();
  void readVector2(Vector2& value) { value = readVector2(); }
  Vector3 readVector3();
  void readVector3(Vector3& value) { value = readVector3(); }

  // The current token. A reference kept across a later read need not follow
  // it (a token read in place is copied in when asked for): ask again.
  const std::string& token() const {
    if (pending_) settleToken();
    return token_;
  }
  // True when the current token is no text of the file: the end token, given
  // once the text has run out (see above), also when blanks or a comment
  // run to the end of the text.
  bool atEnd() const { return atEnd_; }
  // The token for messages: "end of file" for the end token.
  std::string tokenText() const;
  // True when the current token is one of the eleven delimiters.
  bool atDelimiter() const;

  // While a scope lives, the values read are those of the parameter `name`
  // (a block's reader sets it), for the log line of an int that drops a
  // fraction or an exponent. Scopes nest (a value that creates a resource
  // with a block of its own).
  class ValueScope {
   public:
    ValueScope(Tokenizer& tokens, const std::string& name) : tokens_(tokens), outer_(tokens.valueOf_) {
      tokens_.valueOf_ = &name;
    }
    ~ValueScope() { tokens_.valueOf_ = outer_; }
    ValueScope(const ValueScope&) = delete;
    ValueScope& operator=(const ValueScope&) = delete;

   private:
    Tokenizer& tokens_;
    const std::string* outer_;
  };

  bool good() const { return good_; }
  int line() const { return line_; }
  char currentChar() const { return ch_; }
  const std::string& fileName() const { return fileName_; }
  // The size of the open file in bytes (InputFile::size).
  uint64_t fileSize() { return file_.size(); }

 private:
  // The text's bytes are read from the file in chunks into text_, where a
  // lone CR is already a line feed: a CR left there always comes right
  // before a line feed.
  static constexpr size_t kTextChunk = 16384;
  const char* buffered(size_t& count) const {
    count = textEnd_ - textPos_;
    return text_.data() + textPos_;
  }
  void takeBuffered(size_t count) { textPos_ += count; }
  // The next chunk of the text; false at its end.
  bool refill();
  bool readByte(char& c) {
    if (textPos_ == textEnd_) {
      if (pending_) settleToken();  // the chunk is about to be replaced
      if (!refill()) return false;
    }
    c = text_[textPos_++];
    if (c == 0) refuseWideText();
    return true;
  }
  [[noreturn]] void refuseWideText() const;
  [[noreturn]] void refuseEndInCommand() const;
  // Keeps the openers and closers a command reads.
  void noteOpening();
  // One token, the end token included, by the path in use.
  void nextTokenFast();
  // nextToken one readChar at a time: the reference of its fast path.
  void nextTokenPlain();
  // A token nextToken would take from the buffered bytes in one step, the
  // current character a blank or a delimiter: its bytes (in the buffer, or
  // a lone delimiter in a constant table), the byte after it (the next
  // character) and the line feeds up to that byte.
  struct TokenInPlace {
    const char* begin;
    const char* end;
    const char* next;
    int lines;
  };
  bool tokenInPlace(TokenInPlace& token) const;
  // Takes the token as nextToken would; its bytes are copied into token_
  // only when the token is asked for.
  void takeTokenInPlace(const TokenInPlace& token);
  void settleToken() const;
  template <class T>
  bool numberInPlace(const char* (*leading)(const char*, const char*, T&), T& value);
  template <class Wanted>
  void skipTokensUntil(char first, Wanted wanted);
  // Takes that many buffered bytes as readChar would have taken them, ch the
  // last character and `lines` the line feeds among them.
  void keepWalked(ptrdiff_t bytes, char ch, int lines);
  // Keeps a quoted text read from line `opened` to line `closed`.
  void noteQuotedText(int opened, int closed) {
    if (closed > opened) quotedAcross_ = {opened, closed};
  }

  InputFile file_;
  std::vector<char> text_;
  size_t textPos_ = 0, textEnd_ = 0;
  bool heldCR_ = false;  // the chunk's last byte, a CR, waits for the next one
  int line_ = 1;
  int tokenLine_ = 1;
  // The current token; while pending_ is set, it is the pendingBytes_ bytes
  // there instead (buffered bytes stay until a refill, which settles first).
  mutable std::string token_;
  mutable const char* pending_ = nullptr;
  mutable size_t pendingBytes_ = 0;
  char ch_ = 0;
  bool good_ = true;
  bool anyChar_ = false;  // false until the first byte is read
  bool atEnd_ = false;
  std::string fileName_;
  std::string command_;  // the command being read, empty between commands
  int commandLine_ = 0;
  std::vector<Opening> openings_;
  QuotedSpan quotedAcross_;
  const std::string* valueOf_ = nullptr;  // the parameter whose value is read (ValueScope)
};

// The position text of messages about script text: "line <line> of <file>".
std::string positionText(int line, std::string_view fileName);

// Which implementation splits tokens and converts numbers: the fast paths
// (runs of blanks and of plain word bytes taken straight from the file's
// buffer, plain decimals converted without the C library) or the references
// that define them (one readChar per byte, strtoll and strtof). The player
// always runs Fast; tests switch paths to hold them equal.
enum class TextReadPath { Fast, Reference };
void setTextReadPath(TextReadPath path);
TextReadPath textReadPath();
// Back to the fast paths; for tests.
void resetTextReadPathForTests();

// The number conversions of the tokenizer: the longest leading part of the
// text that forms a number, as "%d" and "%f" read it. A number outside the
// int range, or a float that is not finite ("nan", "inf", 1e39), is refused
// (kOutOfRange); `value` is set only for kValue.
enum class LeadingNumber { kNone, kValue, kOutOfRange };
LeadingNumber parseLeadingInt(const std::string& text, int& value);
LeadingNumber parseLeadingFloat(const std::string& text, float& value);
