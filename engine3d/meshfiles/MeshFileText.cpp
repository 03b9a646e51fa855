/*
 * Turns bad numbers and missing words in a mesh file into errors that carry the position, and
 * looks up Materials by name. Counts are checked before memory is sized from them and indices
 * before they are used, so the readers can index their arrays directly.
 */
#include "engine3d/meshfiles/MeshFileText.h"

#include "core/Error.h"
#include "core/Repository.h"

// fileSize_ is asked of tokens_, which must stay declared before it: members are initialised in
// declaration order.
MeshFileText::MeshFileText(const std::string& fileName, const char* reader)
    : tokens_(fileName), reader_(reader), fileSize_(tokens_.fileSize()) {}

void MeshFileText::reopen() { tokens_.open(tokens_.fileName()); }

void MeshFileText::fail(const std::string& what, const std::string& value) const {
  throw error(tokens_.where() + ": " + reader_ + ": " + what + " : " + value);
}

void MeshFileText::requireToken(std::string_view text) const {
  if (tokens_.atEnd() || tokens_.token() != text)
    throw error(tokens_.where() + ": expected token is '" + std::string(text) + "' the token was '" + tokens_.tokenText() + "'");
}

// Reads before it compares, so the current token is never the match. At the end of the text
// requireToken throws, which ends the loop when the keyword is missing.
void MeshFileText::skipTo(std::string_view keyword) {
  do {
    tokens_.nextToken();
    if (tokens_.atEnd()) requireToken(keyword);
  } while (tokens_.token() != keyword);
}

int MeshFileText::readCount(const char* what, int perRecord) {
  const int count = readInt();
  // The product is taken in 64 bits because 2,000,000,000 * 3 does not fit an int. The negative
  // test comes first, so the unsigned cast sees no negative count.
  if (count < 0 || static_cast<int64_t>(count) * perRecord > kMaxMeshFileRecords ||
      static_cast<uint64_t>(count) > fileSize_)
    fail(std::string(what) + " out of range", std::to_string(count));
  return count;
}

int MeshFileText::readIndex(int size, const char* what) { return checkIndex(readInt(), size, what); }

int MeshFileText::checkIndex(int value, int size, const char* what) const {
  if (value < 0 || value >= size) fail(std::string(what) + " out of range", std::to_string(value));
  return value;
}

// names_ and found_ run in parallel. aquire is called before either grows, so if it throws,
// neither has an entry for the name.
Material* MeshMaterials::link(const std::string& name) {
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == name) return found_[i];
  Material* material = &repository().aquire<Material>(name);
  names_.push_back(name);
  found_.push_back(material);
  return material;
}
