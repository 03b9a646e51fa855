#pragma once
// What the mesh file readers share: the file's Tokenizer with reads that take
// no value from the end of the text, checked counts and indices, the error
// form "<where>: <reader>: <what> : <value>", and the Materials a reading
// links its polygons to.
//
// Once the text has run out, the Tokenizer gives the end token, which its
// readers of values refuse ("expecting int, the token was 'end of file'",
// "expected token is ':' the token was 'end of file'"), so a file cut before
// its announced records is an error, never a record made of repeated text.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Tokenizer.h"
#include "core/Vector2.h"
#include "core/Vector3.h"

class Material;
class Mesh;

// The most records of one kind a mesh file may announce.
inline constexpr int kMaxMeshFileRecords = 4'000'000;

class MeshFileText {
 public:
  // Opens the file (the InputFile and Tokenizer errors); `reader` names the
  // reader in messages ("load3d").
  MeshFileText(const std::string& fileName, const char* reader);

  Tokenizer& tokens() { return tokens_; }
  const Tokenizer& tokens() const { return tokens_; }
  const char* reader() const { return reader_; }
  // Reads the file again from its start.
  void reopen();

  // Throws "<where>: <reader>: <what> : <value>".
  [[noreturn]] void fail(const std::string& what, const std::string& value) const;

  // The next token; at the end of the text, the end token (atEnd() true).
  const std::string& token() { tokens_.nextToken(); return tokens_.token(); }
  bool atEnd() const { return tokens_.atEnd(); }
  // The Tokenizer's reads, the end token refused.
  void expect(std::string_view text) { tokens_.expect(text); }
  // The same check on the token already read.
  void requireToken(std::string_view text) const;
  int readInt() { return tokens_.readInt(); }
  float readFloat() { return tokens_.readFloat(); }
  Vector2 readVector2() { return tokens_.readVector2(); }
  Vector3 readVector3() { return tokens_.readVector3(); }
  // A quoted name, "#" and "<" kept (Tokenizer::readQuotedName).
  std::string readQuotedName() { return tokens_.readQuotedName(); }
  // Reads tokens until `keyword`; the end of the text first is expect's error
  // for it.
  void skipTo(std::string_view keyword);

  // A count of records: refused when negative, when `perRecord` times it
  // passes kMaxMeshFileRecords, or when it passes the file's size in bytes
  // (every record takes at least one byte): "<what> out of range : <n>".
  int readCount(const char* what, int perRecord = 1);
  // An index into a table of `size` entries: "<what> out of range : <n>".
  int readIndex(int size, const char* what);
  int checkIndex(int value, int size, const char* what) const;

 private:
  Tokenizer tokens_;
  const char* reader_;
  uint64_t fileSize_ = 0;
};

// The Materials of one reading: the given one, or, when none is given, the
// Material resources the file names, looked up by name and remembered so the
// Mesh resource can hold a reference to each.
class MeshMaterials {
 public:
  explicit MeshMaterials(Material* given = nullptr) : given_(given) {}

  Material* given() const { return given_; }
  // Repository::aquire of `name` with the type "Material" (its errors).
  Material* link(const std::string& name);
  // Every name link() found, each once, in order of first use.
  const std::vector<std::string>& linkedNames() const { return names_; }

 private:
  Material* given_;
  std::vector<std::string> names_;
  std::vector<Material*> found_;
};
